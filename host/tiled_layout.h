// Where the tiled scenes keep their backgrounds in video RAM and palette.
//
//   0x0000-0xBFFF  256-colour tiles (character base block 0), 768 tiles
//   0xC000-0xDFFF  16-colour tiles (character base block 3), 256 tiles
//   0xE000-0xFFFF  the maps of BG0-BG3 (screen base blocks 28-31)
//
// Background palette: entries 1-191 for the 256-colour layers, banks 12-15
// (entries 192-255) for the 16-colour layer.
#pragma once

#include "art.h"

namespace demo {

constexpr int tiles256_block = 0;
constexpr int tiles16_block = 3;
constexpr int map_block(int bg) { return 28 + bg; }
constexpr uint32_t map_offset(int bg) { return 0x800u * static_cast<uint32_t>(map_block(bg)); }

inline tile_set tiles256() { return make_tile_set(0x0000, 0, 768, true); }
inline tile_set tiles16() { return make_tile_set(0xC000, 0, 256, false); }

// The control register of background `bg` in this layout.
inline uint16_t tiled_control(int bg, int priority, bool colours256) {
    return bg_control(priority, colours256 ? tiles256_block : tiles16_block, map_block(bg), colours256);
}

// The classic plug-in draws a 16-colour background opaque, colour 0 of a
// tile showing entry 0 of its bank; the hardware leaves colour 0
// transparent.  For a plug-in that draws as the hardware does, the pixels of
// `c` in colour 0 of `bank` take colour `spare` of the bank (one the picture
// does not use), which gets a copy of entry 0.  Palette first, then this.
inline void opaque_colour0(const memory_block& mem, canvas& c, int bank, int spare) {
    if (!mem.hardware) return;
    mem.bg_colour(16 * bank + spare, mem.bg_colour_at(16 * bank));
    for (uint8_t& p : c.px)
        if (p == 16 * bank) p = static_cast<uint8_t>(16 * bank + spare);
}

// 2 x 2 ordered dither: whether a position rounds a fraction (0-3 quarters)
// up.
inline bool dither(int x, int y, int quarters) {
    static constexpr int order[4] = {0, 2, 3, 1};
    return order[(y & 1) * 2 + (x & 1)] < quarters;
}

// Triangle wave 0..amplitude..0 with the given period.
inline int triangle(int t, int period, int amplitude) {
    const int p = ((t % period) + period) % period;
    const int half = period / 2;
    return p < half ? p * amplitude / half : (period - p) * amplitude / half;
}

} // namespace demo
