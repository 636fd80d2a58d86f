// gpu_config: runs the settings dialog modally on the calling thread.
#include "pixtrel/pixtrel.h"
#include "plugin/state.h"
#include "ui/dialog.h"
#include "ui/resource.h"

static_assert(settings_dialog_template == IDD_SETTINGS, "the template the resource script defines");

// Returns what the system's dialog box returns: 0 after OK, 1 after Cancel,
// the system's failure value when the dialog cannot be shown.
extern "C" int32_t PIXTREL_STDCALL gpu_config(pixtrel_window parent) {
    return static_cast<int32_t>(pt_dialog_box(module_handle, settings_dialog_template, parent, gpu_dialog_proc, 0));
}
