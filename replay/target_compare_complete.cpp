// pixtrel-replay-complete's renderer: the complete plug-in's fast renderer,
// compared in `compare` with the complete reference renderer through the
// complete timing's seam (timing_complete/complete_renderer.h): each sprite
// line buffer and each composed row is made by both, from the same inputs,
// and the first difference is kept (render_complete_reference/
// line_comparison.h).  The fast renderer's results go on into the plug-in,
// as without the comparison.
#include <cstdio>

#include "compare_seam.h"
#include "render_complete_reference/line_comparison.h"
#include "replay_target.h"
#include "timing_complete/complete_renderer.h"

void (*compared_line)(const complete_line_input&, const complete_obj_line&, uint16_t*) = complete_compose_line;

namespace {

// The first difference found (complete_diff::difference) and its line.
complete_diff::difference found;
int32_t found_line = -1;

void note(const complete_diff::difference& d, int32_t line) {
    if (found.what == nullptr && d.what != nullptr) {
        found = d;
        found_line = line;
    }
}

void objects_with_both(const uint8_t* block, int32_t line, complete_obj_line* objects) {
    complete_obj_line reference;
    complete_reference_objects(block, line, &reference);
    complete_fill_objects(block, line, objects);
    note(complete_diff::compare_objects(*objects, reference), line);
}

void line_with_both(const complete_line_input& input, const complete_obj_line& objects, uint16_t* row) {
    uint16_t reference[240];
    complete_reference_line(input, objects, reference);
    compared_line(input, objects, row);
    note(complete_diff::compare_rows(row, reference), input.line);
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
                  found_line, found.what, found.pixel, found.got, found.want);
    what = text;
    found = {};
    return true;
}
