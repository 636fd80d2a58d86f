// Small pieces the layer stages share: a palette entry as a row colour and
// the horizontal mosaic of a finished row.
#pragma once

#include <cstdint>
#include <cstring>

#include "render_complete/complete_rows.h"

inline uint16_t palette_colour(const uint8_t* palette, uint32_t index) {
    uint16_t v;
    std::memcpy(&v, palette + 2 * index, 2);
    return static_cast<uint16_t>(v & 0x7FFF);
}

// The colour of palette entry `index`, or row_transparent when `colour` (the
// pixel's number within its tile: the index itself, or the nibble of a
// 16-colour pixel) is 0; without a branch, since transparent pixels come and
// go within a row.
inline uint16_t pixel_colour(const uint8_t* palette, uint32_t index, uint32_t colour) {
    return static_cast<uint16_t>(palette_colour(palette, index) | (static_cast<uint32_t>(colour == 0) << 15));
}

// Each pixel takes the value of its mosaic block's first column.
inline void apply_mosaic(uint16_t* row, int32_t width) {
    for (int32_t x = 0; x < complete_width; x += width) {
        const uint16_t v = row[x];
        const int32_t end = x + width < complete_width ? x + width : complete_width;
        for (int32_t i = x + 1; i < end; ++i) row[i] = v;
    }
}
