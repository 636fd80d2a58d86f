// The host side of the plug-in interface: the callback host_query, the
// interrupt-request function host_irq, and driving whole frames.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "display_memory.h"
#include "plugin_library.h"

namespace demo {

struct host_state {
    plugin_library lib;
    HWND window = nullptr;
    HDC window_dc = nullptr;  // the host's own device context for the window
    memory_block mem;
    uint64_t frame_notices = 0;  // host notices 0x203: frames the plug-in ended
    uint64_t frames_presented = 0; // frames whose picture reached the window
    bool blit_detection = false;   // whether presented frames can be observed at all
    int output_scale = 1;          // as last reported with notice 0x20b
    bool settings_confirmed = false; // a notice 0x20b arrived
    void (*on_scale)(int scale) = nullptr;
    std::string plugin_name; // gpu_get(0x600) once started
};

extern host_state host;

uint32_t __stdcall host_query(int32_t kind, int32_t code, uint32_t value, uint32_t zero);
void __fastcall host_irq(uint8_t bit, uint8_t ie_low, uint32_t vector);

// Starts the plug-in on `host.window`: gpu_init, the memory block, its
// name and gpu_reset.  On failure returns false with the reason in `error`.
bool start_plugin(std::string& error);

// The plug-in's name, gpu_get(0x600).
std::string plugin_name(const plugin_library& lib);
// Whether a plug-in of that name draws as the display hardware does: the
// complete plug-in and its debug form ("Pixtrel (complete...").
bool draws_as_hardware(const std::string& name);

// Sees whether the window's pixels can be read back; presented frames are
// then counted by watching the plug-in's blit overwrite a marker pixel.
void probe_blit_detection();

// Runs the handler of a V-blank interrupt the last line call raised (the
// scene's changes for the next frame), as an emulator runs it: after that
// call, before the next.  Whoever drives the line calls calls it after each.
void run_pending_handlers();

// Runs one frame: 228 lines of gpu_hblank and gpu_advance_line.  Returns
// whether the frame was presented; without blit detection it cannot tell,
// returns true and leaves frames_presented alone.
bool drive_frame();

} // namespace demo
