// pixtrel-replay-complete's renderer: the complete plug-in's fast renderer,
// compared in `compare` with the complete reference renderer through the
// complete timing's seam (timing_complete/complete_renderer.h): each sprite
// line buffer and each composed row is made by both, from the same inputs,
// and the first difference is kept.  The fast renderer's results go on into
// the plug-in, as without the comparison.
#include <cstdio>
#include <cstring>

#include "compare_seam.h"
#include "replay_target.h"
#include "timing_complete/complete_renderer.h"

void (*compared_line)(const complete_line_input&, const complete_obj_line&, uint16_t*) = complete_compose_line;

namespace {

struct difference {
    const char* what = nullptr; // null: none found
    int32_t line = -1;
    int32_t pixel = -1;
    uint32_t got = 0, want = 0;
};
difference found;

// The first of `count` entries that differ, or -1.
template <typename T>
int32_t first_difference(const T* got, const T* want, int32_t count) {
    for (int32_t k = 0; k < count; ++k)
        if (got[k] != want[k]) return k;
    return -1;
}

void note(const char* what, int32_t line, int32_t pixel, uint32_t got, uint32_t want) {
    if (found.what == nullptr && pixel >= 0) found = {what, line, pixel, got, want};
}

void objects_with_both(const uint8_t* block, int32_t line, complete_obj_line* objects) {
    complete_obj_line reference;
    complete_reference_objects(block, line, &reference);
    complete_fill_objects(block, line, objects);
    int32_t k = first_difference(objects->index, reference.index, 240);
    note("the sprite line's colour indices", line, k, k >= 0 ? objects->index[k] : 0, k >= 0 ? reference.index[k] : 0);
    k = first_difference(objects->attr, reference.attr, 240);
    note("the sprite line's attributes", line, k, k >= 0 ? objects->attr[k] : 0, k >= 0 ? reference.attr[k] : 0);
}

void line_with_both(const complete_line_input& input, const complete_obj_line& objects, uint16_t* row) {
    uint16_t reference[240];
    complete_reference_line(input, objects, reference);
    compared_line(input, objects, row);
    const int32_t k = first_difference(row, reference, 240);
    note("the composed row", input.line, k, k >= 0 ? row[k] : 0, k >= 0 ? reference[k] : 0);
}

} // namespace

trace_format::trace_renderer target_renderer() { return trace_format::renderer_complete; }

bool target_compare_lines(bool on) {
    found = {};
    complete_objects_renderer = on ? objects_with_both : complete_fill_objects;
    complete_line_renderer = on ? line_with_both : complete_compose_line;
    return true;
}

bool target_line_difference(std::string& what) {
    if (found.what == nullptr) return false;
    char text[200];
    std::snprintf(text, sizeof text,
                  "row %d: the complete renderer and its reference differ in %s (pixel %d: 0x%04X, reference 0x%04X)",
                  found.line, found.what, found.pixel, found.got, found.want);
    what = text;
    found = {};
    return true;
}
