// pixtrel-demo --bench: every benchmark scene through the real DLL, with the
// frame limit switched off in the plug-in's own settings dialog, and the
// frames per second of each printed as a table.
#pragma once

#include <windows.h>

#include <string>

#include "plugin_library.h"

namespace demo {

// Runs the scenes on the started plug-in `lib`, whose settings dialog is
// opened over `owner`; `frames` frames a scene (0: about a second's worth).
// Each line of the report goes to `print`.  Returns 0, or 1 when the
// settings could not be changed.
int run_bench_mode(const plugin_library& lib, HWND owner, long frames, void (*print)(const std::string& line));

} // namespace demo
