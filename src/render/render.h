// The scanline renderers: each composes into row current_line - 1 of
// frame_buffer.
#pragma once

#include <cstdint>

// Composes one visible line (called by gpu_hblank with current_line = row + 1).
void gpu_render_line();
// Copies the first n entries of layer_table into layer_order and sorts them.
void gpu_sort_layers(int32_t n);
// Draws tiled background `layer` (0-3) into the row.
void gpu_draw_text_bg(int32_t layer);
// Draws the row in the bitmap modes 3-7.
void gpu_draw_bitmap();
// Draws the sprites that cross the row.
void gpu_draw_objects();
