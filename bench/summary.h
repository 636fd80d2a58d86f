// The closing summary of a benchmark run: each scene against the memory
// traffic it must produce, the vector kernels against their scalar forms,
// and every figure against its target.  All numbers come from the runs just
// measured; nothing is fixed in advance except the targets themselves.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace pixtrel_bench {

// Prints the usual console table while collecting each benchmark's CPU time
// per iteration; Finalize prints the summary.
class summary_reporter : public benchmark::ConsoleReporter {
public:
    using benchmark::ConsoleReporter::ConsoleReporter;
    void ReportRuns(const std::vector<Run>& reports) override;
    void Finalize() override;

    // Median CPU time per iteration in nanoseconds, or a negative value when
    // the benchmark did not run (filtered out, or skipped with an error).
    double nanoseconds(const std::string& name) const;

private:
    std::map<std::string, std::vector<double>> times_; // iteration runs
    std::map<std::string, double> medians_;           // median aggregates, when repeated
};

} // namespace pixtrel_bench
