// The reference renderer: the plain scanline renderer that draws every layer
// in full, back to front, exactly as the rules of the display read.  It is
// not part of the plug-in: the tests, the fuzz targets and the benchmarks
// compare the compositor the plug-in runs (src/render) with it.  It shares
// the plug-in's process-wide state and composes into the same rows.
#pragma once

#include <cstdint>

namespace reference {

// Composes one visible line (current_line = row + 1, as gpu_hblank leaves it).
void gpu_render_line();
// Copies the first n entries of layer_table into layer_order and sorts them.
void gpu_sort_layers(int32_t n);
// Draws tiled background `layer` (0-3) into the row.
void gpu_draw_text_bg(int32_t layer);
// Draws the row in the bitmap modes 3-7.
void gpu_draw_bitmap();
// Draws the sprites that cross the row.
void gpu_draw_objects();

} // namespace reference
