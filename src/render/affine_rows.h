// Where each pixel of a rotated or scaled bitmap row comes from.  The source
// of screen pixel (i, row) is column (XA >> 8) + i of linear row position
// L = (YA >> 8) + row * W, with XA starting at BG2's reference point X and
// YA at W times its reference point Y, stepped per pixel by PA and W * PC
// with 32-bit wrap-around; positions outside the W x H bitmap take the fill
// value.  Position L's row starts at (L / W) * W, and L / W is (L * m) >> 23
// with m = ceil(2^23 / W), exact for every L inside the bitmap: the row
// needs no table.  That is the scalar form; the SSE2 form
// (affine_rows_sse2.cpp) steps the positions 8 at a time and finds the row
// from half the position with a 16-bit multiply, proven exact there.
#pragma once

#include <cstdint>

struct affine_bitmap {
    uint32_t width;           // W
    uint32_t pixels;          // W * H
    uint32_t bytes_per_pixel; // 1 (mode 4) or 2 (mode 5)
};

constexpr uint32_t quotient_shift = 23;
constexpr uint32_t quotient_magic(uint32_t width) { return ((1u << quotient_shift) + width - 1) / width; }

// The offset into the frame of each pixel's source, or outside_bitmap.
// Every offset inside is below 0xFFFF (the bitmaps are at most 40,960
// bytes).
constexpr uint16_t outside_bitmap = 0xFFFF;
void affine_offsets(const affine_bitmap& bitmap, int32_t row, uint16_t* offsets);
// Its two forms, chosen from cpu_features.
void affine_offsets_scalar(const affine_bitmap& bitmap, int32_t row, uint16_t* offsets);
void affine_offsets_sse2(const affine_bitmap& bitmap, int32_t row, uint16_t* offsets);
