// Changes the plug-in's settings the only way they can be changed: through
// its settings dialog.  Used by the demo's headless mode and by the replay
// tool, which open the dialog with gpu_config and operate it as a user would
// (switch the frame-rate limit off, pick the frameskip and the output size,
// and the sprites and colours when asked, press OK).
#pragma once

#include <windows.h>

#include <string>

#include "plugin_library.h"

namespace hostkit {

struct robot_request {
    bool limit_fps = false;
    int frameskip = 0;
    int output_scale = 1;
    int obj_enabled = -1;     // 1 sprites shown, 0 hidden, -1 as the dialog shows it
    int truncate_colors = -1; // 1 truncated, 0 full colours, -1 as the dialog shows it
    std::string capture_path; // when not empty, a PNG of the open dialog
};

// Opens the dialog of `lib` over `owner` (a window of the calling thread).
// Returns true when the dialog was shown and confirmed with OK: the plug-in
// then sends notice 0x20b, which the host's callback records by setting
// `*confirmed` (cleared here first).  Otherwise false with the reason in
// `error`.  A failed picture of the dialog is reported in `capture_error`
// alone.
bool apply_settings(const plugin_library& lib, HWND owner, const robot_request& request, bool* confirmed,
                    std::string& error, std::string& capture_error);

} // namespace hostkit
