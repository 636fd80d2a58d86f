// Small pieces the layer stages share: a palette entry as a row colour and
// the horizontal mosaic of a finished row.
#pragma once

#include <cstdint>

#include "render_complete/complete_rows.h"

inline uint16_t palette_colour(const uint8_t* palette, uint32_t index) {
    return static_cast<uint16_t>(block_read16(palette, 2 * index) & 0x7FFF);
}

// Each pixel takes the value of its mosaic block's first column.
inline void apply_mosaic(uint16_t* row, int32_t width) {
    for (int32_t x = 0; x < complete_width; x += width) {
        const uint16_t v = row[x];
        const int32_t end = x + width < complete_width ? x + width : complete_width;
        for (int32_t i = x + 1; i < end; ++i) row[i] = v;
    }
}
