// One sprite's pixels of a line merged into the sprite line buffer, by the
// rules of complete_line.h: the scalar form and the SSE2 form (16 pixels a
// step), with identical results.
#pragma once

#include <cstdint>

#include "render_complete/complete_line.h"

// A sprite's part of a line.  For each screen column: `inside` is 1 where
// the column lies inside the sprite (its rectangle; an affine sprite's
// texture) and takes a pixel from it, 0 where the buffer stays; `colour` is
// the pixel's number in its tile (0: transparent), which with `bank` (bank *
// 16 for 16 colours, else 0) is its palette index.  Outside the span being
// merged `inside` is 0, so that the merge may run over whole steps of 16.
struct sprite_pixels {
    alignas(16) uint8_t colour[240];
    alignas(16) uint8_t inside[240];
};

// What is merged: the span [x0, x1), the sprite's bank, and for a normal or
// semi-transparent sprite its priority with obj_semi when semi-transparent.
struct sprite_merge {
    int32_t x0, x1;
    uint8_t bank;
    uint8_t bits;
};

void merge_sprite_pixels_scalar(const sprite_pixels& p, const sprite_merge& m, complete_obj_line* objects);
void merge_sprite_pixels_sse2(const sprite_pixels& p, const sprite_merge& m, complete_obj_line* objects);
// An OBJ-window sprite: its opaque pixels mark the window.
void merge_window_pixels_scalar(const sprite_pixels& p, const sprite_merge& m, complete_obj_line* objects);
void merge_window_pixels_sse2(const sprite_pixels& p, const sprite_merge& m, complete_obj_line* objects);
// The line buffer as each line starts: every pixel attr = 3, index = 0
// (SSE2 stores: the buffer is 16-byte aligned).
void clear_line_sse2(complete_obj_line* objects);
