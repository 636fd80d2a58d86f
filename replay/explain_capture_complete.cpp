// pixtrel-replay-complete's keeping of the complete renderer's lines: in
// front of the fast renderer (through the complete timing's seam), each
// sprite line buffer's block is kept as it is filled, and each composed
// line's input, block and line buffer as it is composed.

#include "block_snapshots.h"
#include "explain_capture.h"
#include "explained_lines.h"
#include "plugin/state.h"
#include "replay.h"
#include "timing_complete/complete_renderer.h"

namespace {

bool armed = false;
uint32_t kept_frame = 0;
block_snapshots snapshots;
complete_explained_line lines[160];
bool captured[160];
const uint8_t* objects_blocks[160];
int32_t objects_filled_at[160];

// The buffer of line 0 is filled at the previous frame's last line; every
// other at the line before its own, or at its own when it was not filled
// ahead.
void keep_then_fill(const uint8_t* block, int32_t line, complete_obj_line* objects) {
    const uint32_t frame = replay_frame_now();
    const bool keep = armed && line >= 0 && line < 160 &&
                      ((frame == kept_frame && current_line <= line) || (line == 0 && frame + 1 == kept_frame));
    if (keep) {
        objects_blocks[line] = snapshots.keep(block);
        objects_filled_at[line] = current_line;
    }
    complete_fill_objects(block, line, objects);
}

void keep_then_compose(const complete_line_input& input, const complete_obj_line& objects, uint16_t* row) {
    if (armed && input.line >= 0 && input.line < 160 && replay_frame_now() == kept_frame) {
        complete_explained_line& l = lines[input.line];
        l.input = input;
        l.input.block = snapshots.keep(input.block);
        l.objects = objects;
        l.objects_block = objects_blocks[input.line];
        l.objects_filled_at = objects_filled_at[input.line];
        captured[input.line] = true;
    }
    complete_compose_line(input, objects, row);
}

} // namespace

void capture_arm(uint32_t frame) {
    armed = true;
    kept_frame = frame;
    snapshots.clear();
    for (int32_t k = 0; k < 160; ++k) {
        captured[k] = false;
        objects_blocks[k] = nullptr;
        objects_filled_at[k] = -1;
    }
    complete_objects_renderer = keep_then_fill;
    complete_line_renderer = keep_then_compose;
}

void capture_disarm() {
    armed = false;
    complete_objects_renderer = complete_fill_objects;
    complete_line_renderer = complete_compose_line;
}

bool capture_composed(int32_t y) { return captured[y]; }

story capture_pixel_story(int32_t x, int32_t y, uint16_t& colour) { return complete_pixel_story(lines[y], x, colour); }

story capture_line_story(int32_t y) { return complete_line_story(lines[y]); }

const uint8_t* capture_line_block(int32_t y) { return lines[y].input.block; }
