// The stages of the complete reference renderer, each a plain function of
// one pixel: the window area, each background's pixel, and the composition
// of the top two layers (line.cpp).
#pragma once

#include <cstdint>

#include "render_complete/complete_line.h"

namespace complete_reference {

// One background's pixel: its colour where opaque.
struct bg_pixel {
    bool opaque;
    uint16_t colour;
};

// The mosaic block sizes of MOSAIC (1-16 each).
struct mosaic_sizes {
    int32_t width;
    int32_t height;
};
mosaic_sizes bg_mosaic(const uint8_t* block);
mosaic_sizes sprite_mosaic(const uint8_t* block);

// The cycles a line has for its sprites (DISPCNT bit 5, the H-blank left
// free, gives fewer), and what OAM entry k takes of them on `line`: 0
// unless its box covers the line and reaches a column of the screen.
int32_t sprite_budget(uint16_t dispcnt);
int32_t sprite_cycles(const uint8_t* block, uint32_t k, int32_t line);

// Which backgrounds a mode has, and how each is drawn.
enum class bg_kind { none, text, affine, bitmap };
bg_kind bg_kind_of(int32_t mode, int32_t bg);

// Text background `bg` (0-3) at screen pixel (x, line).
bg_pixel text_bg_pixel(const complete_line_input& input, int32_t bg, int32_t x);
// Affine background `bg` (2 or 3) at screen column x of the line.
bg_pixel affine_bg_pixel(const complete_line_input& input, int32_t bg, int32_t x);
// The bitmap of mode 3, 4 or 5 (BG2) at screen column x of the line.
bg_pixel bitmap_bg_pixel(const complete_line_input& input, int32_t x);

// The window area a pixel lies in, and what that area lets through.
struct window_area {
    uint8_t layers;  // bit n: BGn, bit 4: OBJ
    bool effects;    // colour effects on
};
// Whether p lies within one edge pair of a window register (first edge in
// bits 8-15, second, exclusive, in bits 0-7) on a screen `limit` long.
bool window_within(uint16_t edges, int32_t p, int32_t limit);
// `in_obj_window`: the sprite line buffer's obj_window bit at x.
window_area window_at(const complete_line_input& input, int32_t x, bool in_obj_window);

} // namespace complete_reference
