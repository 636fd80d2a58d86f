// The native build's renderer pointers (timing_complete/complete_renderer.h),
// set to the fast renderer; tests and fuzz targets may point them elsewhere.
#include "timing_complete/complete_renderer.h"

#ifdef PIXTREL_RENDERER_SEAM
void (*complete_objects_renderer)(const uint8_t*, int32_t, complete_obj_line*) = complete_fill_objects;
void (*complete_line_renderer)(const complete_line_input&, const complete_obj_line&, uint16_t*) =
    complete_compose_line;
#endif
