// The complete renderer: the 160 lines of a static frame of each hardware
// scene and each classic scene through the fast renderer (each line's sprite
// buffer filled, then the line composed), and the same through the complete
// reference.  The blocks stand alone: no plug-in session is needed.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "benchmarks.h"
#include "complete_scenes.h"
#include "plugin/state.h"

namespace pixtrel_bench {
namespace {

struct complete_case {
    const complete_scenes::scene* scene;
    bool reference;
};

void complete_frame(benchmark::State& state, complete_case c) {
    std::vector<uint8_t> block(complete_scenes::block_size);
    complete_scenes::build_scene(*c.scene, block.data());
    alignas(16) static uint16_t frame[240 * 160];
    const complete_scenes::fill_fn fill = c.reference ? complete_reference_objects : complete_fill_objects;
    const complete_scenes::compose_fn compose = c.reference ? complete_reference_line : complete_compose_line;
    // The SSE2 path, as the plug-in takes it on every processor this build
    // runs on.
    const cpu_feature_flags saved = cpu_features;
    cpu_features = {1, 1};
    for (auto _ : state) {
        complete_scenes::draw_frame(block.data(), fill, compose, frame);
        benchmark::ClobberMemory();
    }
    cpu_features = saved;
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void register_scenes(const complete_scenes::scene* scenes, uint32_t count) {
    for (uint32_t k = 0; k < count; ++k) {
        benchmark::RegisterBenchmark((std::string("complete/") + scenes[k].name).c_str(), complete_frame,
                                     complete_case{&scenes[k], false})
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("complete_reference/") + scenes[k].name).c_str(), complete_frame,
                                     complete_case{&scenes[k], true})
            ->Unit(benchmark::kMicrosecond);
    }
}

} // namespace

void register_complete_benchmarks() {
    register_scenes(complete_scenes::hardware_scenes, complete_scenes::hardware_scene_count);
    register_scenes(complete_scenes::classic_scenes, complete_scenes::classic_scene_count);
}

} // namespace pixtrel_bench
