// The complete renderer's scenes, in one place for its tests, its fuzz seeds
// and its benchmarks: memory blocks built in code that exercise every part
// of the display hardware the complete plug-in draws, the classic scenes of
// the scene kit, and the line inputs a static frame of a block gives.
#pragma once

#include <cstdint>

#include "render_complete/complete_line.h"

namespace complete_scenes {

constexpr uint32_t block_size = 0x40000;

struct scene {
    const char* name;
    void (*build)(uint8_t* block); // into a cleared block of block_size bytes
};

// The scene into `block`, cleared first.
void build_scene(const scene& s, uint8_t* block);

// The scenes the benchmark's targets are set on: windows over interleaved
// priorities with an affine background and semi-transparent sprites; mode 2
// with two affine backgrounds; 128 affine sprites.
extern const scene hardware_scenes[];
extern const uint32_t hardware_scene_count;

// Every feature at least once: the hardware scenes and more (mosaic on every
// kind of layer, the bitmap modes with sprites, 2D mapping, window wrap and
// the OBJ window, brightness in windows, forced blank, modes 6 and 7, text
// screen sizes and char bases past video RAM).
extern const scene feature_scenes[];
extern const uint32_t feature_scene_count;

// The scene kit's scenes (the ones pixtrel.dll's benchmarks draw), each on
// a block cleared as after gpu_reset.
extern const scene classic_scenes[];
extern const uint32_t classic_scene_count;

// A block of random registers, OAM, palettes and video RAM, drawn from
// `seed`: the registers kept to values that mean something more often than
// not.
void random_block(uint8_t* block, uint32_t seed);

// The input of line `line` of a frame of `block` that nothing changes while
// it is drawn: DISPCNT as it stands, every layer shown, the affine counters
// as the frame start loads and each line advances them (for a layer with
// vertical mosaic, those of the mosaic block's first line).
complete_line_input line_input(const uint8_t* block, int32_t line);

// The 160 lines of a static frame of `block` through one renderer's two
// functions, into frame (240 x 160): each line's sprites filled from the
// same block.
using fill_fn = void (*)(const uint8_t*, int32_t, complete_obj_line*);
using compose_fn = void (*)(const complete_line_input&, const complete_obj_line&, uint16_t*);
void draw_frame(const uint8_t* block, fill_fn fill, compose_fn compose, uint16_t* frame);

} // namespace complete_scenes
