// The headless model of the settings dialog.
#include "platform/platform.h"

intptr_t pt_dialog_box(pt_module, int, pt_window, pt_dialog_proc, intptr_t) { return -1; }
pt_window pt_get_dlg_item(pt_window, int) { return nullptr; }
intptr_t pt_send_message(pt_window, uint32_t, uintptr_t, intptr_t) { return 0; }
void pt_end_dialog(pt_window, intptr_t) {}
