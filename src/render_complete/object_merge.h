// One sprite's pixels of a line merged into the sprite line buffer, by the
// rules of complete_line.h.
#pragma once

#include <cstdint>

#include "render_complete/complete_line.h"

// Where a screen column lies for the sprite being merged.
constexpr uint8_t pixel_outside = 0;     // outside the sprite: the buffer stays
constexpr uint8_t pixel_transparent = 1; // inside, colour 0
constexpr uint8_t pixel_opaque = 2;

// A sprite's part of a line: for each screen column of [x0, x1) its state
// and palette index (the index only where opaque).
struct sprite_pixels {
    alignas(16) uint8_t index[240];
    alignas(16) uint8_t state[240];
};

// A normal or semi-transparent sprite: `bits` is its priority with obj_semi
// when it is semi-transparent.
inline void merge_sprite_pixels(const sprite_pixels& p, int32_t x0, int32_t x1, uint8_t bits,
                                complete_obj_line* objects) {
    const uint8_t priority = bits & obj_priority_mask;
    for (int32_t x = x0; x < x1; ++x) {
        const uint8_t a = objects->attr[x];
        if (p.state[x] == pixel_opaque) {
            if (!(a & obj_opaque) || (a & obj_priority_mask) > priority) {
                objects->index[x] = p.index[x];
                objects->attr[x] = static_cast<uint8_t>(bits | obj_opaque | (a & obj_window));
            }
        } else if (p.state[x] == pixel_transparent && priority < (a & obj_priority_mask)) {
            objects->attr[x] = static_cast<uint8_t>(bits | (a & (obj_opaque | obj_window)));
        }
    }
}

// An OBJ-window sprite: its opaque pixels mark the window.
inline void merge_window_pixels(const sprite_pixels& p, int32_t x0, int32_t x1, complete_obj_line* objects) {
    for (int32_t x = x0; x < x1; ++x)
        if (p.state[x] == pixel_opaque) objects->attr[x] |= obj_window;
}
