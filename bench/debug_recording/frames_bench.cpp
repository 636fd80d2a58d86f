// pixtrel-debug's recorded frames through its exports, on the native debug
// library (and so in a program of its own): every scene of the kit drawn
// and recorded, and the loaded scene with the host writing between the
// calls in V-blank as an emulator's V-blank handler does (all 128 sprites
// moved, palette entries and 2 KiB of tiles, after line 200's
// gpu_advance_line).  The trace goes into a scratch folder, removed at the
// end.  To set beside pixtrel_bench's frame/ figures of the plug-in itself.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../plugin_frames.h"
#include "pixtrel/pixtrel.h"
#include "support/host_behaviours.h"

namespace pixtrel_bench {
namespace {

namespace hb = host_behaviours;

// PIXTREL_DEBUG_DIR names a fresh folder for as long as the program runs.
struct scratch_folder {
    std::string path;
    scratch_folder() {
        char pattern[] = "/tmp/pixtrel-debug-bench-XXXXXX";
        if (mkdtemp(pattern) != nullptr) path = pattern;
        setenv("PIXTREL_DEBUG_DIR", path.c_str(), 1);
        unsetenv("PIXTREL_TRACE");
    }
    ~scratch_folder() {
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};
scratch_folder folder;

void recorded_frame(benchmark::State& state, const scene_info* scene) { frame_through_exports(state, scene); }

struct export_calls {
    void hblank() { gpu_hblank(); }
    void advance() { gpu_advance_line(); }
};

void recorded_frame_with_vblank_writes(benchmark::State& state) {
    plugin_session session(bench_window::none);
    if (!start_scene(state, session, scenes[0])) return;
    uint8_t* memory = session.memory();
    constexpr hb::behaviour row = {"vblank_writes", hb::sprites_in_vblank, nullptr, 0, 0, 0, false};
    export_calls calls;
    uint32_t frame = 0;
    for (auto _ : state) hb::run_frame(row, memory, frame++, calls);
    count_frames(state, 1);
}

const int registered = [] {
    for (const scene_info& scene : scenes) {
        benchmark::RegisterBenchmark((std::string("recorded_frame/") + scene.name).c_str(), recorded_frame, &scene)
            ->Unit(benchmark::kMicrosecond);
    }
    benchmark::RegisterBenchmark("recorded_frame_vblank_writes/loaded_tiled", recorded_frame_with_vblank_writes)
        ->Unit(benchmark::kMicrosecond);
    return 0;
}();

} // namespace
} // namespace pixtrel_bench
