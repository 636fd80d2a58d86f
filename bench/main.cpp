// The benchmark program: the memory references first, then the scenes, the
// presentation and the kernels, and a summary against the targets at the end.
#include <benchmark/benchmark.h>

#include "benchmarks.h"
#include "summary.h"

int main(int argc, char** argv) {
    pixtrel_bench::register_reference_benchmarks();
    pixtrel_bench::register_frame_benchmarks();
    pixtrel_bench::register_complete_benchmarks();
    pixtrel_bench::register_kernel_benchmarks();
    pixtrel_bench::register_replay_benchmarks();
    pixtrel_bench::register_view_benchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    pixtrel_bench::summary_reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
