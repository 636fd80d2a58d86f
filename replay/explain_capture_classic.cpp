// pixtrel-replay's keeping of the classic renderer's lines: in front of the
// compositor (through gpu_line_renderer), the state the line starts from is
// kept, the compositor composes the line, and the BG2 latch and mosaic sizes
// it took are kept beside it.
#include <cstring>

#include "block_snapshots.h"
#include "explain_capture.h"
#include "explained_lines.h"
#include "plugin/state.h"
#include "present/present.h"
#include "render/render.h"
#include "render/render_state.h"
#include "replay.h"
#include "ui/settings.h"

namespace {

bool armed = false;
uint32_t kept_frame = 0;
block_snapshots snapshots;
classic_explained_line lines[160];
bool captured[160];

void keep_then_compose() {
    const int32_t row = current_line - 1;
    const bool keep = armed && row >= 0 && row < 160 && replay_frame_now() == kept_frame;
    if (keep) {
        classic_explained_line& l = lines[row];
        l.block = snapshots.keep(gpu_memory);
        l.row = row;
        l.composed = frame_is_composed();
        std::memcpy(l.frame_row, frame_buffer + 240 * row, sizeof l.frame_row);
        std::memcpy(l.aux_row, aux_buffer + 240 * row, sizeof l.aux_row);
        l.layers_drawn = layers_drawn;
        l.obj_enabled = gpu_settings.obj_enabled != 0;
    }
    gpu_render_line();
    if (keep) {
        classic_explained_line& l = lines[row];
        l.bg2_ref_x = bg2_ref_x, l.bg2_ref_y = bg2_ref_y;
        l.bg2_pa = bg2_pa, l.bg2_pb = bg2_pb, l.bg2_pc = bg2_pc, l.bg2_pd = bg2_pd;
        l.mosaic_h = bg_mosaic_h, l.mosaic_v = bg_mosaic_v;
        captured[row] = true;
    }
}

} // namespace

void capture_arm(uint32_t frame) {
    armed = true;
    kept_frame = frame;
    snapshots.clear();
    for (bool& c : captured) c = false;
    gpu_line_renderer = keep_then_compose;
}

void capture_disarm() {
    armed = false;
    gpu_line_renderer = gpu_render_line;
}

bool capture_composed(int32_t y) { return captured[y]; }

story capture_pixel_story(int32_t x, int32_t y, uint16_t& colour) { return classic_pixel_story(lines[y], x, colour); }

story capture_line_story(int32_t y) { return classic_line_story(lines[y]); }

const uint8_t* capture_line_block(int32_t y) { return lines[y].block; }
