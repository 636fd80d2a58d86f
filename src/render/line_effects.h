// The colour special effects of the text backgrounds, read once per line:
// which palette each background is looked up in and which one background,
// if any, is blended with the row below it.
#pragma once

#include <cstdint>

struct line_effects {
    uint32_t kind;  // BLDCNT bits 6-7
    uint32_t first_targets;
    int32_t first;  // layer numbers of the two target masks
    int32_t second;
    int32_t eva;
    int32_t evb;
};

struct layer_effect {
    uint16_t base; // sel_bg, or sel_effect under brightness
    bool alpha;
};

line_effects read_line_effects();
// The effect of background `layer` drawn after background `last` (-1: none).
layer_effect effect_of(const line_effects& effects, int32_t layer, int32_t last);
// The line's colour table (line_colour_table) for its effects: with the
// brightened BG palette when `brightness`.
const uint16_t* colour_table_for(const line_effects& effects, bool brightness);
// Blends the aux_buffer row (weighted by eva) with the frame_buffer row
// (weighted by evb) into the frame_buffer row.
void blend_rows(const uint16_t* top, uint16_t* below, int32_t eva, int32_t evb);
