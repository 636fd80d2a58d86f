// Colour special effects of the reference renderer's text backgrounds: the
// effect selection made before a background is drawn and the alpha-blend
// pass made after it.
#pragma once

#include <cstdint>

namespace reference {

struct effect_choice {
    const uint16_t* palette; // BG palette in gpu_memory, or effect_palette
    bool alpha;              // blend the drawn row with the row below
    int32_t eva;             // coefficients while alpha is set
    int32_t evb;
};

// Chooses the palette and the blending for background `layer` and records it
// as last_drawn_layer.  Rebuilds effect_palette under a brightness effect.
effect_choice gpu_select_effect(int32_t layer);

// Blends row current_line - 1 of aux_buffer (weighted by eva) with the same
// row of frame_buffer (weighted by evb) into frame_buffer.
void gpu_blend_row(int32_t eva, int32_t evb);

} // namespace reference
