// Colour special effects of the text backgrounds.
//
// Brightness works on the palette: before a background is drawn under a
// brightness effect, all 256 BG palette entries are converted into
// effect_palette and the drawing reads from there.  Alpha blending works on
// whole rows: the background has been drawn into the aux_buffer row (over what
// the frame row showed) and the blend pass combines that row with the
// frame_buffer row into the frame row.
#include "render_reference/effects.h"

#include "plugin/memory_map.h"
#include "plugin/state.h"
#include "render/effect_kernels.h"
#include "render/render_state.h"

namespace reference {

namespace {

void rebuild_effect_palette(brightness_direction direction) {
    const int32_t evy = static_cast<int32_t>(io_read16(reg_bldy) & coefficient_mask);
    if (cpu_features.sse2) {
        brighten_palette_sse2(bg_palette(), effect_palette.data(), 256, evy, direction);
    } else if (cpu_features.mmx) {
        brighten_palette_mmx(bg_palette(), effect_palette.data(), 256, evy, direction);
    } else {
        brighten_palette_scalar(bg_palette(), effect_palette.data(), 256, evy, direction);
    }
}

} // namespace

effect_choice gpu_select_effect(int32_t layer) {
    effect_choice choice{bg_palette(), false, 0, 0};
    const uint32_t bldcnt = io_read16(reg_bldcnt);

    switch ((bldcnt >> bldcnt_effect_shift) & 3) {
    case effect_alpha: {
        // Two backgrounds that follow each other in the drawing order, in
        // either order; the upper one always takes EVA.
        const int32_t first = target_layer_table[bldcnt & 0x1F];
        const int32_t second = target_layer_table[(bldcnt >> bldcnt_second_shift) & 0x1F];
        if ((layer == first && last_drawn_layer == second) || (layer == second && last_drawn_layer == first)) {
            const uint32_t bldalpha = io_read16(reg_bldalpha);
            choice.alpha = true;
            choice.eva = static_cast<int32_t>(bldalpha & coefficient_mask);
            choice.evb = static_cast<int32_t>((bldalpha >> 8) & coefficient_mask);
        }
        break;
    }
    case effect_brighten:
        // Every background, whatever the target masks hold.
        rebuild_effect_palette(brightness_direction::increase);
        choice.palette = effect_palette.data();
        break;
    case effect_darken:
        if ((bldcnt & bldcnt_first_targets) & (1u << layer)) {
            rebuild_effect_palette(brightness_direction::decrease);
            choice.palette = effect_palette.data();
        }
        break;
    default:
        break;
    }

    last_drawn_layer = layer;
    return choice;
}

void gpu_blend_row(int32_t eva, int32_t evb) {
    const int32_t offset = (current_line - 1) * screen_width;
    const uint16_t* top = aux_buffer + offset;
    uint16_t* below = frame_buffer + offset;
    eva &= static_cast<int32_t>(coefficient_mask);
    evb &= static_cast<int32_t>(coefficient_mask);
    if (cpu_features.sse2) {
        blend_row_sse2(top, below, screen_width, eva, evb);
    } else if (cpu_features.mmx) {
        blend_row_mmx(top, below, screen_width, eva, evb);
    } else {
        blend_row_scalar(top, below, screen_width, eva, evb);
    }
}

} // namespace reference
