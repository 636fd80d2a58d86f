// The reference line compositor: the BG2 affine latch, the frame-skip gate,
// the mosaic sizes and the hand-over of the row to the background, bitmap
// and sprite renderers.
#include <cstdint>

#include "plugin/memory_map.h"
#include "plugin/state.h"
#include "present/present.h"
#include "render/line_latch.h"
#include "render/render_state.h"
#include "render_reference/reference.h"

namespace reference {

namespace {

constexpr int32_t sprite_layer = 4;
// Above every background priority (0-3), so the sprite entry sorts first and
// is never walked.
constexpr int32_t sprite_layer_priority = 10;

} // namespace

void gpu_render_line() {
    latch_bg2_affine();

    // Only the frame that will be presented is composed.
    if (!frame_is_composed()) return;

    latch_mosaic_sizes();

    const uint16_t dispcnt = io_read16(reg_dispcnt);
    const int32_t mode = dispcnt & dispcnt_mode_mask;
    if (mode >= 3) {
        gpu_draw_bitmap();
        gpu_draw_objects();
        return;
    }

    for (int32_t n = 0; n < 4; ++n) layer_table[n].priority = io_read16(bgcnt_offset(n)) & bgcnt_priority_mask;
    layer_table[sprite_layer].priority = sprite_layer_priority;
    gpu_sort_layers(5);

    // From the back to the front.  Position 0 holds the sprite entry; modes 1
    // and 2 also pass over the next one or two entries, whichever backgrounds
    // they are.
    last_drawn_layer = -1;
    for (int32_t position = mode + 1; position < 5; ++position) {
        const int32_t layer = layer_order[position].layer;
        if (dispcnt & (dispcnt_bg0_on << layer)) gpu_draw_text_bg(layer);
    }
    gpu_draw_objects();
    layers_drawn = 0;
}

} // namespace reference
