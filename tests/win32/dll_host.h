// The Win32 tests' host: pixtrel.dll loaded the way an emulator loads it
// (the host kit's loader, hostkit/plugin_library.h), and the host windows
// the tests draw into.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "plugin_library.h"
#include "support/plugin_dlls.h"

// The loaded DLL with the few steps every test takes.
struct pixtrel_dll : plugin_library {
    // Loads the DLL from the test program's directory; false if it or any
    // export is missing.
    bool load(const char* path = "pixtrel.dll") {
        std::string error;
        return load_plugin(path, *this, error);
    }
    void unload() { unload_plugin(*this); }
    uint8_t* memory() const { return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(get(0x206))); }
    void frame() {
        for (int i = 0; i < 228; ++i) {
            hblank();
            advance_line();
        }
    }
};

// What the display shows of `window` (null: the whole screen) in the
// rectangle at (x, y) of width x height, as 0x00RRGGBB pixels, top row
// first, read from its device context into a 32-bit DIB section.
std::vector<uint32_t> read_window_pixels(HWND window, int x, int y, int width, int height);

// The settings dialog of either plug-in once it is on the screen, or null
// after timeout_ms.
HWND find_dialog(DWORD timeout_ms);

// Opens the settings dialog through gpu_config with `owner` as its parent; a
// second thread clicks the given controls and presses OK, as a user would.
// Returns gpu_config's result (a failed expectation if no dialog appeared).
int32_t change_settings(pixtrel_dll& dll, HWND owner, std::vector<int> clicks);

// A colour no RGB555 pixel widens to (0x20 is no 5-bit value repeated), as
// read_window_pixels gives it, and the client area of `window` filled with
// it, so that whatever the plug-in draws shows against it.
constexpr uint32_t fill_colour = 0x102030;
void fill_client(HWND window);

// A top-level window of the test host, shown, with the given client size.
HWND create_host_window(int client_width, int client_height, const char* title = "pixtrel test host");
