// The classic renderer's stories on hand-made lines, read for what they say
// where its rules are its own: a 16-colour background that reads neither
// the scroll nor the flips, the alpha blend of two backgrounds drawn one
// after the other, and sprites drawn in OAM order whatever their priority.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "explain.h"
#include "explain_capture.h"
#include "explained_lines.h"
#include "hand_made_block.h"

namespace {

struct hand_made : hand_made_block {
    classic_explained_line l;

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
    h.put16(bg_palette_offset + 2 * (5 * 16 + 7), 0x1234);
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
    h.put16(bg_palette_offset + 2, 31);          // BG0: red 31
    h.put16(bg_palette_offset + 4, 31u << 10);   // BG1: blue 31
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
    for (uint32_t k = 0; k < 128; ++k) h.put16(oam_offset + 8 * k, 200); // below the screen
    // Sprites 0 (priority 0) and 5 (priority 3), 8 x 8, 256 colours, at (20, 30).
    for (uint32_t k : {0u, 5u}) {
        h.put16(oam_offset + 8 * k, 30 | 1u << 13);
        h.put16(oam_offset + 8 * k + 2, 20);
        h.put16(oam_offset + 8 * k + 4, static_cast<uint16_t>((k == 0 ? 0 : 3u << 10) | (k == 0 ? 0 : 2)));
    }
    for (uint32_t k = 0; k < 64; ++k) h.block[0x10000 + k] = 3, h.block[0x10000 + 64 + k] = 4;
    h.put16(obj_palette_offset + 6, 0x0001);
    h.put16(obj_palette_offset + 8, 0x0002);
    uint16_t colour = 0;
    const story s = h.told(33, 22, colour);
    const story& top = front(s);
    EXPECT_EQ(top.find("oam_index")->integer, 5);
    EXPECT_EQ(colour, 0x0002);
    const auto second = std::next(s.find("layers_front_to_back")->members.begin());
    EXPECT_EQ(second->second.find("oam_index")->integer, 0);
}

// A line the host composed no gpu_hblank for keeps what the frame buffer
// held: its pixel is told as that value through the presentation, and the
// line as not composed, without registers.
TEST(classic_story, a_line_not_composed_in_the_frame_keeps_the_row_it_held) {
    capture_arm(7);
    capture_disarm();
    static explained_frame f;
    f.frame = 7;
    const struct {
        bool truncated;
        uint16_t held, shown;
        const char* conversion;
    } cases[] = {
        {false, 0x8123, 0x0123, "bit 15 is not shown"},
        {true, 0x0842, static_cast<uint16_t>(((0x0842 & 0x7BDE) >> 1) + 0x35AD),
         "truncated colours: ((p AND 0x7BDE) >> 1) + 0x35AD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.conversion);
        f.truncated_colours = c.truncated;
        f.frame_buffer[50 * 240 + 9] = c.held;
        f.picture[50 * 240 + 9] = c.shown;
        bool agrees = false;
        const story s = explain_pixel(f, 9, 50, agrees);
        EXPECT_TRUE(agrees) << story_text(s);
        ASSERT_NE(s.find("not_composed"), nullptr) << story_text(s);
        EXPECT_EQ(s.find("renderer")->string, "classic");
        const story& p = *s.find("presented");
        EXPECT_EQ(p.find("frame_buffer")->string, hex(c.held, 4));
        EXPECT_EQ(p.find("conversion")->string, c.conversion);
        EXPECT_EQ(s.find("colour")->string, hex(c.shown, 4));
    }
    const story line = explain_line(f, 50);
    ASSERT_NE(line.find("inputs"), nullptr);
    EXPECT_NE(line.find("inputs")->find("not_composed"), nullptr) << story_text(line);
    EXPECT_EQ(line.find("registers"), nullptr);
}

} // namespace
