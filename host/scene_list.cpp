// The order of the scenes.
#include "scenes.h"

namespace demo {

namespace {

const scene* const scenes[] = {
    // The classic scenes.
    &parallax_scene, &sprites_scene, &blend_scene, &fade_scene, &raster_scene, &mode3_scene, &mode4_scene,
    &mode5_scene,
    // The complete ones.
    &spotlight_scene, &rotation_scene, &weave_scene, &objwindow_scene, &mosaic_scene, &split_scene};

constexpr int classic_scenes = 8;

} // namespace

int scene_count() { return static_cast<int>(sizeof scenes / sizeof scenes[0]); }
int classic_scene_count() { return classic_scenes; }
const scene& scene_at(int index) { return *scenes[index]; }

} // namespace demo
