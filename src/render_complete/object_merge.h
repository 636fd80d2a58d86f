// One sprite's pixels of a line merged into the sprite line buffer, by the
// rules of complete_line.h, and an affine sprite's texels found for it: the
// scalar forms and the SSE2 forms (16 pixels a step for the merge, 8 for
// the texels), with identical results.
#pragma once

#include <cstdint>
#include <cstring>

#include "render_complete/complete_line.h"

// A sprite's part of a line.  For each screen column: `colour` is the
// pixel's number in its tile (0: transparent), which with `bank` (bank * 16
// for 16 colours, else 0) is its palette index; where a row of inside flags
// is used (mosaic), `inside` is 1 where the column lies inside the sprite
// (its rectangle; an affine sprite's texture) and takes a pixel from it, 0
// where the buffer stays, and 0 outside the span being merged, so that the
// merge may run over whole steps of 16.
// `colour` runs 16 columns past the screen for affine_run_sse2's last step.
// A plain sprite without mosaic leaves its colours in `texels`, its own
// column c (counted from its left edge) at texels[texels_pad + c], and the
// merge reads them there.
constexpr int32_t texels_pad = 16;
struct sprite_pixels {
    alignas(16) uint8_t colour[240 + 16];
    alignas(16) uint8_t inside[240];
    // 64 columns at most, with a step of 16 (less one) of room either side
    // for the SSE2 merge's first and last steps.
    alignas(16) uint8_t texels[texels_pad + 64 + texels_pad];
};

// What is merged: the span [x0, x1); where column x's colour number lies,
// colours[x - first_column] (`colour` with first_column 0, or `texels` with
// first_column the sprite's left edge less texels_pad); `inside` the
// sprite_pixels' row of inside flags, or null where every column of the span
// takes a pixel; the sprite's bank, and for a normal or semi-transparent
// sprite its priority with obj_semi when semi-transparent.
struct sprite_merge {
    int32_t x0, x1;
    const uint8_t* colours;
    int32_t first_column;
    const uint8_t* inside;
    uint8_t bank;
    uint8_t bits;
};

void merge_sprite_pixels_scalar(const sprite_merge& m, complete_obj_line* objects);
void merge_sprite_pixels_sse2(const sprite_merge& m, complete_obj_line* objects);
// An OBJ-window sprite: its opaque pixels mark the window.
void merge_window_pixels_scalar(const sprite_merge& m, complete_obj_line* objects);
void merge_window_pixels_sse2(const sprite_merge& m, complete_obj_line* objects);
// The line buffer as each line starts: every pixel attr = 3, index = 0
// (SSE2 stores: the buffer is 16-byte aligned).
void clear_line_sse2(complete_obj_line* objects);

// True when the 8 buffer pixels from attr all hold a colour of priority
// `priority` or a smaller number (nearer the front): a normal or
// semi-transparent sprite of that priority changes none of them, opaque or
// transparent, whatever colours it has there.
inline bool all_in_front(const uint8_t* attr, uint32_t priority) {
    uint64_t a;
    std::memcpy(&a, attr, 8);
    constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull;
    const uint64_t t = a & (7 * ones); // opaque and priority
    // Each byte: t >= obj_opaque and t <= obj_opaque + priority, without
    // borrows between bytes (every t is 7 at most).
    const uint64_t at_least = (t | highs) - obj_opaque * ones;
    const uint64_t at_most = (((obj_opaque + priority) * ones) | highs) - t;
    return (at_least & at_most & highs) == highs;
}

// An affine sprite's run of screen columns [x0, x1), every one inside its
// texture: at column x0 the transform's sums are u and v (8 fraction bits;
// the texel is (u >> 8, v >> 8)), stepping by pa and pc a column.  The
// texel's byte is (base + (ty >> 3 << row_shift) + (ty & 7) * 4 (256
// colours: 8) + its column's offset in a tile row) modulo the 32 KiB of
// sprite tiles, the column's offset being (tx >> 3) * 32 + (tx & 7) / 2
// (256 colours: (tx >> 3) * 64 + (tx & 7)).  With `in_front` (the buffer's
// attributes) the columns go 8 at a time from x0, and a block of 8 that is
// all_in_front of `priority` is passed over, its colours left as they were.
struct affine_run {
    const uint8_t* tiles;
    uint32_t base, row_shift;
    bool colours256;
    int32_t u, v, pa, pc;
    int32_t x0, x1;
    const uint8_t* in_front;
    uint32_t priority;
};
// The run's colour numbers into colour[x0, x1); the SSE2 form writes
// colour[x1, x1 + 8) too (colours outside the run), so `colour` must have
// room to x1 + 8.
void affine_run_scalar(const affine_run& r, uint8_t* colour);
void affine_run_sse2(const affine_run& r, uint8_t* colour);
