// Which scene runs, for how long, and the interrupt handlers that drive it.
#pragma once

#include "display_memory.h"

namespace demo {

struct scene_runner {
    int index = 0;        // scene shown
    int t = 0;            // frames since it started
    int length = 0;       // frames per scene when advancing by itself
    bool auto_advance = true; // whether the next scene starts after `length` frames
    int requested = -1;   // scene to switch to at the next V-blank, -1 for none
    int count = 0;        // scenes in the rotation: the first `count` of the list
};

extern scene_runner runner;

// The scenes the rotation takes: the classic ones, or all of them.
void choose_scenes(bool all);

// Clears what the last scene left and starts scene `index` (of the rotation)
// at t = 0; the V-blank and (when the scene has the handlers) the H-blank and
// V-counter interrupts are enabled.
void start_scene(const memory_block& mem, int index);
// The V-blank handler: moves to the next scene when it is time (or asked), then
// lets the scene update itself for the next frame.
void scene_vblank(const memory_block& mem);
// The H-blank handler: the scene's raster effect for the line about to be drawn.
void scene_hblank(const memory_block& mem);
// The V-counter match handler: the scene's change at the line it set.
void scene_vcount(const memory_block& mem);
const char* current_scene_name();

} // namespace demo
