// Native replay of the golden traces: whole pieces through pixtrel-replay's
// engine (read, inflate, replay into the plug-in, read back and hash every
// presented picture), in replayed frames per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "benchmarks.h"
#include "replay.h"

namespace pixtrel_bench {
namespace {

void replay_piece(benchmark::State& state, const std::string& path) {
    replay_options options;
    uint64_t frames = 0;
    for (auto _ : state) {
        replay_summary summary;
        std::string message;
        if (replay_trace(path.c_str(), options, summary, message) != replay_ok) {
            state.SkipWithError(("replay failed: " + message).c_str());
            return;
        }
        frames += summary.frames_replayed;
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}

} // namespace

void register_replay_benchmarks() {
    // Every golden trace, by its name, in name order.
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(PIXTREL_GOLDEN_DIR, error)) {
        if (entry.path().extension() == ".pxtrace") names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        benchmark::RegisterBenchmark(("replay/golden_" + name).c_str(), replay_piece,
                                     std::string(PIXTREL_GOLDEN_DIR "/") + name + ".pxtrace")
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace pixtrel_bench
