/*
 * Holds the state the line compositor's steps share; the lookup tables stay zero until
 * start_classic_renderer fills them, and layer_table names layer 0 five times until
 * reset_classic_renderer numbers it.
 */
#include "render/render_state.h"

std::array<int32_t, 240 * 160> row_base_240 = {};
std::array<int32_t, 160 * 128> row_base_160 = {};
std::array<int32_t, 32> target_layer_table = {};

std::array<layer_entry, 5> layer_table = {};
std::array<layer_entry, 5> layer_order = {};
int32_t layers_drawn = 0;
int32_t last_drawn_layer = 0;

uint32_t bg2_latched_x = 0;
uint32_t bg2_latched_y = 0;
int32_t bg2_ref_x = 0;
int32_t bg2_ref_y = 0;
int32_t bg2_pa = 0;
int32_t bg2_pb = 0;
int32_t bg2_pc = 0;
int32_t bg2_pd = 0;
int32_t bg_mosaic_h = 0;
int32_t bg_mosaic_v = 0;

alignas(16) std::array<uint16_t, 256> effect_palette = {};

void start_classic_renderer() {
    for (int32_t i = 0; i < static_cast<int32_t>(row_base_240.size()); ++i) row_base_240[i] = (i / 240) * 240;
    // Steps by 320 for every 160 entries: entry 500 holds 3 * 320 = 960.
    for (int32_t i = 0; i < static_cast<int32_t>(row_base_160.size()); ++i) row_base_160[i] = (i / 160) * 320;
    // Layer number of a BLDCNT target mask with one bit set; any other mask
    // (none, or several bits) stands for BG0.
    target_layer_table.fill(0);
    for (int32_t bit = 0; bit < 5; ++bit) target_layer_table[1u << bit] = bit;
}

void reset_classic_renderer() {
    // With equal layer and priority numbers, gpu_sort_layers gives 4, 3, 2, 1, 0.
    for (int32_t k = 0; k < 5; ++k) layer_table[k] = {k, k};
    layers_drawn = 0;
    // Not 0, which is BG0's number.
    last_drawn_layer = -1;
}
