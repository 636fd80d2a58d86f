// The classic renderer's stories on hand-made lines, read for what they say
// where its rules are its own: a 16-colour background that reads neither
// the scroll nor the flips, the alpha blend of two backgrounds drawn one
// after the other, and sprites drawn in OAM order whatever their priority.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "explained_lines.h"

namespace {

constexpr uint32_t io = 0x1D000;
constexpr uint32_t bg_palette = 0x1C000;
constexpr uint32_t obj_palette = 0x1C200;
constexpr uint32_t oam = 0x20000;

struct hand_made {
    std::vector<uint8_t> block = std::vector<uint8_t>(0x40000, 0);
    classic_explained_line l;

    void put16(uint32_t at, uint16_t v) {
        block[at] = static_cast<uint8_t>(v);
        block[at + 1] = static_cast<uint8_t>(v >> 8);
    }
    void reg(uint32_t r, uint16_t v) { put16(io + r, v); }
    story told(int32_t row, int32_t x, uint16_t& colour) {
        l.block = block.data();
        l.row = row;
        l.composed = true;
        return classic_pixel_story(l, x, colour);
    }
};

const story& front(const story& s) { return s.find("layers_front_to_back")->members.front().second; }

TEST(classic_story, a_16_colour_background_reads_neither_the_scroll_nor_the_flips) {
    hand_made h;
    h.reg(0x00, 1u << 8);          // mode 0, BG0
    h.reg(0x08, 31u << 8);         // 16 colours, char base 0, screen base 31
    h.reg(0x10, 3);                // BG0HOFS 3: not read at 16 colours
    h.put16(0xF800, 2 | 1u << 10 | 5u << 12); // map entry 0: tile 2, h-flipped, bank 5
    h.block[2 * 32 + 0] = 0x7A;    // tile 2, row 0: pixel 0 colour 0xA, pixel 1 colour 7
    h.put16(bg_palette + 2 * (5 * 16 + 7), 0x1234);
    uint16_t colour = 0;
    const story s = h.told(0, 1, colour);
    const story& bg0 = front(s);
    EXPECT_EQ(bg0.find("layer")->string, "BG0");
    EXPECT_EQ(bg0.find("tile_data")->find("offset")->string, "0x00040");
    EXPECT_EQ(bg0.find("tile_data")->find("nibble")->string, "high");
    EXPECT_EQ(bg0.find("palette_entry")->find("entry")->integer, 5 * 16 + 7);
    EXPECT_EQ(colour, 0x1234);
}

TEST(classic_story, a_background_drawn_over_its_second_target_is_blended_step_by_step) {
    hand_made h;
    h.reg(0x00, 1u << 8 | 1u << 9);   // BG0 and BG1
    h.reg(0x08, 1 | 30u << 8 | 1u << 7); // BG0: priority 1 (drawn first), 256 colours, screen base 30
    h.reg(0x0A, 0 | 31u << 8 | 1u << 7); // BG1: priority 0, 256 colours, screen base 31
    h.reg(0x50, 1u << 1 | 1u << 6 | 1u << 8); // alpha: BG1 first target, BG0 second
    h.reg(0x52, 8 | 8u << 8);
    // Both maps show tile 0 (entries 0); BG1's screen block points at tile 1.
    for (uint32_t k = 0; k < 32 * 32; ++k) h.put16(0xF800 + 2 * k, 1);
    for (uint32_t k = 0; k < 64; ++k) h.block[k] = 1, h.block[64 + k] = 2; // tile 0 colour 1, tile 1 colour 2
    h.put16(bg_palette + 2, 31);          // BG0: red 31
    h.put16(bg_palette + 4, 31u << 10);   // BG1: blue 31
    uint16_t colour = 0;
    const story s = h.told(10, 10, colour);
    const story& bg1 = front(s);
    EXPECT_EQ(bg1.find("layer")->string, "BG1");
    ASSERT_NE(bg1.find("alpha_blend"), nullptr) << story_text(s);
    const story& steps = *bg1.find("alpha_blend")->find("steps");
    EXPECT_EQ(steps.members.front().second.string, "red: ((0 * 8) >> 4) + ((31 * 8) >> 4) = 15");
    EXPECT_EQ(colour, 15 | 15u << 10);
}

TEST(classic_story, sprites_are_drawn_in_oam_order_whatever_their_priority) {
    hand_made h;
    h.reg(0x00, 1u << 12); // mode 0, OBJ alone
    for (uint32_t k = 0; k < 128; ++k) h.put16(oam + 8 * k, 200); // below the screen
    // Sprites 0 (priority 0) and 5 (priority 3), 8 x 8, 256 colours, at (20, 30).
    for (uint32_t k : {0u, 5u}) {
        h.put16(oam + 8 * k, 30 | 1u << 13);
        h.put16(oam + 8 * k + 2, 20);
        h.put16(oam + 8 * k + 4, static_cast<uint16_t>((k == 0 ? 0 : 3u << 10) | (k == 0 ? 0 : 2)));
    }
    for (uint32_t k = 0; k < 64; ++k) h.block[0x10000 + k] = 3, h.block[0x10000 + 64 + k] = 4;
    h.put16(obj_palette + 6, 0x0001);
    h.put16(obj_palette + 8, 0x0002);
    uint16_t colour = 0;
    const story s = h.told(33, 22, colour);
    const story& top = front(s);
    EXPECT_EQ(top.find("oam_index")->integer, 5);
    EXPECT_EQ(colour, 0x0002);
    const auto second = std::next(s.find("layers_front_to_back")->members.begin());
    EXPECT_EQ(second->second.find("oam_index")->integer, 0);
}

} // namespace
