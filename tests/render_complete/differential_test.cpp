// The fast renderer against the complete reference, row by row on every
// scene (the feature scenes, the classic ones and random blocks), on the
// scalar and the SSE2 path: both the sprite line buffers and the rows.
#include <gtest/gtest.h>

#include <cstring>

#include "render_complete/scene_rows.h"

namespace {

// "" when the line buffers of every line agree (the fast one filled on the
// given path), else the first that differs.
std::string objects_difference(const char* name, const uint8_t* block, cpu_feature_flags path) {
    const cpu_feature_flags saved = cpu_features;
    for (int32_t line = 0; line < 160; ++line) {
        complete_obj_line fast, reference;
        cpu_features = path;
        complete_fill_objects(block, line, &fast);
        cpu_features = saved;
        complete_reference_objects(block, line, &reference);
        const complete_diff::difference d = complete_diff::compare_objects(fast, reference);
        if (d.what == nullptr) continue;
        char text[200];
        complete_diff::describe(d, line, text, sizeof text);
        return std::string(name) + (path.sse2 ? " (SSE2): " : " (scalar): ") + text;
    }
    return "";
}

// "" when the fast renderer's rows of `in` on both paths are the
// reference's, composed with the same line buffer.
std::string rows_difference(const complete_line_input& in, const complete_obj_line& objects) {
    uint16_t expected[240], drawn[240];
    complete_reference_line(in, objects, expected);
    const cpu_feature_flags saved = cpu_features;
    std::string found;
    for (const cpu_feature_flags path : {cpu_feature_flags{0, 0}, cpu_feature_flags{1, 1}}) {
        cpu_features = path;
        complete_compose_line(in, objects, drawn);
        const complete_diff::difference d = complete_diff::compare_rows(drawn, expected);
        if (d.what == nullptr || !found.empty()) continue;
        char text[200];
        complete_diff::describe(d, in.line, text, sizeof text);
        found = std::string(path.sse2 ? "SSE2: " : "scalar: ") + text;
    }
    cpu_features = saved;
    return found;
}

void expect_same_as_reference(const char* name, const std::vector<uint8_t>& block) {
    EXPECT_EQ(objects_difference(name, block.data(), {0, 0}), "");
    EXPECT_EQ(objects_difference(name, block.data(), {1, 1}), "");
    const auto expected = scene_rows::draw(block.data(), complete_reference_objects, complete_reference_line, {1, 1});
    for (const cpu_feature_flags path : {cpu_feature_flags{0, 0}, cpu_feature_flags{1, 1}}) {
        const auto drawn = scene_rows::draw(block.data(), complete_fill_objects, complete_compose_line, path);
        EXPECT_EQ(scene_rows::first_difference(name, expected, drawn), "") << (path.sse2 ? "SSE2" : "scalar") << " path";
    }
}

void expect_same_as_reference(const complete_scenes::scene* scenes, uint32_t count) {
    for (uint32_t k = 0; k < count; ++k) {
        std::vector<uint8_t> block(complete_scenes::block_size);
        complete_scenes::build_scene(scenes[k], block.data());
        expect_same_as_reference(scenes[k].name, block);
    }
}

TEST(complete_differential, feature_scenes_draw_as_the_reference_draws_them) {
    expect_same_as_reference(complete_scenes::feature_scenes, complete_scenes::feature_scene_count);
}

TEST(complete_differential, classic_scenes_draw_as_the_reference_draws_them) {
    expect_same_as_reference(complete_scenes::classic_scenes, complete_scenes::classic_scene_count);
}

TEST(complete_differential, random_blocks_draw_as_the_reference_draws_them) {
    for (uint32_t seed = 1000; seed < 1200; ++seed) {
        std::vector<uint8_t> block(complete_scenes::block_size);
        complete_scenes::random_block(block.data(), seed);
        expect_same_as_reference(("random block " + std::to_string(seed)).c_str(), block);
    }
}

// Each line of a scene with the layers of the dialog hidden one at a time,
// and with inputs whose DISPCNT and affine counters differ from the block's.
TEST(complete_differential, hidden_layers_and_line_inputs_of_their_own) {
    for (uint32_t k = 0; k < complete_scenes::feature_scene_count; ++k) {
        const complete_scenes::scene& scene = complete_scenes::feature_scenes[k];
        std::vector<uint8_t> block(complete_scenes::block_size);
        complete_scenes::build_scene(scene, block.data());
        for (int32_t line = 0; line < 160; line += 7) {
            complete_obj_line objects;
            complete_reference_objects(block.data(), line, &objects);
            complete_line_input in = complete_scenes::line_input(block.data(), line);
            for (int32_t variant = 0; variant < 8; ++variant) {
                complete_line_input v = in;
                if (variant < 5) v.shown_layers = static_cast<uint8_t>(shown_all & ~(1u << variant));
                if (variant == 5) v.dispcnt = static_cast<uint16_t>(v.dispcnt & ~0x1F00u);
                if (variant == 6) v.affine_x[0] = v.affine_y[1] = -(1 << 27);
                if (variant == 7) v.affine_x[1] = v.affine_y[0] = (1 << 27) - 1;
                ASSERT_EQ(rows_difference(v, objects), "") << scene.name << " variant " << variant;
            }
        }
    }
}

// The fast fill keeps which boxes cover which lines from the OAM it last
// saw: an entry rewritten between two fills, in each bit that places its box
// (Y, the affine, double-size and disable bits, shape, size), is filled as
// the reference fills it, on both paths.
TEST(complete_differential, sprite_boxes_moved_between_fills) {
    std::vector<uint8_t> block(complete_scenes::block_size);
    complete_scenes::build_scene(complete_scenes::feature_scenes[0], block.data());
    uint8_t* entry = block.data() + PIXTREL_OAM + 8 * 5;
    // Entry 5: a plain 16 x 16 box at (100, 40), priority 0, tile 600.
    const uint8_t plain[6] = {40, 0x00, 100, 0x40, 0x58, 0x02};
    // Attribute byte and the bits flipped: Y's high bit, affine, the
    // double-size / disable bit, shape, size.
    static constexpr struct {
        uint32_t byte;
        uint8_t bits;
    } changes[] = {{0, 0x80}, {0, 0x10}, {1, 0x01}, {1, 0x02}, {1, 0x03}, {1, 0x80}, {1, 0x40}, {3, 0x80}, {3, 0xC0}};
    for (const auto& change : changes) {
        for (const cpu_feature_flags path : {cpu_feature_flags{0, 0}, cpu_feature_flags{1, 1}}) {
            std::memcpy(entry, plain, sizeof plain);
            const cpu_feature_flags saved = cpu_features;
            cpu_features = path;
            complete_obj_line before;
            for (int32_t line = 0; line < 160; ++line) complete_fill_objects(block.data(), line, &before);
            entry[change.byte] ^= change.bits;
            cpu_features = saved;
            char name[64];
            std::snprintf(name, sizeof name, "byte %u ^ 0x%02X", change.byte, change.bits);
            EXPECT_EQ(objects_difference(name, block.data(), path), "");
        }
    }
}

// The bitmap modes along one texel row (PC = 0) with no step or a step of
// one texel, the row starting left of, on and right of the bitmap and on
// lines above, on and below it: as the reference draws them, on both paths.
TEST(complete_differential, bitmap_rows_along_one_texel_row) {
    std::vector<uint8_t> block(complete_scenes::block_size);
    complete_scenes::random_block(block.data(), 77);
    const uint32_t io = PIXTREL_IO;
    block[io + 0x24] = block[io + 0x25] = 0; // BG2PC
    static constexpr int32_t xs[] = {-(300 << 8), -(5 << 8) - 3, -1, 0, 77 << 8 | 0x80, 159 << 8, 160 << 8, 239 << 8 | 0xFF,
                                     240 << 8, 1000 << 8};
    static constexpr int32_t ys[] = {-1, 0, 127 << 8 | 0xFF, 128 << 8, 159 << 8, 160 << 8};
    for (const uint16_t dispcnt : {0x0403, 0x1403, 0x0404, 0x1414, 0x0405, 0x1415}) {
        for (const uint16_t pa : {0, 256}) {
            block[io + 0x20] = static_cast<uint8_t>(pa);
            block[io + 0x21] = static_cast<uint8_t>(pa >> 8);
            complete_obj_line objects;
            complete_reference_objects(block.data(), 0, &objects);
            for (const int32_t x : xs) {
                for (const int32_t y : ys) {
                    complete_line_input in = complete_scenes::line_input(block.data(), 3);
                    in.dispcnt = dispcnt;
                    in.affine_x[0] = x;
                    in.affine_y[0] = y;
                    ASSERT_EQ(rows_difference(in, objects), "")
                        << "DISPCNT " << dispcnt << " PA " << pa << " x " << x << " y " << y;
                }
            }
        }
    }
}

// A line of brightness alone keeps the BG palette with the effect applied
// from the line before: each change between two lines that alters the
// colours (a palette entry, its bit 15 alone, EVY, EVY past 16, the
// direction, the first targets with and without the backdrop) is drawn as
// the reference draws it, each composed right after the one before.
TEST(complete_differential, brightness_lines_after_palette_and_coefficient_changes) {
    std::vector<uint8_t> block(complete_scenes::block_size);
    complete_scenes::build_scene(complete_scenes::classic_scenes[1], block.data()); // the brightness fade
    const uint32_t io = PIXTREL_IO, palette = PIXTREL_BG_PALETTE;
    auto set16 = [&](uint32_t at, uint16_t v) {
        block[at] = static_cast<uint8_t>(v);
        block[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    static constexpr struct {
        const char* what;
        uint32_t at;
        uint16_t value;
    } changes[] = {
        {"as built", 0, 0},
        {"entry 1 rewritten", palette + 2, 0x1234},
        {"entry 255 rewritten", palette + 510, 0x7C1F},
        {"entry 1's bit 15 alone", palette + 2, 0x9234},
        {"the backdrop rewritten", palette, 0x03E0},
        {"EVY 3", io + 0x54, 3},
        {"EVY 31 (as 16)", io + 0x54, 31},
        {"EVY 16", io + 0x54, 16},
        {"brighter", io + 0x50, 0x0F | 2 << 6},
        {"brighter, the backdrop a target", io + 0x50, 0x2F | 2 << 6},
        {"darker, BG1 and BG3 targets", io + 0x50, 0x0A | 3 << 6},
        {"EVY 0", io + 0x54, 0},
    };
    complete_obj_line objects;
    complete_reference_objects(block.data(), 0, &objects);
    int32_t line = 0;
    for (const auto& change : changes) {
        if (change.at != 0) set16(change.at, change.value);
        for (int32_t k = 0; k < 2; ++k, line = (line + 37) % 160)
            ASSERT_EQ(rows_difference(complete_scenes::line_input(block.data(), line), objects), "") << change.what;
    }
}

} // namespace
