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

// pixtrel-demo --bench --against PATH: each benchmark scene, then each of the
// demo's own scenes (driven by their interrupt handlers), on `lib` and on
// `against` in turn, with the ratio of their frame times; and how fast the
// *.pxtrace files in `trace_folder` grow while `lib` runs a demo scene (the
// debug build's recording), in MB per minute at 60 frames per second.
int run_bench_comparison(const plugin_library lib, const plugin_library against, HWND owner, long frames,
                         const std::string& trace_folder, void (*print)(const std::string& line));

} // namespace demo
