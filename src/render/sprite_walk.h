// The sprites that cross a row, resolved into a selector row, in a form
// shared by the scalar and SSE2 translation units: `K` is one of the kernel
// sets of row_kernels.h.  A later OAM entry lies over an earlier one, so the
// row's entries are walked from the last to the first and each claims only
// the pixels still uncovered: every pixel is claimed once, by the front-most
// sprite that shows there.  A sprite is walked 8 pixels a step (sprite
// widths are multiples of 8), passing over the steps whose pixels are all
// covered without reading their bytes; the pixels of a sprite clipped at
// column 239 are taken one at a time.
#pragma once

#include <cstdint>

#include "plugin/memory_map.h"
#include "render/line_rows.h"
#include "render/row_kernels.h"

namespace sprite_walk {
// Internal linkage: each translation unit keeps its own copies.
namespace {

inline void claim_pixel(uint16_t* sel, uint32_t index, uint32_t base) {
    if (*sel == sel_uncovered && index != 0) *sel = static_cast<uint16_t>(base + index);
}

template <class K>
inline void claim_entry(const uint8_t* entry, const uint8_t* tiles, int32_t row, uint16_t* sel_row) {
    const uint32_t attrs = load_word32(entry);
    const uint32_t shape_size = ((attrs >> attr_shape_shift) & 3) * 4 + (attrs >> attr_size_shift);
    const int32_t w = obj_widths[shape_size];
    const int32_t s = row - static_cast<int32_t>(attrs & attr_y_mask);
    const int32_t x = static_cast<int32_t>((attrs >> attr_x_shift) & attr_x_mask);
    const uint16_t attr2 = static_cast<uint16_t>(entry[4] | entry[5] << 8);
    const uint8_t* first_tile = tiles + 32 * (attr2 & tile_number_mask);
    // Pixels past column 239 are clipped.
    const int32_t count = x + w <= 240 ? w : 240 - x;
    const bool flipped = (attrs & attr_hflip) != 0;
    uint16_t* sel = sel_row + x;
    // Under flip column i shows pixel w - 1 - i: the 8 columns from i show
    // the 8 pixels from w - 8 - i, mirrored.
    auto first_pixel = [&](int32_t i) { return flipped ? w - 8 - i : i; };
    int32_t i = 0;
    if (attrs & attr_256_colours) {
        // One run of w bytes.
        const uint8_t* src = first_tile + 8 * s;
        for (; i + 8 <= count; i += 8) {
            if (K::any_uncovered8(sel + i)) K::claim8(sel + i, src + first_pixel(i), sel_obj, flipped);
        }
        for (; i < count; ++i) claim_pixel(sel + i, src[flipped ? w - 1 - i : i], sel_obj);
    } else {
        // Two pixels a byte, low nibble first; the bank goes into the base.
        const uint8_t* src = first_tile + 4 * s;
        const uint16_t base = static_cast<uint16_t>(sel_obj + 16u * (attr2 >> 12));
        for (; i + 8 <= count; i += 8) {
            if (K::any_uncovered8(sel + i)) K::claim8_nibbles(sel + i, src + first_pixel(i) / 2, base, flipped);
        }
        for (; i < count; ++i) {
            const int32_t p = flipped ? w - 1 - i : i;
            claim_pixel(sel + i, (src[p >> 1] >> ((p & 1) * 4)) & 0x0F, base);
        }
    }
}

// listed[0 .. count) are the row's entries in index order.
template <class K>
inline void claim_sprites(const uint8_t* listed, int32_t count, int32_t row, uint16_t* sel) {
    const uint8_t* oam = gpu_memory + oam_offset;
    const uint8_t* tiles = gpu_memory + obj_tile_offset;
    for (int32_t n = count - 1; n >= 0; --n) claim_entry<K>(oam + oam_entry_size * listed[n], tiles, row, sel);
}

} // namespace
} // namespace sprite_walk
