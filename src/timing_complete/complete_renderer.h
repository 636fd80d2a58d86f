// What the complete timing calls to fill a sprite line buffer and to compose
// a line.  The DLL calls the fast renderer (src/render_complete) directly;
// the native build, which the tests and the fuzz targets use, reaches it
// through two pointers, so that they can put the reference renderer (or
// both) in its place.
#pragma once

#include <cstdint>

#include "render_complete/complete_line.h"

#ifdef PIXTREL_RENDERER_SEAM
extern void (*complete_objects_renderer)(const uint8_t* block, int32_t line, complete_obj_line* objects);
extern void (*complete_line_renderer)(const complete_line_input& input, const complete_obj_line& objects,
                                      uint16_t* row);
inline void fill_objects(const uint8_t* block, int32_t line, complete_obj_line* objects) {
    complete_objects_renderer(block, line, objects);
}
inline void compose_line(const complete_line_input& input, const complete_obj_line& objects, uint16_t* row) {
    complete_line_renderer(input, objects, row);
}
#else
inline void fill_objects(const uint8_t* block, int32_t line, complete_obj_line* objects) {
    complete_fill_objects(block, line, objects);
}
inline void compose_line(const complete_line_input& input, const complete_obj_line& objects, uint16_t* row) {
    complete_compose_line(input, objects, row);
}
#endif
