// host_query, host_irq and the frame loop.
#include "demo_host.h"

#include <string>

#include "scene_runner.h"

namespace demo {

host_state host;

namespace {

// host_query codes.
constexpr int32_t ask = 0;
constexpr int32_t notice = 1;
constexpr int32_t code_irq_function = 0;
constexpr int32_t code_window = 0x500;
constexpr int32_t code_frame_end = 0x203;
constexpr int32_t code_output_scale = 0x20b;

// A colour no 15-bit picture produces: each 5-bit field widens to 0 or at
// least 8 in eight bits.  Painted at (0, 0) when a frame ends; the blit of a
// presented frame covers it.
constexpr COLORREF marker = RGB(3, 5, 7);

bool frame_marked = false;
COLORREF covered = 0; // the pixel under the marker

// A V-blank interrupt raised inside the last line call, whose handler has
// not run yet.
bool vblank_pending = false;

} // namespace

uint32_t __stdcall host_query(int32_t kind, int32_t code, uint32_t value, uint32_t zero) {
    (void)zero;
    if (kind == ask) {
        if (code == code_window) return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(host.window));
        if (code == code_irq_function) return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&host_irq));
        return 0;
    }
    if (kind == notice) {
        if (code == code_frame_end) {
            host.frame_notices += 1;
            if (host.blit_detection) {
                covered = GetPixel(host.window_dc, 0, 0);
                SetPixel(host.window_dc, 0, 0, marker);
                frame_marked = true;
            }
        } else if (code == code_output_scale) {
            host.settings_confirmed = true;
            host.output_scale = value == 2 ? 2 : 1;
            if (host.on_scale != nullptr) host.on_scale(host.output_scale);
        }
    }
    return 0;
}

// The V-blank interrupt is taken as an emulator takes it: the request only
// raises it, and the game's handler (the scene's changes for the next
// frame: new tiles, palettes, sprites) runs after the call that raised it,
// between that call and the next, in V-blank.  The raster effects' handlers
// (H-blank, V-counter) run inside the request, so that their register
// writes are in place before the plug-in draws the line.
void __fastcall host_irq(uint8_t bit, uint8_t ie_low, uint32_t vector) {
    (void)vector;
    if ((bit & ie_low) == 0) return;
    if (bit == irq_vblank) vblank_pending = true;
    if (bit == irq_hblank) scene_hblank(host.mem);
    if (bit == irq_vcount) scene_vcount(host.mem);
}

void run_pending_handlers() {
    if (!vblank_pending) return;
    vblank_pending = false;
    scene_vblank(host.mem);
}

bool start_plugin(std::string& error) {
    if (host.lib.init(&host_query) == 0) {
        const auto text = reinterpret_cast<const char*>(static_cast<uintptr_t>(host.lib.get(0x601)));
        error = text != nullptr ? text : "gpu_init failed without a reason";
        return false;
    }
    host.mem.base = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(host.lib.get(0x206)));
    if (host.mem.base == nullptr) {
        error = "gpu_get(0x206) gave no memory block";
        return false;
    }
    host.plugin_name = plugin_name(host.lib);
    host.lib.reset();
    return true;
}

std::string plugin_name(const plugin_library& lib) {
    const auto text = reinterpret_cast<const char*>(static_cast<uintptr_t>(lib.get(0x600)));
    return text != nullptr ? text : "a plug-in without a name";
}

bool draws_as_hardware(const std::string& name) { return name.rfind("Pixtrel (complete", 0) == 0; }

void probe_blit_detection() {
    SetPixel(host.window_dc, 0, 0, marker);
    GdiFlush();
    host.blit_detection = GetPixel(host.window_dc, 0, 0) == marker;
}

bool drive_frame() {
    frame_marked = false;
    for (int line = 0; line < 228; ++line) {
        host.lib.hblank();
        run_pending_handlers();
        host.lib.advance_line();
        run_pending_handlers();
    }
    if (!host.blit_detection) return true;
    if (!frame_marked) return false; // the plug-in ended no frame
    GdiFlush();
    const COLORREF c = GetPixel(host.window_dc, 0, 0);
    if (c == CLR_INVALID) {
        host.blit_detection = false; // the window cannot be read back any more
        return true;
    }
    if (c != marker) {
        host.frames_presented += 1;
        return true;
    }
    SetPixel(host.window_dc, 0, 0, covered); // a skipped frame: put the picture back
    return false;
}

} // namespace demo
