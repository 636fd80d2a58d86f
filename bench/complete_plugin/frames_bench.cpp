// pixtrel-complete's whole frames through its exports, on its own core (and
// so in a program of its own): every scene of the kit drawn and presented,
// and the frame that frameskip leaves out, to set beside pixtrel_bench's
// frame/ and skipped_frame figures of the classic plug-in.
#include <benchmark/benchmark.h>

#include <string>

#include "../plugin_frames.h"

namespace pixtrel_bench {
namespace {

const int registered = [] {
    for (const scene_info& scene : scenes) {
        benchmark::RegisterBenchmark((std::string("complete_frame/") + scene.name).c_str(), frame_through_exports,
                                     &scene)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("complete_skipped_frame", skipped_frame)->Unit(benchmark::kMicrosecond);
    return 0;
}();

} // namespace
} // namespace pixtrel_bench
