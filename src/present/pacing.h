// Frame pacing: presented frames leave at least 1092/65536 s (16.663 ms)
// apart, so at most about 60 are shown per second.
#pragma once

#include <cstdint>

// The interval, in 1/65536 of a second.
constexpr int64_t pace_interval_units = 1092;

// Whether the counter reading `now` lies at least the interval after
// `baseline`, for a counter of `frequency` ticks per second: the time since
// the baseline, elapsed x 65536 / frequency (signed, truncated towards zero),
// compared with 1092.  A frequency of 0 (no high-resolution counter) and a
// time too long for the 64-bit arithmetic both count as passed: no wait.
bool pace_interval_passed(int64_t now, int64_t baseline, int64_t frequency);

// Busy-waits on the performance counter until the interval since
// pace_baseline has passed, then moves pace_baseline to the reading that
// passed.  No sleep and no yield: the precision is the counter's.
void gpu_pace_frame();
