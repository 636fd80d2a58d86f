// Changes the plug-in's settings the only way they can be changed: through
// its settings dialog.  Used by the headless mode, which opens the dialog with
// gpu_config and operates it as a user would (switch the frame-rate limit
// off, pick the frameskip and the output size, press OK).
#pragma once

#include <windows.h>

#include <string>

namespace demo {

struct robot_request {
    bool limit_fps = false;
    int frameskip = 0;
    int output_scale = 1;
    std::string capture_path; // when not empty, a PNG of the open dialog
};

// Returns true when the dialog was shown and confirmed with OK (the plug-in
// then sends notice 0x20b); otherwise false with the reason in `error`.  A
// failed picture of the dialog is reported in `capture_error` alone.
bool apply_settings(HWND owner, const robot_request& request, std::string& error, std::string& capture_error);

} // namespace demo
