// Frame pacing: the interval arithmetic, and the busy wait on a scripted
// performance counter as the presentation runs it.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "plugin/state.h"
#include "present/pacing.h"
#include "present/present.h"
#include "support/fixture.h"
#include "ui/settings.h"

namespace {

constexpr int64_t max64 = std::numeric_limits<int64_t>::max();
constexpr int64_t min64 = std::numeric_limits<int64_t>::min();
constexpr int64_t longest = max64 / 65536; // 2^47 - 1 ticks: the last gap whose product fits

struct interval_case {
    int64_t now, baseline, frequency;
    bool passed;
};

TEST(pace_interval, arithmetic) {
    const interval_case cases[] = {
        // 1092/65536 s at 65536 ticks a second is 1092 ticks.
        {1091, 0, 65536, false},
        {1092, 0, 65536, true},
        {5000 + 1092, 5000, 65536, true},
        {5000 + 1091, 5000, 65536, false},
        // At 1 GHz: 16,662,597.66 ns, so 16,662,598 ticks are the first to pass.
        {16662597, 0, 1000000000, false},
        {16662598, 0, 1000000000, true},
        // Truncation towards zero: 3 ticks of a 180-tick clock are 1092.27 units.
        {3, 0, 180, true},
        {2, 0, 180, false},
        // A reading before the baseline gives negative units: still waiting.
        {-10, 0, 65536, false},
        {100, 200, 65536, false},
        // No high-resolution counter: never a wait.
        {0, 0, 0, true},
        {-5, 100, 0, true},
        // The longest gap that the product holds is still compared ...
        {longest, 0, max64, false},
        {-longest, 0, 65536, false},
        // ... and one tick more passes at once, forwards or backwards.
        {longest + 1, 0, max64, true},
        {-longest - 2, 0, 65536, true},
        {min64, 0, 65536, true},
        // A difference that does not even fit in 64 bits.
        {max64, -1, 65536, true},
        {min64, 1, 65536, true},
        // The one quotient beyond 64 bits.
        {-longest - 1, 0, -1, true},
    };
    for (const interval_case& c : cases) {
        EXPECT_EQ(pace_interval_passed(c.now, c.baseline, c.frequency), c.passed)
            << "now " << c.now << " baseline " << c.baseline << " frequency " << c.frequency;
    }
}

// A scripted counter: each reading returns `now` and then moves it on by
// `step`.  A wait that never ends on the script is cut short by a jump far
// ahead, so that the test fails on the count of readings instead of hanging.
int64_t fake_now = 0;
int64_t fake_step = 0;
int64_t fake_reads = 0;
int64_t fake_counter() {
    if (++fake_reads > 10000000) fake_now += int64_t{1} << 40;
    const int64_t reading = fake_now;
    fake_now += fake_step;
    return reading;
}

class pacing_test : public plugin_test {
protected:
    // gpu_reset reads the frequency and the baseline from the scripted counter.
    void use_fake_counter(int64_t start, int64_t step, int64_t frequency) {
        fake_now = start;
        fake_step = step;
        pixtrel_headless_set_clock(fake_counter, frequency);
        gpu_reset();
        fake_reads = 0;
    }
};

TEST_F(pacing_test, gpu_reset_takes_frequency_and_baseline_from_the_counter) {
    use_fake_counter(777, 0, 65536);
    EXPECT_EQ(counter_frequency, 65536);
    EXPECT_EQ(pace_baseline, 777);
}

TEST_F(pacing_test, a_fast_emulation_is_held_to_the_interval) {
    use_fake_counter(1000, 1, 65536);
    int64_t previous = pace_baseline;
    for (int frame = 0; frame < 30; ++frame) {
        fake_reads = 0;
        gpu_present_frame();
        EXPECT_EQ(pace_baseline - previous, 1092) << "left the wait at the first passing reading";
        EXPECT_EQ(fake_reads, 1092);
        EXPECT_EQ(fake_now, pace_baseline + 1) << "the baseline is the reading that passed";
        previous = pace_baseline;
    }
    EXPECT_EQ(host.surface.blit_count, 30u);
}

TEST_F(pacing_test, a_slow_emulation_never_waits_and_a_late_frame_is_not_made_up) {
    use_fake_counter(0, 0, 65536);
    const int64_t gaps[] = {5000, 1092, 3000, 2000};
    for (int64_t gap : gaps) {
        fake_now += gap;
        fake_reads = 0;
        gpu_present_frame();
        EXPECT_EQ(fake_reads, 1) << "one reading, no wait";
        EXPECT_EQ(pace_baseline, fake_now) << "the baseline moves to that reading, not by a fixed step";
    }
    // After a late frame the next one still needs a whole interval.
    fake_now += 1000;
    fake_step = 1;
    const int64_t late = pace_baseline;
    gpu_present_frame();
    EXPECT_EQ(pace_baseline, late + 1092);
}

TEST_F(pacing_test, without_the_limit_the_counter_is_never_read) {
    use_fake_counter(100, 1, 65536);
    gpu_settings.limit_fps = 0;
    for (int frame = 0; frame < 10; ++frame) gpu_present_frame();
    EXPECT_EQ(fake_reads, 0);
    EXPECT_EQ(pace_baseline, 100);
    EXPECT_EQ(host.surface.blit_count, 10u);

    // Switched on after a long time off, the first frame passes at once.
    fake_now += 1000000;
    const int64_t reading = fake_now;
    gpu_settings.limit_fps = 1;
    gpu_present_frame();
    EXPECT_EQ(fake_reads, 1);
    EXPECT_EQ(pace_baseline, reading);
}

TEST_F(pacing_test, skipped_frames_are_not_paced) {
    use_fake_counter(0, 1, 65536);
    gpu_settings.frameskip = 2;
    gpu_present_frame();
    gpu_present_frame();
    EXPECT_EQ(fake_reads, 0);
    gpu_present_frame();
    EXPECT_EQ(fake_reads, 1092);
}

TEST_F(pacing_test, the_limits_mean_no_wait) {
    // No high-resolution counter.
    use_fake_counter(50, 1, 0);
    gpu_present_frame();
    EXPECT_EQ(fake_reads, 1);
    EXPECT_EQ(pace_baseline, 51);

    // A gap too long for the 64-bit product.
    use_fake_counter(0, 0, 65536);
    fake_now = longest + 1;
    gpu_present_frame();
    EXPECT_EQ(fake_reads, 1);
    EXPECT_EQ(pace_baseline, longest + 1);
}

TEST_F(pacing_test, a_counter_behind_the_baseline_waits_until_it_has_caught_up) {
    use_fake_counter(500, 1, 65536);
    fake_now = 400;
    gpu_present_frame();
    EXPECT_EQ(pace_baseline, 500 + 1092);
    EXPECT_EQ(fake_reads, 100 + 1092 + 1);
}

} // namespace
