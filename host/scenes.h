// The built-in scenes.  Each one is a little "game": start() loads its
// graphics and registers into the display memory block, vblank() runs from the
// V-blank interrupt and moves things for the next frame, and hblank() (when
// present) runs from the H-blank interrupt of each visible line, just before
// the plug-in draws that line.
#pragma once

#include "display_memory.h"

namespace demo {

struct scene {
    const char* name;
    void (*start)(const memory_block& mem);
    void (*vblank)(const memory_block& mem, int t); // t: frames since the scene started
    void (*hblank)(const memory_block& mem, int line, int t);
};

// The scenes in the order they are shown.
int scene_count();
const scene& scene_at(int index);

// One per file.
extern const scene parallax_scene;
extern const scene sprites_scene;
extern const scene blend_scene;
extern const scene fade_scene;
extern const scene raster_scene;
extern const scene mode3_scene;
extern const scene mode4_scene;
extern const scene mode5_scene;

} // namespace demo
