// Exhaustive proofs that the scalar, MMX and SSE2 forms of the colour-effect
// kernels compute the formulas, shared by the native tests and the 32-bit
// tests under Wine (where the MMX forms run on real MMX registers).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <sstream>
#include <string>

#include "plugin/memory_map.h"
#include "plugin/state.h"
#include "render/effect_kernels.h"
#include "render/render_state.h"
#include "render_reference/effects.h"

namespace kernel_proofs {

// The formulas, written field by field and independently of the kernels.
inline uint16_t blend_reference(uint16_t a, uint16_t b, int eva, int evb) {
    int out = 0;
    for (int shift = 0; shift <= 10; shift += 5) {
        const int fa = (a >> shift) & 31, fb = (b >> shift) & 31;
        int v = (fa * eva) / 16 + (fb * evb) / 16;
        if (v > 31) v = 31;
        out += v << shift;
    }
    return static_cast<uint16_t>(out);
}

inline uint16_t brightness_reference(uint16_t entry, int evy, brightness_direction direction) {
    if (evy > 16) evy = 16; // our rule: 17-31 act as 16
    int out = 0;
    for (int shift = 0; shift <= 10; shift += 5) {
        const int x = (entry >> shift) & 31;
        const int v = direction == brightness_direction::increase ? x + (31 - x) * evy / 16 : x - x * evy / 16;
        out += v << shift;
    }
    return static_cast<uint16_t>(out);
}

using blend_kernel = void (*)(const uint16_t*, uint16_t*, int32_t, int32_t, int32_t);
using brightness_kernel = void (*)(const uint16_t*, uint16_t*, int32_t, int32_t, brightness_direction);

struct blend_form {
    const char* name;
    blend_kernel run;
};
struct brightness_form {
    const char* name;
    brightness_kernel run;
};

inline const blend_form blend_forms[] = {
    {"scalar", blend_row_scalar}, {"mmx", blend_row_mmx}, {"sse2", blend_row_sse2}};
inline const brightness_form brightness_forms[] = {
    {"scalar", brighten_palette_scalar}, {"mmx", brighten_palette_mmx}, {"sse2", brighten_palette_sse2}};

constexpr int pair_count = 32 * 32;

// 1024 pixel pairs in which each of the three fields runs through all 1024
// (a, b) combinations of 5-bit values, each field in a different order so that
// neighbouring fields and lanes never hold the same values; bit 15 is set in
// every combination of top and below.
struct blend_rows {
    alignas(16) uint16_t top[pair_count];
    alignas(16) uint16_t below[pair_count];
};

inline void fill_blend_rows(blend_rows& rows) {
    for (int i = 0; i < pair_count; ++i) {
        const int red = i, green = (i * 37 + 11) % pair_count, blue = (i * 101 + 500) % pair_count;
        rows.top[i] = static_cast<uint16_t>((red & 31) | (green & 31) << 5 | (blue & 31) << 10 | (i & 1) << 15);
        rows.below[i] = static_cast<uint16_t>((red >> 5) | (green >> 5) << 5 | (blue >> 5) << 10 | (i & 2) << 14);
    }
}

// Every (a, b) pair of every field under every EVA and EVB from 0 to 31.
inline void prove_blend(const blend_form& form) {
    static blend_rows rows;
    fill_blend_rows(rows);
    alignas(16) static uint16_t out[pair_count];
    long mismatches = 0;
    std::string first;
    for (int eva = 0; eva < 32; ++eva) {
        for (int evb = 0; evb < 32; ++evb) {
            std::memcpy(out, rows.below, sizeof out);
            form.run(rows.top, out, pair_count, eva, evb);
            for (int i = 0; i < pair_count; ++i) {
                const uint16_t want = blend_reference(rows.top[i], rows.below[i], eva, evb);
                if (out[i] == want) continue;
                if (mismatches++ == 0) {
                    std::ostringstream s;
                    s << std::hex << "eva " << eva << " evb " << evb << " top " << rows.top[i] << " below "
                      << rows.below[i] << ": got " << out[i] << ", want " << want;
                    first = s.str();
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0) << form.name << ", first: " << first;
}

// All 65,536 entry values (bit 15 included), as 256 palettes of 256 entries,
// under every EVY from 0 to 31 in both directions.  `offset` shifts source
// and target off the 16-byte boundary: the rebuild makes no alignment demand.
inline void prove_brightness(const brightness_form& form, int offset = 0) {
    alignas(16) static uint16_t source[256 + 8];
    alignas(16) static uint16_t target[256 + 8];
    long mismatches = 0;
    std::string first;
    for (brightness_direction direction : {brightness_direction::increase, brightness_direction::decrease}) {
        for (int evy = 0; evy < 32; ++evy) {
            for (int palette = 0; palette < 256; ++palette) {
                for (int i = 0; i < 256; ++i) source[offset + i] = static_cast<uint16_t>(palette * 256 + i);
                form.run(source + offset, target + offset, 256, evy, direction);
                for (int i = 0; i < 256; ++i) {
                    const uint16_t want = brightness_reference(source[offset + i], evy, direction);
                    if (target[offset + i] == want) continue;
                    if (mismatches++ == 0) {
                        std::ostringstream s;
                        s << std::hex << (direction == brightness_direction::increase ? "increase" : "decrease")
                          << " evy " << std::dec << evy << std::hex << " entry " << source[offset + i] << ": got "
                          << target[offset + i] << ", want " << want;
                        first = s.str();
                    }
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0) << form.name << " offset " << offset << ", first: " << first;
}

struct cpu_path {
    const char* name;
    uint8_t mmx, sse2;
};
inline const cpu_path cpu_paths[] = {{"sse2", 1, 1}, {"mmx", 1, 0}, {"scalar", 0, 0}};

// gpu_blend_row and the brightness rebuild behind gpu_select_effect, on the
// path that `path` selects through cpu_features.  Needs gpu_memory, io_regs,
// frame_buffer and aux_buffer in place.
inline void prove_entry_points(const cpu_path& path) {
    SCOPED_TRACE(path.name);
    cpu_features = {path.mmx, path.sse2};

    // The blend pass combines exactly row current_line - 1.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<uint16_t>(seed >> 16);
    };
    static uint16_t frame_before[240 * 160], aux_before[240 * 160];
    const int coefficients[][2] = {{16, 0}, {31, 31}, {8, 8}, {5, 27}, {0, 16}};
    for (int row : {0, 77, 159}) {
        for (const auto& c : coefficients) {
            for (int i = 0; i < 240 * 160; ++i) {
                frame_buffer[i] = frame_before[i] = next();
                aux_buffer[i] = aux_before[i] = next();
            }
            const int32_t saved_line = current_line;
            current_line = row + 1;
            reference::gpu_blend_row(c[0], c[1]);
            current_line = saved_line;
            long wrong = 0;
            for (int i = 0; i < 240 * 160; ++i) {
                const bool in_row = i / 240 == row;
                wrong += frame_buffer[i] != (in_row ? blend_reference(aux_before[i], frame_before[i], c[0], c[1])
                                                    : frame_before[i]);
                wrong += aux_buffer[i] != aux_before[i];
            }
            EXPECT_EQ(wrong, 0) << "row " << row << " eva " << c[0] << " evb " << c[1];
        }
    }

    // Both brightness effects over all 65,536 palette values.
    uint16_t* palette = reinterpret_cast<uint16_t*>(gpu_memory + bg_palette_offset);
    const struct {
        uint16_t bldcnt;
        brightness_direction direction;
    } effects[] = {{0x0080, brightness_direction::increase}, {0x00C2, brightness_direction::decrease}};
    for (const auto& effect : effects) {
        for (int evy : {0, 5, 16, 23}) {
            write16(io_regs + reg_bldcnt, effect.bldcnt);
            write16(io_regs + reg_bldy, static_cast<uint16_t>(evy));
            long wrong = 0;
            for (int part = 0; part < 256; ++part) {
                for (int i = 0; i < 256; ++i) palette[i] = static_cast<uint16_t>(part * 256 + i);
                const reference::effect_choice choice = reference::gpu_select_effect(1);
                EXPECT_EQ(choice.palette, effect_palette.data());
                for (int i = 0; i < 256; ++i) wrong += effect_palette[i] != brightness_reference(palette[i], evy, effect.direction);
            }
            EXPECT_EQ(wrong, 0) << "bldcnt " << std::hex << effect.bldcnt << std::dec << " evy " << evy;
        }
    }
    write16(io_regs + reg_bldcnt, 0);
    write16(io_regs + reg_bldy, 0);
}

} // namespace kernel_proofs
