// Small pieces the layer stages share: a pixel's value in a layer row and
// the horizontal mosaic of a finished row.
#pragma once

#include <cstdint>
#include <cstring>

#include "render_complete/complete_rows.h"

// A paletted pixel: its palette index, or row_transparent when `colour`
// (its number within its tile: the index itself, or the nibble of a
// 16-colour pixel) is 0; without a branch, since transparent pixels come and
// go within a row.
inline uint16_t pixel_index(uint32_t index, uint32_t colour) {
    return static_cast<uint16_t>(index | (static_cast<uint32_t>(colour == 0) << 15));
}

// A direct colour (bitmap modes 3 and 5, the palettes): bit 15 dropped.
inline uint16_t colour_at(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return static_cast<uint16_t>(v & 0x7FFF);
}

// Each pixel takes the value of its mosaic block's first column.
inline void apply_mosaic(uint16_t* row, int32_t width) {
    for (int32_t x = 0; x < complete_width; x += width) {
        const uint16_t v = row[x];
        const int32_t end = x + width < complete_width ? x + width : complete_width;
        for (int32_t i = x + 1; i < end; ++i) row[i] = v;
    }
}
