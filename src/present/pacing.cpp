// Frame pacing on the performance counter.
#include "present/pacing.h"

#include "platform/platform.h"
#include "plugin/state.h"

bool pace_interval_passed(int64_t now, int64_t baseline, int64_t frequency) {
    if (frequency == 0) return true;
    int64_t elapsed = 0;
    int64_t scaled = 0;
    // A gap that overflows the product (more than 2^47 ticks, the limit
    // switched off for a very long time) needs no wait either.
    if (__builtin_sub_overflow(now, baseline, &elapsed)) return true;
    if (__builtin_mul_overflow(elapsed, int64_t{65536}, &scaled)) return true;
    if (frequency == -1 && scaled == INT64_MIN) return true; // the one quotient beyond 64 bits
    return scaled / frequency >= pace_interval_units;
}

void gpu_pace_frame() {
    int64_t now = pt_counter();
    while (!pace_interval_passed(now, pace_baseline, counter_frequency)) now = pt_counter();
    pace_baseline = now;
}
