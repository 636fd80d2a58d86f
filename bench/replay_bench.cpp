// Native replay of the golden traces: whole pieces through pixtrel-replay's
// engine (read, inflate, replay into the plug-in, read back and hash every
// presented picture), in replayed frames per second.
#include <benchmark/benchmark.h>

#include <string>

#include "benchmarks.h"
#include "replay.h"

namespace pixtrel_bench {
namespace {

void replay_piece(benchmark::State& state, const char* path) {
    replay_options options;
    uint64_t frames = 0;
    for (auto _ : state) {
        replay_summary summary;
        std::string message;
        if (replay_trace(path, options, summary, message) != replay_ok) {
            state.SkipWithError(("replay failed: " + message).c_str());
            return;
        }
        frames += summary.frames_replayed;
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

} // namespace

void register_replay_benchmarks() {
    benchmark::RegisterBenchmark("replay/golden_scenes", replay_piece, PIXTREL_GOLDEN_DIR "/scenes.pxtrace")
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("replay/golden_fade", replay_piece, PIXTREL_GOLDEN_DIR "/fade.pxtrace")
        ->Unit(benchmark::kMillisecond);
}

} // namespace pixtrel_bench
