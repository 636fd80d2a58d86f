// The fast renderer's scalar and SSE2 paths draw the same rows on every
// scene, and the scenes draw what they are meant to.
#include <gtest/gtest.h>

#include <set>

#include "render_complete/scene_rows.h"

namespace {

void expect_paths_equal(const char* name, const std::vector<uint8_t>& block) {
    const auto scalar = scene_rows::draw(block.data(), complete_fill_objects, complete_compose_line, {0, 0});
    const auto sse2 = scene_rows::draw(block.data(), complete_fill_objects, complete_compose_line, {1, 1});
    EXPECT_EQ(scene_rows::first_difference(name, scalar, sse2), "");
}

void expect_paths_equal(const complete_scenes::scene& scene) {
    std::vector<uint8_t> block(complete_scenes::block_size);
    complete_scenes::build_scene(scene, block.data());
    expect_paths_equal(scene.name, block);
}

TEST(complete_paths, scalar_and_sse2_draw_the_same_rows_on_every_scene) {
    for (uint32_t k = 0; k < complete_scenes::feature_scene_count; ++k) expect_paths_equal(complete_scenes::feature_scenes[k]);
    for (uint32_t k = 0; k < complete_scenes::classic_scene_count; ++k) expect_paths_equal(complete_scenes::classic_scenes[k]);
}

TEST(complete_paths, scalar_and_sse2_draw_the_same_rows_on_random_blocks) {
    for (uint32_t seed = 100; seed < 400; ++seed) {
        std::vector<uint8_t> block(complete_scenes::block_size);
        complete_scenes::random_block(block.data(), seed);
        expect_paths_equal(("random block " + std::to_string(seed)).c_str(), block);
    }
}

// The scenes are no blank pages: each one draws many colours but forced
// blank (white), mode 6 (the backdrop) and mode 7 (the backdrop, brightened
// where the window lets the effect act).
TEST(complete_paths, every_feature_scene_draws_a_picture) {
    for (uint32_t k = 0; k < complete_scenes::feature_scene_count; ++k) {
        const complete_scenes::scene& scene = complete_scenes::feature_scenes[k];
        std::vector<uint8_t> block(complete_scenes::block_size);
        complete_scenes::build_scene(scene, block.data());
        const auto frame = scene_rows::draw(block.data(), complete_fill_objects, complete_compose_line, {1, 1});
        const std::set<uint16_t> colours(frame.begin(), frame.end());
        const std::string name = scene.name;
        if (name == "forced_blank" || name == "mode6") {
            EXPECT_EQ(colours.size(), 1u) << name;
        } else if (name == "mode7_brightness") {
            EXPECT_EQ(colours.size(), 2u) << name;
        } else if (name.compare(0, 7, "random_") != 0) {
            EXPECT_GT(colours.size(), 200u) << name;
        }
    }
}

} // namespace
