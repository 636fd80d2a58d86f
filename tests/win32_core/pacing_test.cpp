// Pacing of the 32-bit build on the real performance counter: with the limit
// on, presented frames leave the wait at least 1092/65536 s apart; with it
// off, the counter is left alone and frames are not held.
#include <gtest/gtest.h>

#include <cstdio>

#include "core_state.h"
#include "platform/platform.h"
#include "present/present.h"

namespace {

int notices = 0;
pixtrel_value PIXTREL_STDCALL count_notices(int32_t kind, int32_t code, pixtrel_value, pixtrel_value) {
    if (kind == 1 && code == 0x203) ++notices;
    return 0;
}

// A host without a window: the blit goes nowhere, everything before it runs.
class real_counter : public core_state {
protected:
    void SetUp() override {
        core_state::SetUp();
        host_query = count_notices;
        host_window = nullptr;
        window_dc = nullptr;
        notices = 0;
        skip_counter = 0;
        counter_frequency = pt_counter_frequency();
        pace_baseline = pt_counter();
    }
    double seconds(int64_t ticks) const { return static_cast<double>(ticks) / static_cast<double>(counter_frequency); }
};

constexpr double interval = 1092.0 / 65536.0;

TEST_F(real_counter, the_limit_holds_presented_frames_an_interval_apart) {
    ASSERT_GT(counter_frequency, 0);
    const int64_t start = pt_counter();
    int64_t previous = pace_baseline;
    int64_t shortest = INT64_MAX;
    for (int frame = 0; frame < 40; ++frame) {
        gpu_present_frame();
        // The baseline is the reading that let the frame through.
        const int64_t units = (pace_baseline - previous) * 65536 / counter_frequency;
        EXPECT_GE(units, 1092) << "frame " << frame;
        if (pace_baseline - previous < shortest) shortest = pace_baseline - previous;
        previous = pace_baseline;
    }
    const double total = seconds(pt_counter() - start);
    EXPECT_EQ(notices, 40);
    EXPECT_GE(total, 39 * interval);
    std::printf("limit on: 40 frames in %.1f ms, shortest interval %.3f ms (limit %.3f ms)\n", total * 1e3,
                seconds(shortest) * 1e3, interval * 1e3);
}

TEST_F(real_counter, without_the_limit_frames_are_not_held) {
    gpu_settings.limit_fps = 0;
    const int64_t baseline = pace_baseline;
    const int64_t start = pt_counter();
    for (int frame = 0; frame < 40; ++frame) gpu_present_frame();
    const double total = seconds(pt_counter() - start);
    EXPECT_EQ(pace_baseline, baseline) << "the counter is not read";
    EXPECT_EQ(notices, 40);
    // Forty frames that are not held take far less than forty intervals.
    EXPECT_LT(total, 10 * interval);
    std::printf("limit off: 40 frames in %.3f ms\n", total * 1e3);
}

} // namespace
