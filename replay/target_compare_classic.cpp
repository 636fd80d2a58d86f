// pixtrel-replay's renderer: the classic plug-in's compositor, compared in
// `compare` with the reference renderer line by line
// (render_reference/line_comparison.h).
#include <cstdio>

#include "render/render.h"
#include "render_reference/line_comparison.h"
#include "compare_seam.h"
#include "replay_target.h"

// Chooses whether lines are drawn by the compositor alone or compared with the reference, and
// turns a recorded difference into text. target_compare_lines clears the record and sets
// gpu_line_renderer; lines drawn after that may fill the record, which target_line_difference
// reads.
void (*compared_compositor)() = gpu_render_line;

namespace {

void compose_with_both() { pixtrel_diff::compose_with_both(compared_compositor); }

} // namespace

trace_format::trace_renderer target_renderer() { return trace_format::renderer_classic; }

bool target_compare_lines(bool on) {
    pixtrel_diff::found = {nullptr, -1, 0, 0};
    pixtrel_diff::found_row = -1;
    gpu_line_renderer = on ? compose_with_both : gpu_render_line;
    return true;
}

bool target_line_difference(std::string& what) {
    if (pixtrel_diff::found.what == nullptr) return false;
    char text[160];
    std::snprintf(text, sizeof text, "row %d: compositor and reference differ in %s (pixel %d: 0x%04X, reference 0x%04X)",
                  pixtrel_diff::found_row, pixtrel_diff::found.what, pixtrel_diff::found.pixel, pixtrel_diff::found.got,
                  pixtrel_diff::found.want);
    what = text;
    // Clearing the record makes each difference reported once; the next call returns false until
    // another is found.
    pixtrel_diff::found = {nullptr, -1, 0, 0};
    return true;
}
