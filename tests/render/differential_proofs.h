// The compositor the plug-in runs against the reference renderer, line by
// line, over random display states: every mode and setting, every processor
// path, registers, OAM, palettes and video RAM rewritten between lines, now
// and then a reset in the middle of a frame.  Before each composed line the
// state either renderer reads or writes is saved; the reference composes the
// line, its results are kept, the state is put back and the compositor
// composes the same line.  The two must leave the same frame_buffer and
// aux_buffer rows, the same DISPCNT, the same renderer state; on some lines
// the whole memory block and frame area are compared as well, so that a
// write anywhere else shows.
//
// Header-only, on the plug-in's process-wide state alone, so that the native
// tests and the 32-bit core tests under Wine share it.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "plugin/state.h"
#include "render/render_state.h"
#include "render_reference/line_comparison.h"
#include "../../scenes/scene_kit.h"
#include "ui/settings.h"

namespace differential {

constexpr uint32_t memory_size = 0x40000;
constexpr uint32_t io_base = 0x1D000;
using pixtrel_diff::dispcnt_high;
constexpr int32_t area_pixels = 240 * 160 * 2; // frame_buffer, then aux_buffer

// The scene kit's fixed sequence, with a percentage draw.
struct rng : scene_kit::scene_rng {
    bool chance(uint32_t percent) { return below(100) < percent; }
};

inline void put16(uint32_t offset, uint16_t v) { std::memcpy(gpu_memory + offset, &v, 2); }
inline void put32(uint32_t offset, uint32_t v) { std::memcpy(gpu_memory + offset, &v, 4); }

// An OAM entry biased towards the visible rows and the right edge.
inline void random_sprite(rng& r, uint32_t k) {
    const uint32_t e = 0x20000 + 8 * k;
    const uint16_t y = static_cast<uint16_t>(r.chance(80) ? r.below(170) : r.below(256));
    const uint16_t x = static_cast<uint16_t>(r.chance(70) ? r.below(240) : r.chance(50) ? 170 + r.below(70) : r.below(512));
    put16(e, static_cast<uint16_t>((r.next() & 0xFF00) | y));
    put16(e + 2, static_cast<uint16_t>((r.next() & 0xFE00) | x));
    put16(e + 4, static_cast<uint16_t>(r.next()));
}

// DISPCNT: a tiled mode half the time, any mode else; random enables and
// frame select, sprites on more often than not.
inline void random_dispcnt(rng& r) {
    const uint32_t mode = r.chance(50) ? r.below(3) : r.below(8);
    put16(io_base, static_cast<uint16_t>((r.next() & 0xFFF8) | mode | (r.chance(70) ? 0x1000 : 0)));
}

// The registers a game sets, each drawn from the values that matter.
inline void random_register(rng& r) {
    const uint32_t extremes[] = {0x07FFFFFF, 0x08000000, 0x0FFFFFFF, 0xFFFFFFFF, 0, 0x100, 0x7F80};
    const uint16_t steps[] = {0x7FFF, 0x8000, 0xFFFF, 0x0100, 0, 0x0080, 0x0200, 0xFFC0};
    switch (r.below(12)) {
    case 0:
        random_dispcnt(r);
        break;
    case 1: // BGnCNT
        put16(io_base + 0x08 + 2 * r.below(4), static_cast<uint16_t>(r.next()));
        break;
    case 2: // scroll
        put16(io_base + 0x10 + 2 * r.below(8), static_cast<uint16_t>(r.next()));
        break;
    case 3: // affine steps
        put16(io_base + 0x20 + 2 * r.below(4), r.chance(50) ? steps[r.below(8)] : static_cast<uint16_t>(r.next()));
        break;
    case 4: // reference points
        put32(io_base + 0x28 + 4 * r.below(2), r.chance(50) ? extremes[r.below(7)] : r.next());
        break;
    case 5: // mosaic
        put16(io_base + 0x4C, static_cast<uint16_t>(r.next()));
        break;
    case 6: { // BLDCNT: effect kind and targets, single layers more often than not
        const uint16_t first = static_cast<uint16_t>(r.chance(70) ? 1u << r.below(5) : r.below(32));
        const uint16_t second = static_cast<uint16_t>(r.chance(70) ? 1u << r.below(5) : r.below(32));
        put16(io_base + 0x50, static_cast<uint16_t>(r.below(4) << 6 | first | second << 8 | (r.next() & 0xE020)));
        break;
    }
    case 7: // BLDALPHA, coefficients up to 31
        put16(io_base + 0x52, static_cast<uint16_t>(r.next()));
        break;
    case 8: // BLDY
        put16(io_base + 0x54, static_cast<uint16_t>(r.below(32) | (r.next() & 0xFFE0)));
        break;
    case 9:
        random_sprite(r, r.below(128));
        break;
    case 10: // a palette entry
        put16(0x1C000 + 2 * r.below(512), static_cast<uint16_t>(r.next()));
        break;
    default: // a few bytes of video RAM
        for (uint32_t i = 0, at = r.below(0x18000); i < 16; ++i) gpu_memory[at + i] = static_cast<uint8_t>(r.next());
        break;
    }
}

// A display state: memory with sparse tiles (index 0 common), on-screen
// sprites, random registers and settings, the compositor's state as earlier
// lines may have left it, and random frame and aux rows.
inline void random_state(rng& r) {
    // In video RAM about one byte in zero_one_in is 0 (a transparent pixel).
    const uint32_t zero_one_in = 2 + r.below(8);
    for (uint32_t i = 0; i < memory_size; i += 4) {
        const uint32_t v = r.next();
        std::memcpy(gpu_memory + i, &v, 4);
        if (i >= 0x18000) continue;
        for (uint32_t b = 0; b < 4; ++b) {
            if (((v >> (8 * b)) & 0xFF) % zero_one_in == 0) gpu_memory[i + b] = 0;
        }
    }
    for (uint32_t k = 0; k < 128; ++k) {
        if (r.chance(70)) random_sprite(r, k);
    }
    for (int n = 0; n < 40; ++n) random_register(r);
    random_dispcnt(r);

    bg2_latched_x = r.next();
    bg2_latched_y = r.next();
    bg2_ref_x = static_cast<int32_t>(r.next());
    bg2_ref_y = static_cast<int32_t>(r.next());
    bg2_pb = static_cast<int16_t>(r.next());
    bg2_pd = static_cast<int16_t>(r.next());
    layers_drawn = r.chance(90) ? 0 : static_cast<int32_t>(r.below(8));
    last_drawn_layer = static_cast<int32_t>(r.below(6)) - 1;

    gpu_settings.frameskip = r.chance(50) ? 0 : static_cast<int32_t>(r.below(6));
    skip_counter = r.chance(70) ? gpu_settings.frameskip : static_cast<int32_t>(r.below(gpu_settings.frameskip + 1));
    gpu_settings.obj_enabled = r.chance(85) ? 1 : 0;

    for (int32_t i = 0; i < area_pixels; i += 2) {
        const uint32_t v = r.next();
        std::memcpy(frame_buffer + i, &v, 4);
    }
}

// Where the compositor wrote outside row `row` of frame_buffer and
// aux_buffer and DISPCNT's high byte, compared with the copies taken before
// it ran; "" when nowhere.
inline std::string stray_write(const std::vector<uint8_t>& memory_before, const std::vector<uint16_t>& area_before,
                               int32_t row) {
    auto differs = [](const void* a, const void* b, std::size_t bytes) { return std::memcmp(a, b, bytes) != 0; };
    if (differs(gpu_memory, memory_before.data(), dispcnt_high) ||
        differs(gpu_memory + dispcnt_high + 1, memory_before.data() + dispcnt_high + 1, memory_size - dispcnt_high - 1))
        return "a write into the memory block";
    // The frame area outside the two rows: before, between and after them.
    const int32_t frame_row = 240 * row, aux_row = 240 * (160 + row);
    const uint16_t* now = frame_buffer;
    const uint16_t* then = area_before.data();
    if (differs(now, then, 2 * frame_row) ||
        differs(now + frame_row + 240, then + frame_row + 240, 2 * (aux_row - frame_row - 240)) ||
        differs(now + aux_row + 240, then + aux_row + 240, 2 * (area_pixels - aux_row - 240)))
        return "a write into another row of the frame area";
    return "";
}

struct summary {
    long lines = 0;        // lines composed by both and compared
    long drawn_tiled = 0;  // of them, lines of the tiled modes past the frame-skip gate
    long drawn_bitmap = 0; // and of the bitmap modes
    long resets = 0;
    std::string failure;   // the first difference, with its state and line; "" when none
};

// Both renderers over `states` random display states of one to three frames
// each, on the processor paths in `paths` (cpu_features values, one chosen
// at random per state).  `reset` stands for gpu_reset.
inline summary run(uint32_t seed, int states, const std::vector<cpu_feature_flags>& paths, void (*reset)()) {
    summary result;
    rng r{{seed}};
    std::vector<uint8_t> memory_before(memory_size);
    std::vector<uint16_t> area_before(area_pixels);
    for (int state = 0; state < states; ++state) {
        random_state(r);
        cpu_features = paths[r.below(static_cast<uint32_t>(paths.size()))];
        const int raster_percent = static_cast<int>(r.below(3)) * 20; // 0, 20 or 40 % of the lines
        const int reset_line = r.chance(5) ? static_cast<int>(r.below(228)) : -1;
        const int frames = 1 + static_cast<int>(r.below(3));
        for (int frame = 0; frame < frames; ++frame) {
            for (int line = 0; line < 228; ++line) {
                if (frame == 0 && line == reset_line) {
                    reset();
                    ++result.resets;
                }
                if (r.chance(static_cast<uint32_t>(raster_percent))) {
                    for (uint32_t n = 1 + r.below(3); n > 0; --n) random_register(r);
                }
                if (line >= 160) continue;

                const bool whole_check = r.chance(6);
                if (whole_check) {
                    std::memcpy(memory_before.data(), gpu_memory, memory_size);
                    std::memcpy(area_before.data(), frame_buffer, area_pixels * 2);
                }
                current_line = line + 1;
                pixtrel_diff::found = {nullptr, -1, 0, 0};
                pixtrel_diff::compose_with_both();
                const int32_t line_after = current_line;
                current_line = line;

                std::string difference;
                if (line_after != line + 1) {
                    difference = "current_line";
                } else if (pixtrel_diff::found.what != nullptr) {
                    const pixtrel_diff::difference& d = pixtrel_diff::found;
                    std::ostringstream out;
                    out << d.what;
                    if (d.pixel >= 0) out << " pixel " << d.pixel << ": " << std::hex << d.got << ", reference " << d.want;
                    difference = out.str();
                } else if (whole_check) {
                    difference = stray_write(memory_before, area_before, line);
                }
                if (!difference.empty()) {
                    std::ostringstream out;
                    out << "state " << state << " (seed " << seed << "), frame " << frame << ", row " << line
                        << ", DISPCNT " << std::hex << (gpu_memory[io_base] | gpu_memory[io_base + 1] << 8)
                        << ", sse2 " << int(cpu_features.sse2) << " mmx " << int(cpu_features.mmx) << std::dec
                        << ": " << difference;
                    result.failure = out.str();
                    return result;
                }
                ++result.lines;
                if (skip_counter == gpu_settings.frameskip) {
                    ((gpu_memory[io_base] & 7) >= 3 ? result.drawn_bitmap : result.drawn_tiled) += 1;
                }
            }
            // The frame end, as the presentation counts it.
            skip_counter += 1;
            layers_drawn = 0;
            if (skip_counter >= gpu_settings.frameskip + 1) skip_counter = 0;
        }
    }
    return result;
}

} // namespace differential
