// The compositor against the reference renderer over thousands of random
// display states (differential_proofs.h), on the scalar, MMX and SSE2 paths.
#include <gtest/gtest.h>

#include "render/differential_proofs.h"
#include "support/fixture.h"

namespace {

class renderer_differential : public plugin_test {};

void reset_machine() { gpu_reset(); }

TEST_F(renderer_differential, both_renderers_leave_the_same_rows_and_state_on_every_line) {
    const std::vector<cpu_feature_flags> paths = {{1, 1}, {1, 0}, {0, 0}};
    const differential::summary s = differential::run(20261224, 2000, paths, reset_machine);
    EXPECT_EQ(s.failure, "");
    // The states reached every family of lines.
    EXPECT_GT(s.drawn_tiled, 100000);
    EXPECT_GT(s.drawn_bitmap, 50000);
    EXPECT_GT(s.resets, 50);
    std::printf("lines compared: %ld (tiled %ld, bitmap %ld), resets %ld\n", s.lines, s.drawn_tiled, s.drawn_bitmap,
                s.resets);
}

} // namespace
