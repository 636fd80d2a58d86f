// The four DLLs the tree builds, in the one table every test that loads or
// reads them takes them from: the two plug-ins and their debug twins, each
// with what a host sees of it and what its file says of itself; and the two
// programs the release ships beside them.  Free of any platform header, so
// that the Win32 tests and the native readers of the built files share it.
#pragma once

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

enum class plugin_renderer { classic, complete };

struct plugin_dll {
    const char* label;       // in test names
    const char* file;
    const char* name;        // gpu_get(0x600), the settings dialog's caption, a debug log's headers after "== "
    const char* plugin;      // the plug-in whose pictures it draws: its own file, or a debug twin's plug-in
    const char* debug_twin;  // the file of its debug twin; null for a debug twin itself
    plugin_renderer renderer;
    const char* description; // FileDescription of its version resource
    int hblank_requests;     // a frame, with the H-blank interrupt enabled
    int vblank_line;         // VCOUNT at the V-blank request
    bool background_boxes;   // the dialog's BG0-BG3 boxes can be changed

    constexpr bool is_debug() const { return debug_twin == nullptr; }
};

inline constexpr plugin_dll plugin_dlls[] = {
    {"plugin", "pixtrel.dll", "Pixtrel", "pixtrel.dll", "pixtrel-debug.dll", plugin_renderer::classic,
     "Pixtrel display plug-in", 160, 161, false},
    {"complete", "pixtrel-complete.dll", "Pixtrel (complete)", "pixtrel-complete.dll", "pixtrel-complete-debug.dll",
     plugin_renderer::complete, "Pixtrel display plug-in, complete", 228, 160, true},
    {"debug", "pixtrel-debug.dll", "Pixtrel (debug)", "pixtrel.dll", nullptr, plugin_renderer::classic,
     "Pixtrel display plug-in, debug build: checks the host and records the session", 160, 161, false},
    {"complete_debug", "pixtrel-complete-debug.dll", "Pixtrel (complete, debug)", "pixtrel-complete.dll", nullptr,
     plugin_renderer::complete,
     "Pixtrel display plug-in, complete debug build: checks the host and records the session", 228, 160, true},
};

inline constexpr const plugin_dll& classic_plugin = plugin_dlls[0];
inline constexpr const plugin_dll& complete_plugin = plugin_dlls[1];
inline constexpr const plugin_dll& classic_debug = plugin_dlls[2];
inline constexpr const plugin_dll& complete_debug = plugin_dlls[3];

// The plug-ins, and the debug twins, each pair in the table's order.
inline constexpr plugin_dll plugin_profiles[] = {classic_plugin, complete_plugin};
inline constexpr plugin_dll debug_twins[] = {classic_debug, complete_debug};

// A row in a test's failure message: its file.
inline void PrintTo(const plugin_dll& d, std::ostream* os) { *os << d.file; }

// The row whose file is `file`, or null for a file that is none of the four.
inline const plugin_dll* plugin_dll_of(const char* file) {
    for (const plugin_dll& d : plugin_dlls)
        if (std::strcmp(d.file, file) == 0) return &d;
    return nullptr;
}

constexpr bool same_file(const char* a, const char* b) {
    while (*a != 0 && *a == *b) ++a, ++b;
    return *a == *b;
}
static_assert([] {
    for (const plugin_dll& d : plugin_dlls) {
        // A plug-in draws its own pictures, and its twin draws them too.
        if (same_file(d.plugin, d.file) == d.is_debug()) return false;
        // The pair name each other and share a renderer.
        bool paired = false;
        for (const plugin_dll& other : plugin_dlls)
            paired |= other.renderer == d.renderer &&
                      (d.is_debug() ? other.debug_twin != nullptr && same_file(other.debug_twin, d.file) &&
                                          same_file(other.file, d.plugin)
                                    : same_file(other.file, d.debug_twin) && same_file(other.plugin, d.file));
        if (!paired) return false;
    }
    return true;
}(), "every plug-in names its debug twin, and every twin the plug-in it draws as");

// The programs the release ships beside the DLLs.
struct release_program {
    const char* file;
    const char* description; // FileDescription of its version resource
};
inline constexpr release_program release_programs[] = {
    {"pixtrel-demo.exe", "Pixtrel demo host"},
    {"pixtrel-replay.exe", "Pixtrel replay tool: plays a recorded session back into the plug-in that recorded it"},
    {"pixtrel-replay-classic.exe",
     "Pixtrel replay tool with the plug-in built in: explains and compares pixtrel.dll's traces"},
    {"pixtrel-replay-complete.exe",
     "Pixtrel replay tool with the complete plug-in built in: explains and compares pixtrel-complete.dll's traces"},
};

// The only DLLs a plug-in may import: what every Windows has.
inline constexpr const char* allowed_imports[] = {"kernel32.dll", "user32.dll", "gdi32.dll", "msvcrt.dll"};
// And those each must import: it presents into a window through GDI.
inline constexpr const char* required_imports[] = {"kernel32.dll", "user32.dll", "gdi32.dll"};

// The strings of a release file's version resource, in its one table
// "040904E4" (U.S. English, code page 1252); LegalCopyright, besides, starts
// with "Copyright (C) ".
struct version_string {
    const char* key;
    std::string value;
};
inline std::vector<version_string> expected_version_strings(const std::string& file, const std::string& description,
                                                            const std::string& version) {
    return {
        {"CompanyName", ""},
        {"FileDescription", description},
        {"FileVersion", version},
        {"InternalName", file.substr(0, file.rfind('.'))},
        {"OriginalFilename", file},
        {"ProductName", "Pixtrel"},
        {"ProductVersion", version},
    };
}
