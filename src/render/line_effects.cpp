// Colour special effects.  Brightness works on the palette: a background
// under a brightness effect is looked up in the brightened BG palette, all
// 256 entries converted when palette RAM or the effect changed.  Alpha blending works on whole rows:
// two backgrounds that follow each other in the drawing order, in either
// order, and the upper one, drawn into the aux_buffer row over what the frame
// row showed, is combined with the frame row (it always takes EVA).
#include "render/line_effects.h"

#include "plugin/memory_map.h"
#include "plugin/state.h"
#include "render/effect_kernels.h"
#include "render/line_rows.h"
#include "render/render_state.h"

line_effects read_line_effects() {
    const uint32_t bldcnt = io_read16(reg_bldcnt);
    const uint32_t bldalpha = io_read16(reg_bldalpha);
    return {(bldcnt >> bldcnt_effect_shift) & 3,
            bldcnt & bldcnt_first_targets,
            target_layer_table[bldcnt & 0x1F],
            target_layer_table[(bldcnt >> bldcnt_second_shift) & 0x1F],
            static_cast<int32_t>(bldalpha & coefficient_mask),
            static_cast<int32_t>((bldalpha >> 8) & coefficient_mask)};
}

layer_effect effect_of(const line_effects& effects, int32_t layer, int32_t last) {
    switch (effects.kind) {
    case effect_alpha:
        return {sel_bg, (layer == effects.first && last == effects.second) ||
                            (layer == effects.second && last == effects.first)};
    case effect_brighten:
        // Every background, whatever the target masks hold.
        return {sel_effect, false};
    case effect_darken:
        return {(effects.first_targets & (1u << layer)) ? sel_effect : sel_bg, false};
    default:
        return {sel_bg, false};
    }
}

const uint16_t* colour_table_for(const line_effects& effects, bool brightness) {
    const int32_t evy = static_cast<int32_t>(io_read16(reg_bldy) & coefficient_mask);
    return line_colour_table(brightness, evy, effects.kind == effect_brighten);
}

void blend_rows(const uint16_t* top, uint16_t* below, int32_t eva, int32_t evb) {
    if (cpu_features.sse2) {
        blend_row_sse2(top, below, row_pixels, eva, evb);
    } else if (cpu_features.mmx) {
        blend_row_mmx(top, below, row_pixels, eva, evb);
    } else {
        blend_row_scalar(top, below, row_pixels, eva, evb);
    }
}
