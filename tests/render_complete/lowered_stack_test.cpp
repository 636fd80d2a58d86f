// The 32-bit build: the complete renderer entered on a stack 4, 8 or 12
// bytes below a 16-byte boundary, as a host built by another compiler calls
// the plug-in, draws on its SSE2 paths the frames it draws on an aligned
// stack (its SSE2 functions realign the stack where they keep vectors on
// it).  Native builds have no such hosts.
#if defined(_WIN32)
#include <gtest/gtest.h>

#include "foreign_host/foreign_call.h"
#include "render_complete/scene_rows.h"

namespace {

TEST(complete_lowered_stack, every_scene_draws_the_same_at_every_stack_alignment) {
    for (uint32_t k = 0; k < complete_scenes::feature_scene_count; ++k) {
        const complete_scenes::scene& scene = complete_scenes::feature_scenes[k];
        std::vector<uint8_t> block(complete_scenes::block_size);
        complete_scenes::build_scene(scene, block.data());
        const auto aligned = scene_rows::draw(block.data(), complete_fill_objects, complete_compose_line, {1, 1});
        for (const uint32_t lower_by : stack_lowerings) {
            std::vector<uint16_t> lowered;
            const std::string broken = run_on_lowered_stack(lower_by, [&] {
                lowered = scene_rows::draw(block.data(), complete_fill_objects, complete_compose_line, {1, 1});
            });
            EXPECT_EQ(broken, "") << scene.name << ", stack lowered by " << lower_by;
            EXPECT_EQ(scene_rows::first_difference(scene.name, aligned, lowered), "") << "stack lowered by " << lower_by;
        }
    }
}

} // namespace
#endif
