// Restoring a keyframe through the exports (keyframe_loader.h).
#include "keyframe_loader.h"

#include <cstring>

namespace {

constexpr uint32_t block_size = 0x40000;
constexpr uint32_t dispcnt_offset = 0x1D000;
constexpr uint16_t dispcnt_mode3_bg2 = 0x0403; // mode 3, BG2 on, no sprites, no windows, no forced blank
// The registers besides DISPCNT that a hardware-exact renderer (the complete
// plug-in's) draws mode 3 with: BG2's affine transform (its reference point
// and steps; the identity shows video RAM as it is), BG2CNT's mosaic bit,
// MOSAIC and BLDCNT.  The classic plug-in copies video RAM whatever they
// hold.
struct plain_register {
    uint32_t offset;
    uint16_t value;
};
constexpr plain_register plain_mode3[] = {
    {0x00C, 0},     {0x020, 0x100}, {0x022, 0}, {0x024, 0}, {0x026, 0x100}, {0x028, 0},
    {0x02A, 0},     {0x02C, 0},     {0x02E, 0}, {0x04C, 0}, {0x050, 0},
};
constexpr int32_t code_window = 0x500;
constexpr int32_t picture_pixels = 240 * 160;

// A frame through the exports, the keyframe's block written back before
// its last line: a plug-in that fills line 0's sprites at line 227's
// H-blank (the complete one) fills them from the keyframe's OAM, sprite
// tiles and registers, as the recording's did where the piece begins.
void run_frame(const keyframe_exports& x, const trace_keyframe& k) {
    for (int32_t line = 0; line < 228; ++line) {
        if (line == 227) std::memcpy(x.memory, k.memory, block_size);
        x.lib->hblank();
        x.lib->advance_line();
    }
}

// The mask picks the question: 0xFFFF asks whether a buffer is not all zero, 0x8000 whether a
// pixel has bit 15 set.
bool any_set(const uint16_t* pixels, uint16_t bits) {
    for (int32_t i = 0; i < picture_pixels; ++i)
        if ((pixels[i] & bits) != 0) return true;
    return false;
}

// One presented frame of mode 3 showing `pixels`, with the keyframe's
// settings but for the frameskip (0), the scale (1), the limit (off) and the
// colours; true when the picture read back is `pixels` (bit 15 aside).
bool load_frame(const keyframe_exports& x, const trace_keyframe& k, const uint16_t* pixels, bool truncate, bool& shown,
                std::string& error) {
    plugin_settings s = k.settings;
    s.frameskip = 0;
    s.limit_fps = 0;
    s.output_scale = 1;
    s.truncate_colors = truncate ? 1 : 0;
    if (!x.apply_settings(s, error)) return false;
    std::memcpy(x.memory, k.memory, block_size);
    std::memcpy(x.memory, pixels, picture_pixels * 2);
    std::memcpy(x.memory + dispcnt_offset, &dispcnt_mode3_bg2, 2);
    for (const plain_register& r : plain_mode3) std::memcpy(x.memory + dispcnt_offset + r.offset, &r.value, 2);
    x.presentations();
    run_frame(x, k);
    if (x.presentations() != 1) {
        error = "a frame of mode 3 at frameskip 0 was not presented";
        return false;
    }
    static uint16_t got[picture_pixels];
    if (!x.picture(1, got)) {
        error = "the picture could not be read back";
        return false;
    }
    shown = true;
    for (int32_t i = 0; i < picture_pixels && shown; ++i) shown = got[i] == (pixels[i] & 0x7FFF);
    return true;
}

} // namespace

bool load_keyframe(const keyframe_exports& x, const trace_keyframe& k, std::string& limits, std::string& error) {
    limits.clear();
    if (!k.running) {
        // Before gpu_reset no frame runs; the reset to come clears
        // frame_buffer, not aux_buffer.
        std::memcpy(x.memory, k.memory, block_size);
        if (any_set(k.aux_buffer, 0xFFFF)) limits = "aux_buffer not restored (the keyframe's plug-in was not reset)";
        return true;
    }
    if (!k.has_window) x.lib->set(code_window, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(x.window)), 0);

    bool shown = false;
    if (any_set(k.aux_buffer, 0xFFFF)) {
        if (!load_frame(x, k, k.aux_buffer, true, shown, error)) return false;
        if (!shown || any_set(k.aux_buffer, 0x8000)) {
            limits = "aux_buffer not restored exactly (it holds blended rows, not a converted picture): until a "
                     "presented frame converts the colours, a picture that differs is counted, not a mismatch, when "
                     "it changes with aux_buffer";
        }
    }
    if (!load_frame(x, k, k.frame_buffer, false, shown, error)) return false;
    if (!shown) {
        error = "frame_buffer could not be loaded: the picture of mode 3 is not video RAM";
        return false;
    }

    if (k.skip_counter > 0) {
        plugin_settings s = k.settings;
        s.limit_fps = 0;
        if (!x.apply_settings(s, error)) return false;
        for (int32_t n = 0; n < k.skip_counter; ++n) run_frame(x, k);
        if (x.presentations() != 0) {
            error = "a frame before the frameskip's turn was presented";
            return false;
        }
    }
    std::memcpy(x.memory, k.memory, block_size);
    if (!k.has_window) x.lib->set(code_window, 0, 0);
    return true;
}
