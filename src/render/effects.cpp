// Colour special effects.
#include "render/effects.h"

#include "plugin/memory_map.h"
#include "plugin/state.h"

// Selects the plain BG palette without blending, recording the layer drawn; the row blend does
// nothing.
effect_choice gpu_select_effect(int32_t layer) {
    effect_choice choice{bg_palette(), false, 0, 0};
    last_drawn_layer = layer;
    return choice;
}

void gpu_blend_row(int32_t, int32_t) {}
