// Whole frames through the exports of whichever plug-in the program links:
// the pieces pixtrel_bench and the complete plug-in's bench program share.
#pragma once

#include <benchmark/benchmark.h>

#include "bench_host.h"

namespace pixtrel_bench {

// The "fps" counter: frames_per_iteration frames each iteration.
void count_frames(benchmark::State& state, double frames_per_iteration);

// Loads the scene and draws one frame of it; false (and the benchmark marked
// as failed) when the plug-in did not start or the frame stayed black.
bool start_scene(benchmark::State& state, plugin_session& session, const scene_info& scene);

// The scene started with no window, then `draw` timed once an iteration,
// after the scene's step for that frame.
void scene_frames(benchmark::State& state, const scene_info* scene, void (*draw)());

// 228 lines through gpu_hblank and gpu_advance_line, the frame end included.
void frame_through_exports(benchmark::State& state, const scene_info* scene);

// A frame that frameskip 5 leaves out, end to end: 456 calls.  The frame
// counter is put back before each frame, so every measured frame is skipped
// (in the complete plug-in the hardware's delays still run: the enable
// latch, the affine counters, line 227's sprite line).
void skipped_frame(benchmark::State& state);

} // namespace pixtrel_bench
