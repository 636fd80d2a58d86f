/*
 * Runs the loops that time whole frames of the plug-in. Each loop opens a session, and start_scene
 * then draws one untimed frame and checks that it lit some pixels, so a plug-in that draws nothing
 * is reported as an error instead of as a fast result. Timing begins only after that check.
 */
#include "plugin_frames.h"

#include "plugin/state.h"
#include "ui/settings.h"

namespace pixtrel_bench {

void count_frames(benchmark::State& state, double frames_per_iteration) {
    state.counters["fps"] =
        benchmark::Counter(frames_per_iteration * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

bool start_scene(benchmark::State& state, plugin_session& session, const scene_info& scene) {
    if (!session.ok()) {
        state.SkipWithError("the plug-in did not start");
        return false;
    }
    session.load(scene);
    run_frame();
    if (lit_pixels() == 0) {
        state.SkipWithError("the scene drew nothing");
        return false;
    }
    return true;
}

void scene_frames(benchmark::State& state, const scene_info* scene, void (*draw)()) {
    plugin_session session(bench_window::none);
    if (!start_scene(state, session, *scene)) return;
    uint8_t* memory = session.memory();
    uint32_t frame = 0;
    for (auto _ : state) {
        // The step is timed together with the draw. Its frame number is 0 in the first timed
        // iteration, whatever start_scene drew before.
        if (scene->step != nullptr) scene->step(memory, frame++);
        draw();
    }
    count_frames(state, 1);
}

void frame_through_exports(benchmark::State& state, const scene_info* scene) { scene_frames(state, scene, run_frame); }

void skipped_frame(benchmark::State& state) {
    plugin_session session(bench_window::surface);
    if (!start_scene(state, session, scenes[0])) return;
    gpu_settings.frameskip = 5;
    // Taken after start_scene, whose own frame may have been presented, so the check below covers
    // the timed frames alone.
    const uint32_t blits_before = surface_blits();
    for (auto _ : state) {
        skip_counter = 0;
        run_frame();
    }
    if (surface_blits() != blits_before) state.SkipWithError("a skipped frame was presented");
    count_frames(state, 1);
}

} // namespace pixtrel_bench
