// The built-in scenes.  Each one is a little "game": start() loads its
// graphics and registers into the display memory block, vblank() runs from the
// V-blank interrupt and moves things for the next frame, and hblank() (when
// present) runs from the H-blank interrupt of each visible line, just before
// the plug-in draws that line.  vcount() (when present) is the V-counter
// match handler: it runs when the line counter reaches the line the scene
// keeps in DISPSTAT's high byte, before that line is drawn.
//
// The first scenes are the classic ones, drawn by pixtrel.dll; the complete
// ones after them show what only a plug-in that draws the whole display
// hardware (pixtrel-complete.dll) draws: windows, affine backgrounds,
// sprites between backgrounds, the OBJ window, mosaic, the V-counter match.
#pragma once

#include "display_memory.h"

namespace demo {

struct scene {
    const char* name;
    void (*start)(const memory_block& mem);
    void (*vblank)(const memory_block& mem, int t); // t: frames since the scene started
    void (*hblank)(const memory_block& mem, int line, int t);
    void (*vcount)(const memory_block& mem, int line, int t);
    bool complete; // shows what only the complete plug-in draws
};

// The scenes in the order they are shown: the classic ones, then the
// complete ones.
int scene_count();
int classic_scene_count();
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
extern const scene spotlight_scene;
extern const scene rotation_scene;
extern const scene weave_scene;
extern const scene objwindow_scene;
extern const scene mosaic_scene;
extern const scene split_scene;

} // namespace demo
