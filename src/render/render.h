// The scanline compositor the plug-in runs: each composes into row
// current_line - 1 of frame_buffer.  A line is resolved once: for every pixel
// the layer and palette index that end up visible are found first, then each
// visible pixel is looked up once.  src/render_reference holds the plain
// renderer that draws every layer in full; the two give identical rows.
#pragma once

#include <cstdint>

// Composes one visible line (called by gpu_hblank with current_line = row + 1).
void gpu_render_line();
// Copies the first n entries of layer_table into layer_order and sorts them
// (the tiled line's first step).
void gpu_sort_layers(int32_t n);

#ifdef PIXTREL_RENDERER_SEAM
// The steps of a line one at a time, for the tests that hold each against
// the reference renderer's (tests/support/renderers.h): in the native build
// only, never in the DLL, which composes whole lines.
//
// Draws tiled background `layer` (0-3) into the row over what it holds, as
// the line's walk draws it in its place.
void gpu_draw_text_bg(int32_t layer);
// Draws the row in the bitmap modes 3-7.
void gpu_draw_bitmap();
// Draws the sprites that cross the row.
void gpu_draw_objects();
#endif

// What gpu_hblank calls to compose a line.  The DLL calls the compositor
// directly; the native build, which the tests and the fuzz targets use,
// reaches it through gpu_line_renderer, so that they can put the reference
// renderer (or both) in its place.
#ifdef PIXTREL_RENDERER_SEAM
extern void (*gpu_line_renderer)();
inline void gpu_compose_line() { gpu_line_renderer(); }
#else
inline void gpu_compose_line() { gpu_render_line(); }
#endif
