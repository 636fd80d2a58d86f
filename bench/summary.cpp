/*
 * Collects the time of every successful run as the benchmark library reports it, then prints
 * tables that set those times against references, scalar forms and fixed limits. ReportRuns files
 * each time in nanoseconds under its run name. Finalize, which the library calls after the last
 * run, looks the names up again through nanoseconds(). The target tables and the registered
 * benchmarks are tied only by these strings, so a renamed benchmark silently loses its row.
 * Verdicts are text: main returns 0 whether a target is met or missed.
 */
#include "summary.h"

#include <algorithm>
#include <iterator>
#include <cstdarg>
#include <cstdio>
#include <ostream>
#include <string>

namespace pixtrel_bench {
namespace {

// The library gives a run's time in the unit it was registered with, so everything is brought to
// nanoseconds before a microsecond scene is divided by a nanosecond row: 2.5 us becomes 2500.
double to_nanoseconds(double value, benchmark::TimeUnit unit) {
    switch (unit) {
    case benchmark::kNanosecond: return value;
    case benchmark::kMicrosecond: return value * 1e3;
    case benchmark::kMillisecond: return value * 1e6;
    case benchmark::kSecond: return value * 1e9;
    }
    // Reached only by a value outside the four units, which is then taken as nanoseconds.
    return value;
}

// A scene (time per frame) against `layers` times a memcpy reference.
struct reference_target {
    const char* benchmark;
    const char* reference;
    // Multiplies the reference time, so that a scene of four backgrounds is held against four
    // copies of a frame.
    double layers;
    double max_ratio; // 0: no target, only reported
};

constexpr const char* memcpy_frame = "reference/memcpy_layer_frame";
constexpr const char* floor_frame = "reference/lookup_floor";

// The layer counts here repeat the layer_frames column of the scenes by hand; a changed scene
// needs both edited.
constexpr reference_target reference_targets[] = {
    {"frame/loaded_tiled", memcpy_frame, 4, 0},
    {"frame/brightness_fade", memcpy_frame, 4, 0},
    {"frame/tiled_16", memcpy_frame, 4, 0},
    {"frame/mode3", memcpy_frame, 1, 2},
    {"frame/mode4_affine", memcpy_frame, 1, 0},
    {"frame/mode4_mosaic", memcpy_frame, 1, 0},
    {"frame/mode5_affine", memcpy_frame, 1, 0},
    {"render/loaded_tiled", memcpy_frame, 4, 0},
    {"render/brightness_fade", memcpy_frame, 4, 0},
    {"render/tiled_16", memcpy_frame, 4, 0},
    {"render/mode3", memcpy_frame, 1, 0},
    {"render/mode4_affine", memcpy_frame, 1, 0},
    {"render/mode4_mosaic", memcpy_frame, 1, 0},
    {"render/mode5_affine", memcpy_frame, 1, 0},
    {"present/convert_on", memcpy_frame, 1, 0},
    {"present/convert_on_surface", memcpy_frame, 1, 0},
    {"kernel/convert_frame/sse2", memcpy_frame, 1, 2},
    {"kernel/convert_frame/mmx", memcpy_frame, 1, 0},
    {"kernel/convert_frame/scalar", memcpy_frame, 1, 0},
    {"kernel/blend_row/sse2", "reference/memcpy_row", 1, 0},
    {"kernel/blend_row/mmx", "reference/memcpy_row", 1, 0},
    {"kernel/blend_row/scalar", "reference/memcpy_row", 1, 0},
};

// Every scene against the lookup floor measured in the same run.
constexpr reference_target floor_targets[] = {
    {"frame/loaded_tiled", floor_frame, 1, 8},
    {"frame/brightness_fade", floor_frame, 1, 3.5},
    {"frame/tiled_16", floor_frame, 1, 1.6},
    {"frame/mode3", floor_frame, 1, 0},
    {"frame/mode4_affine", floor_frame, 1, 3},
    {"frame/mode4_mosaic", floor_frame, 1, 0},
    {"frame/mode5_affine", floor_frame, 1, 0},
    {"render/loaded_tiled", floor_frame, 1, 0},
    {"render/brightness_fade", floor_frame, 1, 0},
    {"render/tiled_16", floor_frame, 1, 0},
    {"render/mode3", floor_frame, 1, 0},
    {"render/mode4_affine", floor_frame, 1, 0},
    {"render/mode4_mosaic", floor_frame, 1, 0},
    {"render/mode5_affine", floor_frame, 1, 0},
};

// The compositor's 160 lines against the reference renderer's, scene by
// scene: none may be slower.
constexpr const char* scene_names[] = {"loaded_tiled", "brightness_fade", "tiled_16",    "mode3",
                                       "mode4_affine", "mode4_mosaic",    "mode5_affine"};

// The complete renderer: on the classic scenes against pixtrel.dll's
// compositor, on the hardware scenes against the lookup floor; and its
// reference against it on every scene.
constexpr const char* complete_classic_scenes[] = {"loaded_tiled", "brightness_fade", "tiled_16",    "mode3",
                                                   "mode4_affine", "mode4_mosaic",    "mode5_affine"};
constexpr const char* complete_hardware_scenes[] = {"windows_affine_semi", "mode2_two_affine", "affine_sprites_128"};
constexpr double complete_classic_ratio = 1.3;
constexpr double complete_floor_ratio = 6;

// A vector kernel against its scalar form.
struct speedup_target {
    const char* fast;
    const char* scalar;
    // The scalar time divided by the fast one must reach at least this, so here larger is better,
    // unlike max_ratio.
    double min_speedup;
};

constexpr speedup_target speedup_targets[] = {
    {"kernel/blend_row/sse2", "kernel/blend_row/scalar", 4},
    {"kernel/blend_row/mmx", "kernel/blend_row/scalar", 2},
    {"kernel/palette_rebuild/sse2", "kernel/palette_rebuild/scalar", 4},
    {"kernel/palette_rebuild/mmx", "kernel/palette_rebuild/scalar", 2},
    {"kernel/convert_frame/sse2", "kernel/convert_frame/scalar", 4},
    {"kernel/convert_frame/mmx", "kernel/convert_frame/scalar", 2},
};

// An absolute limit on the time per iteration.
struct time_target {
    // The full run name, with the suffixes the library appends, such as /iterations:5/real_time.
    const char* benchmark;
    double max_nanoseconds;
};

constexpr time_target time_targets[] = {
    {"frame/skipped_frameskip5", 1000},
};

// Limits on the wall-clock time a user waits for (view_bench.cpp).
constexpr time_target wall_clock_targets[] = {
    {"explain/classic/iterations:5/real_time", 1e9},   {"explain/complete/iterations:5/real_time", 1e9},
    {"view_ready/classic/iterations:5/real_time", 2e9}, {"view_ready/complete/iterations:5/real_time", 2e9},
    {"view_pixel/classic/real_time", 50e6},             {"view_pixel/complete/real_time", 50e6},
    {"view_frame/classic/real_time", 100e6},            {"view_frame/complete/real_time", 100e6},
};

// Decides which clock ReportRuns stores. The match is exact: a changed iteration count changes the
// name, and the run would then be filed by CPU time and its row left out of the wall-clock table.
bool is_wall_clock(const std::string& name) {
    for (const time_target& t : wall_clock_targets)
        if (name == t.benchmark) return true;
    return false;
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

// printf into the reporter's stream.
void print(std::ostream& out, const char* format, ...) {
    // A longer line is cut at 255 characters; vsnprintf still terminates it. Strings must come as
    // char pointers, since a std::string cannot pass for %s through the variable arguments.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    out << text;
}

// Each benchmark of `targets` against its reference.
template <std::size_t n>
void print_against(std::ostream& out, const summary_reporter& times, const char* heading,
                   const reference_target (&targets)[n]) {
    print(out, "%-30s %12s %10s %12s %8s %8s  %s\n", "benchmark", "time/iter", "per s", heading, "ratio", "target", "");
    for (const reference_target& t : targets) {
        const double ns = times.nanoseconds(t.benchmark);
        const double ref = times.nanoseconds(t.reference);
        // A negative time means that the benchmark has no result, for example because a filter
        // left it out, so its row is dropped.
        if (ns < 0) continue;
        // Without a reference the time is still worth showing, and returning to the loop here also
        // keeps the division below away from zero and -1.
        if (ref <= 0) {
            print(out, "%-30s %9.2f us %10.0f %12s\n", t.benchmark, ns / 1e3, 1e9 / ns, "(not run)");
            continue;
        }
        // With 4 layers, a scene of 40 us against a memcpy of 5 us gives 40 / (5 x 4) = 2.00x.
        const double ratio = ns / (ref * t.layers);
        char target[16] = "";
        if (t.max_ratio > 0) std::snprintf(target, sizeof target, "<= %.3gx", t.max_ratio);
        print(out, "%-30s %9.2f us %10.0f %6.0fx%.2fus %7.2fx %8s  %s\n", t.benchmark, ns / 1e3, 1e9 / ns, t.layers,
              ref / 1e3, ratio, target, t.max_ratio > 0 ? verdict(ratio <= t.max_ratio) : "");
    }
}

} // namespace

void summary_reporter::ReportRuns(const std::vector<Run>& reports) {
    for (const Run& run : reports) {
        // A run stopped by SkipWithError has no usable time. Leaving it out makes its name look
        // like one that never ran.
        if (run.error_occurred) continue;
        const double ns = to_nanoseconds(
            is_wall_clock(run.run_name.str()) ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime(), run.time_unit);
        if (run.run_type == Run::RT_Iteration) {
            // One entry for each repetition: run_name carries no repetition number or aggregate
            // suffix, so they all meet under one key.
            times_[run.run_name.str()].push_back(ns);
        } else if (run.aggregate_name == "median" && run.aggregate_unit == benchmark::kTime) {
            // Kept apart from the single times because the library can be told to report
            // aggregates only; the median is then the only figure that arrives. The unit test
            // keeps out aggregates that are percentages.
            medians_[run.run_name.str()] = ns;
        }
    }
    // The base class prints the usual console table; without this call only the summary would
    // appear.
    benchmark::ConsoleReporter::ReportRuns(reports);
}

// The library's own median wins. Otherwise the median is taken from the stored repetitions, and -1
// says there are none, which callers must test before dividing.
double summary_reporter::nanoseconds(const std::string& name) const {
    const auto median = medians_.find(name);
    if (median != medians_.end()) return median->second;
    const auto found = times_.find(name);
    if (found == times_.end() || found->second.empty()) return -1;
    // Sorts a copy, as the method is const and the stored times keep their order of arrival.
    std::vector<double> sorted = found->second;
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    // Five times give sorted[2]; the four times 10, 12, 14 and 20 give (12 + 14) / 2 = 13.
    return n % 2 == 1 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
}

void summary_reporter::Finalize() {
    std::ostream& out = GetOutputStream();

    print(out, "\nSummary (CPU time per iteration; the median when repeated)\n\n");
    print_against(out, *this, "memcpy ref", reference_targets);
    print(out, "\n");
    print_against(out, *this, "floor ref", floor_targets);

    print(out, "\n%-30s %12s %12s %8s %8s\n", "compositor", "time/iter", "reference", "ratio", "target");
    for (const char* scene : scene_names) {
        const double fast = nanoseconds(std::string("render/") + scene);
        const double plain = nanoseconds(std::string("render_reference/") + scene);
        // Covers both the -1 of a missing run and a zero that could not be divided by.
        if (fast <= 0 || plain <= 0) continue;
        // The verdict compares the unrounded times, so 100.4 us against 100 us prints 1.00x and
        // still counts as MISSED.
        print(out, "%-30s %9.2f us %9.2f us %7.2fx %8s  %s\n", (std::string("render/") + scene).c_str(), fast / 1e3,
              plain / 1e3, fast / plain, "<= 1x", verdict(fast <= plain));
    }
    print(out, "\n%-30s %12s %12s %8s %8s\n", "complete renderer", "time/iter", "pixtrel.dll", "ratio", "target");
    for (const char* scene : complete_classic_scenes) {
        const double fast = nanoseconds(std::string("complete/") + scene);
        const double classic = nanoseconds(std::string("render/") + scene);
        if (fast <= 0 || classic <= 0) continue;
        // With a compositor time of 100 us anything up to 130 us is met. The limit is printed with
        // two significant digits, so 1.33 would show as 1.3.
        print(out, "%-30s %9.2f us %9.2f us %7.2fx %7s%.2gx  %s\n", (std::string("complete/") + scene).c_str(), fast / 1e3,
              classic / 1e3, fast / classic, "<= ", complete_classic_ratio, verdict(fast <= classic * complete_classic_ratio));
    }
    print(out, "\n%-30s %12s %12s %8s %8s\n", "complete renderer", "time/iter", "floor", "ratio", "target");
    for (const char* scene : complete_hardware_scenes) {
        const double fast = nanoseconds(std::string("complete/") + scene);
        const double floor = nanoseconds(floor_frame);
        if (fast <= 0 || floor <= 0) continue;
        print(out, "%-30s %9.2f us %9.2f us %7.2fx %7s%.2gx  %s\n", (std::string("complete/") + scene).c_str(), fast / 1e3,
              floor / 1e3, fast / floor, "<= ", complete_floor_ratio, verdict(fast <= floor * complete_floor_ratio));
    }
    print(out, "\n%-40s %12s %12s %8s\n", "complete reference", "time/iter", "fast", "ratio");
    for (const char* const* list : {complete_hardware_scenes, complete_classic_scenes}) {
        // In the braced list the arrays have decayed to pointers and lost their lengths, so the
        // length is found again by comparing addresses. A third list would wrongly get the classic
        // count unless it is added here.
        const std::size_t count = list == complete_hardware_scenes ? std::size(complete_hardware_scenes)
                                                                   : std::size(complete_classic_scenes);
        for (std::size_t k = 0; k < count; ++k) {
            const double plain = nanoseconds(std::string("complete_reference/") + list[k]);
            const double fast = nanoseconds(std::string("complete/") + list[k]);
            if (fast <= 0 || plain <= 0) continue;
            // The ratio is turned round, reference over fast: 300 us against 60 us prints 5.00x.
            // It is reported without a target.
            print(out, "%-40s %9.2f us %9.2f us %7.2fx\n", (std::string("complete_reference/") + list[k]).c_str(),
                  plain / 1e3, fast / 1e3, plain / fast);
        }
    }

    print(out, "\n%-30s %12s %12s %8s %8s\n", "vector kernel", "time/iter", "scalar", "speedup", "target");
    for (const speedup_target& t : speedup_targets) {
        const double fast = nanoseconds(t.fast);
        const double scalar = nanoseconds(t.scalar);
        if (fast <= 0 || scalar <= 0) continue;
        // A scalar time of 2 us and a vector time of 0.5 us give 4.00x, which just meets a minimum
        // of 4.
        const double speedup = scalar / fast;
        print(out, "%-30s %9.3f us %9.3f us %7.2fx %5s%.0fx  %s\n", t.fast, fast / 1e3, scalar / 1e3, speedup,
                     ">= ", t.min_speedup, verdict(speedup >= t.min_speedup));
    }

    print(out, "\n%-30s %12s %12s\n", "limit", "time/iter", "target");
    for (const time_target& t : time_targets) {
        const double ns = nanoseconds(t.benchmark);
        // Only a missing run is skipped: nothing is divided by the time here, so zero may pass.
        if (ns < 0) continue;
        print(out, "%-30s %9.3f us %6s%.3f us  %s\n", t.benchmark, ns / 1e3, "< ", t.max_nanoseconds / 1e3,
                     verdict(ns < t.max_nanoseconds));
    }

    print(out, "\n%-42s %12s %12s\n", "wall-clock limit", "time/iter", "target");
    for (const time_target& t : wall_clock_targets) {
        // These names were filed by real time in ReportRuns, so this table shows elapsed time
        // where the others show CPU time.
        const double ns = nanoseconds(t.benchmark);
        if (ns < 0) continue;
        print(out, "%-42s %9.3f ms %6s%.0f ms  %s\n", t.benchmark, ns / 1e6, "< ", t.max_nanoseconds / 1e6,
              verdict(ns < t.max_nanoseconds));
    }
    out.flush();
}

} // namespace pixtrel_bench
