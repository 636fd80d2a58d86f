// The line compositor: the BG2 affine latch, the frame-skip gate, the mosaic
// sizes and the hand-over of the row to the background, bitmap and sprite
// renderers.
#include <cstdint>

#include "plugin/memory_map.h"
#include "plugin/state.h"
#include "render/render.h"
#include "render/wrapping.h"
#include "ui/settings.h"

namespace {

constexpr uint32_t reference_mask = 0x0FFFFFFF;
constexpr int32_t sprite_layer = 4;
// Above every background priority (0-3), so the sprite entry sorts first and
// is never walked.
constexpr int32_t sprite_layer_priority = 10;

// The low 28 bits of a reference point register as a signed number.
int32_t sign_extend_28(uint32_t value) {
    return static_cast<int32_t>((value & reference_mask) << 4) >> 4;
}

int32_t read_affine_step(uint32_t offset) {
    return static_cast<int16_t>(io_read32(offset) & 0xFFFF);
}

// Keeps BG2's reference points and steps for this line.  A reference point
// register is compared with the value it held when the points were last
// loaded: while neither changes, the points advance by one line's steps.
void latch_bg2_affine() {
    const uint32_t x = io_read32(reg_bg2x) & reference_mask;
    const uint32_t y = io_read32(reg_bg2y) & reference_mask;
    if (current_line == 1 || x != bg2_latched_x || y != bg2_latched_y) {
        bg2_latched_x = x;
        bg2_latched_y = y;
        bg2_ref_x = sign_extend_28(x);
        bg2_ref_y = sign_extend_28(y);
    } else {
        // The steps latched on the previous line.
        bg2_ref_x = wrapping_add(bg2_ref_x, bg2_pb);
        bg2_ref_y = wrapping_add(bg2_ref_y, bg2_pd);
    }
    bg2_pa = read_affine_step(reg_bg2pa);
    bg2_pb = read_affine_step(reg_bg2pb);
    bg2_pc = read_affine_step(reg_bg2pc);
    bg2_pd = read_affine_step(reg_bg2pd);
}

void latch_mosaic_sizes() {
    bg_mosaic_h = 0;
    bg_mosaic_v = 0;
    if (io_read16(bgcnt_offset(2)) & bgcnt_mosaic) {
        const uint8_t mosaic = io_read8(reg_mosaic);
        bg_mosaic_h = mosaic & 0x0F;
        bg_mosaic_v = mosaic >> 4;
    }
}

} // namespace

void gpu_render_line() {
    latch_bg2_affine();

    // Only the frame that will be presented is composed.
    if (skip_counter != gpu_settings.frameskip) return;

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
