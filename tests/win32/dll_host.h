// Loads pixtrel.dll the way an emulator does: LoadLibrary by name and
// GetProcAddress of the eight exports.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

extern "C" {
typedef uint32_t(__stdcall* host_query_fn)(int32_t kind, int32_t code, uint32_t value, uint32_t zero);
typedef void(__fastcall* host_irq_fn)(uint8_t bit, uint8_t ie_low, uint32_t vector);
}

struct pixtrel_dll {
    HMODULE module = nullptr;
    uint8_t(__stdcall* init)(host_query_fn) = nullptr;
    uint8_t(__stdcall* reset)() = nullptr;
    void(__stdcall* close)() = nullptr;
    uint32_t(__stdcall* get)(int32_t) = nullptr;
    void(__stdcall* set)(int32_t, uint32_t, uint32_t) = nullptr;
    int32_t(__stdcall* config)(HWND) = nullptr;
    void(__stdcall* hblank)() = nullptr;
    void(__stdcall* advance_line)() = nullptr;

    template <typename T>
    T proc(const char* name) const {
        return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    }

    // Loads the DLL from the test program's directory; false if it or any
    // export is missing.
    bool load(const char* path = "pixtrel.dll") {
        module = LoadLibraryA(path);
        if (module == nullptr) return false;
        init = proc<decltype(init)>("gpu_init");
        reset = proc<decltype(reset)>("gpu_reset");
        close = proc<decltype(close)>("gpu_close");
        get = proc<decltype(get)>("gpu_get");
        set = proc<decltype(set)>("gpu_set");
        config = proc<decltype(config)>("gpu_config");
        hblank = proc<decltype(hblank)>("gpu_hblank");
        advance_line = proc<decltype(advance_line)>("gpu_advance_line");
        return init && reset && close && get && set && config && hblank && advance_line;
    }
    void unload() {
        if (module != nullptr) FreeLibrary(module);
        module = nullptr;
    }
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

// A top-level window of the test host, shown, with the given client size.
HWND create_host_window(int client_width, int client_height, const char* title = "pixtrel test host");
