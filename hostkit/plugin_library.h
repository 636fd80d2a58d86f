// pixtrel.dll as a host sees it: loaded by path, its eight exports found by
// name.  The one loader of the demo, the replay tool, the Win32 tests and
// the foreign-host rig.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

extern "C" {
// The host's callback and interrupt-request function, as the plug-in calls
// them: stdcall with four 32-bit values, and 32-bit fastcall (bit in CL, the
// low byte of IE in DL, the vector on the stack).
typedef uint32_t(__stdcall* host_query_fn)(int32_t kind, int32_t code, uint32_t value, uint32_t zero);
typedef void(__fastcall* host_irq_fn)(uint8_t bit, uint8_t ie_low, uint32_t vector);
}

struct plugin_library {
    HMODULE module = nullptr;
    uint8_t(__stdcall* init)(host_query_fn) = nullptr;
    uint8_t(__stdcall* reset)() = nullptr;
    void(__stdcall* close)() = nullptr;
    uint32_t(__stdcall* get)(int32_t) = nullptr;
    void(__stdcall* set)(int32_t, uint32_t, uint32_t) = nullptr;
    int32_t(__stdcall* config)(HWND) = nullptr;
    void(__stdcall* hblank)() = nullptr;
    void(__stdcall* advance_line)() = nullptr;
};

// Loads the DLL at `path` and looks up the exports.  On failure returns false
// with a one-line reason in `error`; the library is then not loaded.
bool load_plugin(const std::string& path, plugin_library& lib, std::string& error);
void unload_plugin(plugin_library& lib);

// The directory of the running program, with a trailing backslash.
std::string program_directory();
