// The host the benchmarks run the plug-in against: a callback that answers
// the window and interrupt queries and ignores notices, an interrupt function
// that does nothing, and optionally a 240 x 160 headless window surface.
#pragma once

#include <cstdint>

#include "../scenes/scene_kit.h"

namespace pixtrel_bench {

using scene_kit::scene_info;
using scene_kit::scenes;

enum class bench_window {
    none,    // the host names no window: the blit has nowhere to go
    surface  // a 240 x 160 pixtrel_surface that receives every presented frame
};

// gpu_init and gpu_reset with the settings the benchmarks use (frame limit
// off, every frame presented, no conversion); gpu_close at the end of scope.
// ok() is false when the plug-in did not start.
class plugin_session {
public:
    explicit plugin_session(bench_window window);
    ~plugin_session();
    plugin_session(const plugin_session&) = delete;
    plugin_session& operator=(const plugin_session&) = delete;

    bool ok() const { return started_; }
    uint8_t* memory() const;
    // gpu_reset, then the scene's builder.
    void load(const scene_info& scene);

private:
    bool started_ = false;
};

// One frame through the exports: 228 x (gpu_hblank, gpu_advance_line).
void run_frame();

// Frames blitted into the surface so far.
uint32_t surface_blits();

// Non-zero pixels in the plug-in's frame buffer (a check that a scene drew).
uint32_t lit_pixels();

} // namespace pixtrel_bench
