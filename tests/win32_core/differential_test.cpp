// The compositor against the reference renderer in the 32-bit build, on the
// real MMX and SSE2 units and on the scalar path (differential_proofs.h).
#include <gtest/gtest.h>

#include <cstring>

#include "core_state.h"

#include "render/differential_proofs.h"
#include "render/render_state.h"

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

// 1,500 random states, a quarter of them at each of the four stack
// alignments a host built by another compiler can give.
TEST_F(differential_paths, both_renderers_agree_on_the_sse2_mmx_and_scalar_paths_at_every_stack_alignment) {
    // The tables gpu_init fills, which the reference renderer reads.
    start_classic_renderer();
    const std::vector<cpu_feature_flags> paths = {{1, 1}, {1, 0}, {0, 0}};
    differential::summary total;
    uint32_t seed = 20261225;
    at_every_alignment([&] {
        const differential::summary s = differential::run(seed++, 375, paths, reset_without_host);
        EXPECT_EQ(s.failure, "");
        total.drawn_tiled += s.drawn_tiled;
        total.drawn_bitmap += s.drawn_bitmap;
        total.resets += s.resets;
    });
    EXPECT_GT(total.drawn_tiled, 50000);
    EXPECT_GT(total.drawn_bitmap, 30000);
    EXPECT_GT(total.resets, 30);
}

} // namespace
