// The classic compositor's own state (and its reference renderer's, which
// draws with the same tables): the lookup tables filled when the plug-in
// starts, the layer order of the line, the BG2 latch and mosaic sizes of the
// line being composed, and the palette rebuilt for the brightness effects.
// Only pixtrel.dll holds it: the complete plug-in's renderer keeps its own
// (src/timing_complete).
#pragma once

#include <array>
#include <cstdint>

extern std::array<int32_t, 240 * 160> row_base_240;
extern std::array<int32_t, 160 * 128> row_base_160;
extern std::array<int32_t, 32> target_layer_table;

struct layer_entry {
    int32_t layer;
    int32_t priority;
};
extern std::array<layer_entry, 5> layer_table;
extern std::array<layer_entry, 5> layer_order;
extern int32_t layers_drawn;
extern int32_t last_drawn_layer;

// BG2 affine latch and mosaic sizes of the line being composed.
extern uint32_t bg2_latched_x;
extern uint32_t bg2_latched_y;
extern int32_t bg2_ref_x;
extern int32_t bg2_ref_y;
extern int32_t bg2_pa;
extern int32_t bg2_pb;
extern int32_t bg2_pc;
extern int32_t bg2_pd;
extern int32_t bg_mosaic_h;
extern int32_t bg_mosaic_v;

// Palette rebuilt for the brightness effects.
alignas(16) extern std::array<uint16_t, 256> effect_palette;

// At gpu_init: the lookup tables.
void start_classic_renderer();
// At gpu_reset: the layers in their own order, none drawn yet.
void reset_classic_renderer();
// At each frame end: no layer drawn in the frame to come.
inline void classic_frame_ended() { layers_drawn = 0; }
