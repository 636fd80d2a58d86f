// The settings dialog's procedure.
#include "ui/dialog.h"

intptr_t PT_STDCALL gpu_dialog_proc(pt_window, uint32_t, uintptr_t, intptr_t) { return 0; }
