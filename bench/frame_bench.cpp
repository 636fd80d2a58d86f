// Whole frames of every scene through the exports, the compositor's 160 lines
// alone, the presentation alone, and skipped frames.
#include <benchmark/benchmark.h>

#include <string>

#include "bench_host.h"
#include "benchmarks.h"
#include "plugin/state.h"
#include "plugin_frames.h"
#include "present/present.h"
#include "render/render.h"
#include "render_reference/reference.h"
#include "ui/settings.h"

namespace pixtrel_bench {
namespace {

// The 160 visible lines through one renderer's line function alone.
template <void (*render_line)()>
void visible_lines() {
    for (int32_t row = 0; row < frame_height; ++row) {
        current_line = row + 1;
        render_line();
    }
    current_line = 0;
}

void render_lines(benchmark::State& state, const scene_info* scene) {
    scene_frames(state, scene, visible_lines<gpu_render_line>);
}

// The same lines through the reference renderer: today's straightforward
// renderer, measured in the same run.
void render_lines_reference(benchmark::State& state, const scene_info* scene) {
    scene_frames(state, scene, visible_lines<reference::gpu_render_line>);
}

// gpu_present_frame with the colour conversion on: every call presents.
void present_converted(benchmark::State& state, bench_window window) {
    plugin_session session(window);
    if (!start_scene(state, session, scenes[0])) return;
    gpu_settings.truncate_colors = 1;
    const uint32_t blits_before = surface_blits();
    for (auto _ : state) gpu_present_frame();
    if (window == bench_window::surface && surface_blits() - blits_before != state.iterations())
        state.SkipWithError("not every call presented a frame");
    count_frames(state, 1);
}

// Frameskip 5 as it runs: five skipped frames and one drawn and presented,
// the loaded scene on screen.
void frameskip_cycle(benchmark::State& state) {
    plugin_session session(bench_window::surface);
    if (!start_scene(state, session, scenes[0])) return;
    gpu_settings.frameskip = 5;
    for (auto _ : state) {
        for (int frame = 0; frame < 6; ++frame) run_frame();
    }
    count_frames(state, 6);
}

} // namespace

void register_frame_benchmarks() {
    for (const scene_info& scene : scenes) {
        benchmark::RegisterBenchmark((std::string("frame/") + scene.name).c_str(), frame_through_exports, &scene)
            ->Unit(benchmark::kMicrosecond);
    }
    for (const scene_info& scene : scenes) {
        benchmark::RegisterBenchmark((std::string("render/") + scene.name).c_str(), render_lines, &scene)
            ->Unit(benchmark::kMicrosecond);
    }
    for (const scene_info& scene : scenes) {
        benchmark::RegisterBenchmark((std::string("render_reference/") + scene.name).c_str(), render_lines_reference,
                                     &scene)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("present/convert_on", present_converted, bench_window::none)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("present/convert_on_surface", present_converted, bench_window::surface)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("frame/skipped_frameskip5", skipped_frame)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("frame/frameskip5_cycle_of_6", frameskip_cycle)->Unit(benchmark::kMicrosecond);
}

} // namespace pixtrel_bench
