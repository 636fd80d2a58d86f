// The complete renderer's pixel stories held to its reference: every pixel
// of every line of the renderer's scenes told to the colour the reference
// composes, with the sprite line buffer told to what the reference fills;
// then one hand-made line for each kind of story, read for what it says.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "complete_scenes.h"
#include "explained_lines.h"
#include "hand_made_block.h"

namespace {

bool has_member(const story& s, const std::string& name) {
    for (const auto& m : s.members)
        if (m.first == name || has_member(m.second, name)) return true;
    return false;
}

std::string text_of(const story* s) { return s != nullptr ? s->string : "(none)"; }

// Every pixel of every line of `block` against the reference.
void expect_block_explained(const uint8_t* block, const char* name) {
    for (int32_t line = 0; line < 160; ++line) {
        complete_explained_line l;
        l.input = complete_scenes::line_input(block, line);
        l.objects_block = block;
        complete_reference_objects(block, line, &l.objects);
        uint16_t row[240];
        complete_reference_line(l.input, l.objects, row);
        for (int32_t x = 0; x < 240; ++x) {
            uint16_t colour = 0;
            const story s = complete_pixel_story(l, x, colour);
            ASSERT_EQ(colour, row[x]) << name << " line " << line << " pixel " << x << ":\n" << story_text(s);
            ASSERT_FALSE(has_member(s, "differs")) << name << " line " << line << " pixel " << x << ":\n" << story_text(s);
        }
    }
}

// Every scene of the complete renderer's (its feature scenes and the classic
// scenes laid out as the hardware reads them), then random blocks: one case
// each, so that they run side by side.
struct block_case {
    std::string name;
    const complete_scenes::scene* scene; // null: random_block(seed)
    uint32_t seed;
};

std::vector<block_case> block_cases() {
    std::vector<block_case> cases;
    for (uint32_t k = 0; k < complete_scenes::feature_scene_count; ++k)
        cases.push_back({complete_scenes::feature_scenes[k].name, &complete_scenes::feature_scenes[k], 0});
    for (uint32_t k = 0; k < complete_scenes::classic_scene_count; ++k)
        cases.push_back({std::string("classic_") + complete_scenes::classic_scenes[k].name, &complete_scenes::classic_scenes[k], 0});
    for (uint32_t seed = 1; seed <= 12; ++seed) cases.push_back({"random_block_" + std::to_string(seed), nullptr, seed});
    return cases;
}

class complete_story_block : public ::testing::TestWithParam<block_case> {};

TEST_P(complete_story_block, every_pixel_is_told_to_the_reference_colour) {
    std::vector<uint8_t> block(complete_scenes::block_size);
    const block_case& c = GetParam();
    if (c.scene != nullptr) {
        complete_scenes::build_scene(*c.scene, block.data());
    } else {
        complete_scenes::random_block(block.data(), c.seed);
    }
    expect_block_explained(block.data(), c.name.c_str());
}

INSTANTIATE_TEST_SUITE_P(scenes, complete_story_block, ::testing::ValuesIn(block_cases()),
                         [](const ::testing::TestParamInfo<block_case>& info) { return info.param.name; });

// ------------------------------------------------------ hand-made lines

struct hand_made : hand_made_block {
    hand_made() {
        for (uint32_t k = 0; k < 128; ++k) put16(oam_offset + 8 * k, 1u << 9); // every sprite off
        // BG0: 16 colours, char base 0, screen base 31; every map entry tile
        // 1, whose pixels are all colour 1 of bank 0.
        reg(0x08, 31u << 8);
        for (uint32_t k = 0; k < 32; ++k) block[32 + k] = 0x11;
        for (uint32_t k = 0; k < 32 * 32; ++k) put16(0xF800 + 2 * k, 1);
        put16(bg_palette_offset + 0, 0x0000);      // backdrop black
        put16(bg_palette_offset + 2, 0x001F);      // BG0: red
        put16(obj_palette_offset + 2 * 5, 0x7C00); // sprites: blue, colour 5
        // Sprite tile 0 (256 colours at 0x10000): all colour 5.
        for (uint32_t k = 0; k < 64; ++k) block[0x10000 + k] = 5;
    }
    // An 8 x 8 256-colour sprite at (x, y), OBJ mode `mode`, priority `priority`.
    void sprite(uint32_t k, int32_t x, int32_t y, uint32_t mode, uint32_t priority) {
        put16(oam_offset + 8 * k, static_cast<uint16_t>((y & 0xFF) | mode << 10 | 1u << 13));
        put16(oam_offset + 8 * k + 2, static_cast<uint16_t>(x & 0x1FF));
        put16(oam_offset + 8 * k + 4, static_cast<uint16_t>(priority << 10));
    }
    // Line `line` as a static frame gives it, told at x.
    story told(int32_t line, int32_t x, uint16_t& colour, uint16_t dispcnt_in_effect = 0xFFFF) {
        l.input = complete_scenes::line_input(block.data(), line);
        if (dispcnt_in_effect != 0xFFFF) l.input.dispcnt = dispcnt_in_effect;
        l.objects_block = block.data();
        complete_reference_objects(block.data(), line, &l.objects);
        uint16_t row[240];
        complete_reference_line(l.input, l.objects, row);
        story s = complete_pixel_story(l, x, colour);
        EXPECT_EQ(colour, row[x]) << story_text(s);
        return s;
    }
    complete_explained_line l;
};

const story* layer_named(const story& s, const std::string& list, const std::string& name) {
    const story* layers = s.find(list);
    if (layers == nullptr) return nullptr;
    for (const auto& m : layers->members) {
        const story* n = m.second.find("layer");
        if (n != nullptr && n->string == name) return &m.second;
    }
    return nullptr;
}

TEST(complete_story, a_window_cuts_a_sprite) {
    hand_made h;
    h.reg(0x00, 1u << 8 | 1u << 12 | 1u << 13); // mode 0, BG0, OBJ, WIN0
    h.reg(0x40, 0 << 8 | 100);                 // WIN0: columns 0-99
    h.reg(0x44, 0 << 8 | 160);
    h.reg(0x48, 0x01);                         // inside: BG0 alone
    h.reg(0x4A, 0x11);                         // outside: BG0 and OBJ
    h.sprite(0, 96, 40, 0, 0);
    uint16_t colour = 0;
    // Inside WIN0 the sprite is cut: BG0 shows.
    story inside = h.told(42, 98, colour);
    EXPECT_EQ(inside.find("window")->find("area")->string, "WIN0");
    EXPECT_EQ(inside.find("window")->find("layers")->string, "BG0");
    const story* cut = layer_named(inside, "layers_left_out", "OBJ");
    ASSERT_NE(cut, nullptr) << story_text(inside);
    EXPECT_EQ(text_of(cut->find("why")), "not let through by its window area");
    EXPECT_EQ(colour, 0x001F);
    // Past WIN0's edge the sprite is in front.
    story outside = h.told(42, 101, colour);
    EXPECT_EQ(outside.find("window")->find("area")->string, "outside");
    EXPECT_EQ(outside.find("layers_front_to_back")->members.front().second.find("layer")->string, "OBJ");
    EXPECT_EQ(colour, 0x7C00);
}

TEST(complete_story, a_semi_transparent_sprite_blends_with_a_second_target) {
    hand_made h;
    h.reg(0x00, 1u << 8 | 1u << 12);
    h.reg(0x50, 1u << 8);          // BG0 a second target; no effect chosen
    h.reg(0x52, 8 | 4u << 8);      // EVA 8, EVB 4
    h.sprite(0, 16, 16, 1, 0);
    uint16_t colour = 0;
    const story s = h.told(20, 20, colour);
    const story* e = s.find("effect");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(text_of(e->find("top")), "OBJ");
    EXPECT_EQ(text_of(e->find("below")), "BG0");
    EXPECT_EQ(text_of(e->find("applied")).rfind("alpha blend: a semi-transparent sprite", 0), 0u) << story_text(*e);
    // Blue 31 over red 31: red (0 * 8 + 31 * 4) >> 4 = 7, blue (31 * 8 + 0) >> 4 = 15.
    EXPECT_EQ(colour, 7 | 15 << 10);
    ASSERT_NE(e->find("steps"), nullptr);
    EXPECT_EQ(e->find("steps")->members.front().second.string, "red: (0 * 8 + 31 * 4) >> 4 = 7");
}

TEST(complete_story, a_brightness_step_is_told_channel_by_channel) {
    hand_made h;
    h.reg(0x00, 1u << 8);
    h.put16(bg_palette_offset + 2, 10 | 20 << 5 | 30 << 10);
    h.reg(0x50, 1u << 0 | 2u << 6); // BG0 first target, brighten
    h.reg(0x54, 8);
    uint16_t colour = 0;
    const story s = h.told(5, 5, colour);
    const story* e = s.find("effect");
    EXPECT_EQ(text_of(e->find("applied")), "brighten");
    // 10 + ((21 * 8) >> 4) = 20; 20 + ((11 * 8) >> 4) = 25; 30 + ((1 * 8) >> 4) = 30.
    EXPECT_EQ(colour, 20 | 25 << 5 | 30 << 10);
    EXPECT_EQ(e->find("steps")->members.front().second.string, "red: 10 + (((31 - 10) * 8) >> 4) = 20");
}

// The story of a sprite's pixel in OAM entry k's place, or null.
const story* sprite_told(const story& s, uint32_t k) {
    const story* obj = layer_named(s, "layers_front_to_back", "OBJ");
    const story* list = obj != nullptr ? obj->find("sprites_in_oam_order") : nullptr;
    if (list == nullptr) return nullptr;
    for (const auto& m : list->members) {
        const story* i = m.second.find("oam_index");
        if (i != nullptr && i->integer == k) return &m.second;
    }
    return nullptr;
}

TEST(complete_story, a_sprite_past_the_line_s_time_budget_is_told_not_drawn) {
    hand_made h;
    h.reg(0x00, 1u << 8 | 1u << 12);
    // 19 normal 64-wide sprites (entries 0-18, 1,216 cycles) at X = 0, then
    // entry 19, 8 wide, at X = 100: past the 1,210 cycles, not drawn.
    for (uint32_t k = 0; k < 19; ++k) {
        h.put16(oam_offset + 8 * k, static_cast<uint16_t>(40 | 1u << 13));         // square, 256 colours
        h.put16(oam_offset + 8 * k + 2, static_cast<uint16_t>(0 | 3u << 14));       // 64 x 64 at X = 0
        h.put16(oam_offset + 8 * k + 4, 0);
    }
    h.sprite(19, 100, 40, 0, 0);
    uint16_t colour = 0;
    const story s = h.told(42, 102, colour);
    EXPECT_EQ(colour, 0x001F) << "BG0 shows where the dropped sprite would be";
    const story* dropped = sprite_told(s, 19);
    ASSERT_NE(dropped, nullptr) << story_text(s);
    EXPECT_EQ(dropped->find("cycles")->integer, 8);
    EXPECT_EQ(text_of(dropped->find("result")),
              "not drawn: the sprites before it on the line took 1216 cycles of the line's 1210");
}

TEST(complete_story, horizontal_sprite_mosaic_shows_the_held_pixel_of_another_column) {
    hand_made h;
    h.reg(0x00, 1u << 8 | 1u << 12);
    h.reg(0x4C, 4u << 8); // OBJ blocks 5 wide
    // A mosaic sprite at X = 16 whose column 4 is colour 6 (green), the
    // rest colour 5 (blue).
    h.put16(obj_palette_offset + 2 * 6, 0x03E0);
    for (uint32_t row = 0; row < 8; ++row)
        for (uint32_t col = 0; col < 8; ++col) h.block[0x10040 + row * 8 + col] = col == 4 ? 6 : 5;
    h.put16(oam_offset, static_cast<uint16_t>(40 | 1u << 12 | 1u << 13));
    h.put16(oam_offset + 2, 16);
    h.put16(oam_offset + 4, 2); // tile 2 (256 colours: the second tile pair), priority 0
    uint16_t colour = 0;
    // Columns 20-24 hold column 20's pixel: the sprite's column 4.
    const story s = h.told(42, 23, colour);
    EXPECT_EQ(colour, 0x03E0) << story_text(s);
    const story* obj = layer_named(s, "layers_front_to_back", "OBJ");
    ASSERT_NE(obj, nullptr) << story_text(s);
    const story* held = obj->find("mosaic_read_out");
    ASSERT_NE(held, nullptr) << story_text(*obj);
    EXPECT_EQ(held->find("shown_from_column")->integer, 20);
    EXPECT_EQ(text_of(held->find("why")), "the first column of a mosaic block");
    const story* told = sprite_told(s, 0);
    ASSERT_NE(told, nullptr);
    EXPECT_EQ(text_of(told->find("box_point")), "(4, 2)") << "the sprites told are column 20's";
    // Column 17 holds column 16's, the first of the sprite's run.
    const story first = h.told(42, 17, colour);
    EXPECT_EQ(colour, 0x7C00);
    EXPECT_EQ(text_of(layer_named(first, "layers_front_to_back", "OBJ")->find("mosaic_read_out")->find("why")),
              "the first column of a mosaic sprite's run, with nothing held");
}

TEST(complete_story, mosaic_takes_the_block_s_first_pixel) {
    hand_made h;
    h.reg(0x00, 1u << 8);
    h.reg(0x08, 31u << 8 | 1u << 6); // BG0 with mosaic
    h.reg(0x4C, 3 | 1u << 4);        // blocks 4 wide, 2 high
    uint16_t colour = 0;
    const story s = h.told(7, 6, colour);
    const story* bg0 = layer_named(s, "layers_front_to_back", "BG0");
    ASSERT_NE(bg0, nullptr);
    const story* m = bg0->find("mosaic");
    ASSERT_NE(m, nullptr) << story_text(*bg0);
    EXPECT_EQ(m->find("from_column")->integer, 4);
    EXPECT_EQ(m->find("from_line")->integer, 6);
    EXPECT_EQ(bg0->find("point")->find("x")->integer, 4);
}

TEST(complete_story, an_affine_layer_that_wraps_tells_the_texel_it_wrapped_to) {
    hand_made h;
    h.reg(0x00, 2 | 1u << 10);                 // mode 2, BG2
    h.reg(0x0C, 1u << 13 | 30u << 8);          // BG2: wraps, 128 x 128, screen base 30
    h.reg(0x20, 0x100);                        // PA 1.0
    h.reg(0x26, 0x100);                        // PD 1.0
    h.reg(0x28, static_cast<uint16_t>(-20 * 256)); // BG2X = -20.0
    h.reg(0x2A, 0x0FFF);
    uint16_t colour = 0;
    const story s = h.told(0, 3, colour);
    const story* bg2 = layer_named(s, "layers_front_to_back", "BG2");
    ASSERT_NE(bg2, nullptr) << story_text(s);
    const story* a = bg2->find("affine");
    EXPECT_EQ(text_of(a->find("texel")), "(-17, 0)");
    EXPECT_EQ(text_of(a->find("wrapped_to")), "(111, 0)");
}

TEST(complete_story, an_enable_still_in_the_latch_is_named) {
    hand_made h;
    h.reg(0x00, 1u << 8 | 1u << 9); // BG0 and BG1 written on
    uint16_t colour = 0;
    // BG1's switch-on still waits: in effect only BG0.
    const story s = h.told(50, 10, colour, 1u << 8);
    const story* rules = s.find("line")->find("rules");
    ASSERT_NE(rules, nullptr);
    ASSERT_FALSE(rules->members.empty()) << story_text(s);
    EXPECT_EQ(rules->members.front().second.string, "BG1 still off: its switch-on waits in the latch");
    const story* bg1 = layer_named(s, "layers_left_out", "BG1");
    ASSERT_NE(bg1, nullptr);
    EXPECT_EQ(text_of(bg1->find("why")), "off in DISPCNT (as in effect)");
}

} // namespace
