// The compositor against the reference renderer in the 32-bit build, on the
// real MMX and SSE2 units and on the scalar path (differential_proofs.h).
#include <gtest/gtest.h>

#include <cstring>

#include "core_state.h"
#include "plugin/tables.h"
#include "render/differential_proofs.h"

namespace {

// What gpu_reset does to the memory block, the frame and the compositor's
// state (the tests here run without gpu_init and a host).
void reset_without_host() {
    std::memset(gpu_memory, 0, 0x40000);
    std::memset(frame_buffer, 0, 240 * 160 * 2);
    for (uint32_t n = 0; n < 128; ++n) gpu_memory[0x20000 + 8 * n] = 160;
    gpu_memory[0x1D130] = 0xFF;
    for (int32_t k = 0; k < 5; ++k) layer_table[k] = {k, k};
    skip_counter = 0;
    layers_drawn = 0;
    last_drawn_layer = -1;
}

using differential_paths = core_state;

TEST_F(differential_paths, both_renderers_agree_on_the_sse2_mmx_and_scalar_paths) {
    // The tables gpu_init fills, which the reference renderer reads.
    fill_lookup_tables();
    const std::vector<cpu_feature_flags> paths = {{1, 1}, {1, 0}, {0, 0}};
    const differential::summary s = differential::run(20261225, 1500, paths, reset_without_host);
    EXPECT_EQ(s.failure, "");
    EXPECT_GT(s.drawn_tiled, 50000);
    EXPECT_GT(s.drawn_bitmap, 30000);
    EXPECT_GT(s.resets, 30);
}

} // namespace
