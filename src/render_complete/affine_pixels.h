// The inner loops of the rows drawn through a transform, SSE2 forms
// (affine_layer_sse2.cpp): eight pixels a step, the positions, the in-range
// tests and the addresses in lanes, the texels read one by one.  Each writes
// the row its scalar twin in affine_layer.cpp writes, pixel for pixel
// (row_transparent where the layers in front decide a pixel too); they run
// only when cpu_features says the processor has SSE2.
#pragma once

#include <cstdint>

#include "render_complete/complete_rows.h"

// An affine background's row whose map lies wholly below bg_vram_end
// (screen_base + (size / 8)^2 <= bg_vram_end), so that no map read is cut
// off; `checked`: pixels outside the layer are transparent (no wrap-around).
struct affine_map {
    const uint8_t* block;
    uint32_t char_base, screen_base;
    int32_t size_shift; // the layer is 1 << size_shift pixels square
    bool checked;
};
void affine_pixels_sse2(const affine_map& l, int32_t x, int32_t y, int32_t pa, int32_t pc, row_cover cover,
                        uint16_t* row);

// A bitmap row of mode 3, 4 or 5 (`frame`: the offset of the frame shown)
// stepping by the transform; `checked`: pixels off the bitmap are
// transparent (needless when both ends of the row lie on it).
void bitmap_pixels_sse2(const uint8_t* block, int32_t mode, uint32_t frame, bool checked, int32_t x, int32_t y,
                        int32_t pa, int32_t pc, row_cover cover, uint16_t* row);

// Pixels [first, end) of a row set to v.
void fill_pixels_sse2(uint16_t* row, int32_t first, int32_t end, uint16_t v);

// Pixels [first, end) of a row from consecutive texels of a bitmap row,
// texel tx + i for pixel i: bytes (mode 4, palette indices) or direct
// colours (modes 3 and 5, bit 15 dropped).
void bitmap_run_sse2(const uint8_t* texels, bool indices, int32_t tx, int32_t first, int32_t end, uint16_t* row);
