// Hand-checked fixtures for the subtle rules of the complete renderer: the
// sprite line buffer's priority rule, window edges and wrap, priority ties,
// semi-transparent sprites, affine and double-size sprite edges, 2D mapping,
// mosaic on sprites.
#include <gtest/gtest.h>

#include "render_complete/complete_fixture.h"

namespace {

constexpr uint16_t red = 0x001F, green = 0x03E0, blue = 0x7C00, grey = 0x4210;

// OBJ tile 1 solid colour 1, tile 2 transparent; OBJ palette 1 green.
complete_block sprite_block() {
    complete_block b;
    b.solid_tile(0x10000, 1, 1);
    b.obj_colour(1, green);
    b.obj_colour(2, blue);
    b.solid_tile(0x10000, 3, 2);
    b.reg(0, 0x1000 | 0x40); // OBJ on, 1D mapping
    return b;
}

// An 8 x 8 sprite at (x, 0) from `tile`, priority p, OBJ mode `mode`.
void small_sprite(complete_block& b, uint32_t n, uint32_t x, uint32_t tile, uint32_t p, uint32_t mode = 0) {
    b.sprite(n, static_cast<uint16_t>(mode << 10), static_cast<uint16_t>(x), static_cast<uint16_t>(tile | p << 10));
}

struct buffer_case {
    const char* name;
    uint32_t first_tile, first_priority, first_mode;
    uint32_t second_tile, second_priority, second_mode;
    uint8_t attr, index;
};

// Two sprites over pixel 0 in OAM order: the buffer's pixel after both.
TEST(complete_sprite_buffer, each_sprite_merges_by_the_line_buffers_rule) {
    constexpr uint8_t o = obj_opaque;
    const buffer_case cases[] = {
        // A transparent pixel of a smaller priority number lowers the stored
        // priority of a colour written before, keeping the colour.
        {"transparent_front_lowers_priority", 1, 3, 0, 2, 0, 0, 0 | o, 1},
        {"transparent_semi_sets_the_flag", 1, 3, 0, 2, 1, 1, 1 | o | obj_semi, 1},
        {"transparent_behind_changes_nothing", 1, 1, 0, 2, 2, 0, 1 | o, 1},
        // No colour yet: an opaque pixel is written whatever the priority a
        // transparent one left.
        {"opaque_after_transparent_front", 2, 0, 0, 1, 2, 0, 2 | o, 1},
        {"transparent_alone_lowers_priority", 2, 1, 1, 2, 3, 0, 1 | obj_semi, 0},
        {"smaller_number_overwrites", 1, 2, 0, 3, 1, 0, 1 | o, 2},
        {"equal_priority_keeps_the_first", 1, 1, 0, 3, 1, 1, 1 | o, 1},
        {"larger_number_does_not_overwrite", 1, 0, 0, 3, 2, 0, 0 | o, 1},
        // OBJ-window sprites only mark the window.
        {"window_sprite_marks_only", 1, 2, 0, 3, 0, 2, 2 | o | obj_window, 1},
        {"window_kept_under_a_later_colour", 1, 0, 2, 3, 1, 0, 1 | o | obj_window, 2},
        {"transparent_window_sprite_marks_nothing", 2, 0, 2, 2, 3, 0, 3, 0},
    };
    for (const buffer_case& c : cases) {
        complete_block b = sprite_block();
        for (uint32_t n = 2; n < 128; ++n) b.sprite(n, 160, 0, 0);
        small_sprite(b, 0, 0, c.first_tile, c.first_priority, c.first_mode);
        small_sprite(b, 1, 0, c.second_tile, c.second_priority, c.second_mode);
        const complete_obj_line o = b.objects(3);
        EXPECT_EQ(o.attr[0], c.attr) << c.name;
        EXPECT_EQ(o.index[0], c.index) << c.name;
        EXPECT_EQ(o.attr[8], 3) << c.name << ": a pixel no sprite reaches";
    }
}

// The rule games use to put a sprite behind a background by priority: a
// sprite of priority 3 drawn first, a transparent one of priority 0 over it;
// BG0 of priority 1 lies behind the sprite's colour.
TEST(complete_sprite_buffer, a_lowered_priority_puts_the_colour_in_front_of_the_background) {
    complete_block b = sprite_block();
    b.solid_tile(0, 1, 1);
    b.bg_colour(1, red);
    b.text_bg(0, 1, 31, 1);
    b.reg(0, 0x1100 | 0x40);
    for (uint32_t n = 0; n < 128; ++n) b.sprite(n, 160, 0, 0);
    small_sprite(b, 0, 0, 1, 3);
    small_sprite(b, 1, 4, 2, 0);
    const std::vector<uint16_t> row = b.row(2);
    EXPECT_EQ(row[0], red);    // priority 3: behind BG0
    EXPECT_EQ(row[4], green);  // lowered to 0 by the transparent sprite
    EXPECT_EQ(row[8], red);    // the transparent sprite alone: no colour

}

struct window_case {
    const char* name;
    uint8_t x1, x2, y1, y2;
    int32_t line;
    int32_t inside_from[2], inside_to[2]; // the spans of pixels inside
};

// WIN0 shows BG0, the outside nothing: which pixels are inside.
TEST(complete_windows, edges_clip_at_the_screen_and_wrap_when_reversed) {
    const window_case cases[] = {
        {"plain", 10, 20, 0, 160, 5, {10, 0}, {20, 0}},
        {"x_wraps", 200, 40, 0, 160, 5, {0, 200}, {40, 240}},
        {"equal_edges_cover_nothing", 50, 50, 0, 160, 5, {0, 0}, {0, 0}},
        {"both_past_the_edge", 245, 250, 0, 160, 5, {0, 0}, {0, 0}},
        {"reversed_past_the_edge", 250, 245, 0, 160, 5, {0, 0}, {240, 0}},
        {"x2_past_the_edge", 230, 255, 0, 160, 5, {230, 0}, {240, 0}},
        {"line_below", 10, 20, 6, 160, 5, {0, 0}, {0, 0}},
        {"y_wraps", 10, 20, 150, 10, 5, {10, 0}, {20, 0}},
        {"y_wraps_outside", 10, 20, 150, 10, 100, {0, 0}, {0, 0}},
        {"y2_is_exclusive", 10, 20, 0, 5, 5, {0, 0}, {0, 0}},
    };
    for (const window_case& c : cases) {
        complete_block b;
        b.solid_tile(0, 1, 1);
        b.bg_colour(0, grey);
        b.bg_colour(1, red);
        b.text_bg(0, 0, 31, 1);
        b.reg(0x40, static_cast<uint16_t>(c.x1 << 8 | c.x2));
        b.reg(0x44, static_cast<uint16_t>(c.y1 << 8 | c.y2));
        b.reg(0x48, 0x01);
        b.reg(0x4A, 0x00);
        b.reg(0, 0x0100 | 0x2000);
        const std::vector<uint16_t> row = b.row(c.line);
        for (int32_t x = 0; x < 240; ++x) {
            const bool inside = (x >= c.inside_from[0] && x < c.inside_to[0]) || (x >= c.inside_from[1] && x < c.inside_to[1]);
            ASSERT_EQ(row[x], inside ? red : grey) << c.name << ", pixel " << x;
        }
    }
}

// The OBJ window needs DISPCNT bit 12 (as in effect) as well as bit 15.
TEST(complete_windows, the_obj_window_needs_the_obj_layer_on) {
    complete_block b = sprite_block();
    b.solid_tile(0, 1, 1);
    b.bg_colour(0, grey);
    b.bg_colour(1, red);
    b.text_bg(0, 0, 31, 1);
    for (uint32_t n = 0; n < 128; ++n) b.sprite(n, 160, 0, 0);
    small_sprite(b, 0, 16, 1, 0, 2);
    b.reg(0x4A, 0x01 << 8); // the OBJ window shows BG0, the outside nothing
    b.reg(0, 0x40 | 0x0100 | 0x1000 | 0x8000);
    std::vector<uint16_t> row = b.row(0);
    EXPECT_EQ(row[15], grey);
    EXPECT_EQ(row[16], red);
    EXPECT_EQ(row[23], red);
    EXPECT_EQ(row[24], grey);
    b.reg(0, 0x40 | 0x0100 | 0x8000);
    row = b.row(0);
    EXPECT_EQ(row[16], grey) << "no OBJ window: every pixel outside";
}

// Equal priorities: the lower background number in front; a sprite in front
// of a background of its own priority.
TEST(complete_priorities, ties_go_to_the_lower_number_and_to_the_sprite) {
    complete_block b = sprite_block();
    b.solid_tile(0, 1, 1);
    b.solid_tile(0, 2, 2);
    b.bg_colour(1, red);
    b.bg_colour(2, blue);
    b.text_bg(1, 2, 30, 1);
    b.text_bg(0, 2, 31, 2);
    for (uint32_t n = 0; n < 128; ++n) b.sprite(n, 160, 0, 0);
    small_sprite(b, 0, 0, 1, 2);
    small_sprite(b, 1, 8, 1, 3);
    b.reg(0, 0x40 | 0x0300 | 0x1000);
    const std::vector<uint16_t> row = b.row(1);
    EXPECT_EQ(row[0], green);
    EXPECT_EQ(row[8], blue);
    EXPECT_EQ(row[16], blue);
}

// A semi-transparent sprite blends with a second target below it whatever
// BLDCNT's mode and the window's effect bit, and not otherwise.
TEST(complete_effects, a_semi_transparent_sprite_blends_only_over_a_second_target) {
    complete_block b = sprite_block();
    b.solid_tile(0, 1, 1);
    b.bg_colour(1, 0x0010);   // red 16
    b.obj_colour(1, 0x0008);  // red 8
    b.text_bg(0, 1, 31, 1);
    for (uint32_t n = 0; n < 128; ++n) b.sprite(n, 160, 0, 0);
    small_sprite(b, 0, 0, 1, 0, 1);
    b.reg(0x52, 16 | 8 << 8);  // 8 * 16 / 16 + 16 * 8 / 16 = 16
    b.reg(0x48, 0x11);         // WIN0: BG0 and OBJ, no effect
    b.reg(0x40, 0 << 8 | 240);
    b.reg(0x44, 0 << 8 | 160);
    b.reg(0, 0x40 | 0x0100 | 0x1000 | 0x2000);
    b.reg(0x50, 0x01 << 8);    // mode none, BG0 a second target
    EXPECT_EQ(b.row(0)[0], 16);
    b.reg(0x50, 0x02 << 8);    // BG1 the second target: BG0 is not one
    EXPECT_EQ(b.row(0)[0], 8);
    b.reg(0x48, 0x31);         // brightness up in the window, OBJ not a first target: the sprite is
    b.reg(0x50, 0x01 | 2 << 6);
    b.reg(0x54, 16);
    EXPECT_EQ(b.row(0)[0], 8);
    b.reg(0x50, 0x10 | 2 << 6);  // OBJ a first target: brighter, since nothing is a second target
    EXPECT_EQ(b.row(0)[0], 0x7FFF);
}

// The effect arithmetic at its edges: coefficients capped at 16, the alpha
// sum capped at 31, the backdrop never blended as the first target.
TEST(complete_effects, coefficients_cap_and_the_backdrop_has_nothing_below) {
    complete_block b;
    b.solid_tile(0, 1, 1);
    b.bg_colour(0, 0x001F);
    b.bg_colour(1, 0x0014);   // red 20
    b.text_bg(0, 0, 31, 0x0001);
    for (uint32_t i = 0; i < 1024; i += 2) b.put16(31 * 0x800 + 2 * i, 0); // every other tile transparent
    b.reg(0, 0x0100);
    b.reg(0x50, 0x01 | 1 << 6 | 0x20 << 8);
    b.reg(0x52, 31 | 31 << 8); // both 16: 20 + 31 capped
    std::vector<uint16_t> row = b.row(0);
    EXPECT_EQ(row[8], 31);
    EXPECT_EQ(row[0], 0x1F) << "the backdrop";
    b.reg(0x50, 0x20 | 1 << 6 | 0x20 << 8);
    EXPECT_EQ(b.row(0)[0], 0x1F) << "a backdrop first target is never blended";
    b.reg(0x50, 0x01 | 3 << 6);
    b.reg(0x54, 31);
    EXPECT_EQ(b.row(0)[8], 0) << "EVY 31 acts as 16";
}

// 2D mapping: a 256-colour sprite's tile number ignores bit 0, and tile rows
// are 32 tiles apart; 1D mapping uses bit 0.
TEST(complete_sprites, two_dimensional_mapping_of_256_colour_sprites) {
    complete_block b = sprite_block();
    for (uint32_t n = 0; n < 128; ++n) b.sprite(n, 160, 0, 0);
    // 256-colour tile at units 4-5: colour 7; units 6-7: colour 9; the tile
    // row below in 2D (units 36-37): colour 5.
    std::memset(b.data() + 0x10000 + 4 * 32, 7, 64);
    std::memset(b.data() + 0x10000 + 6 * 32, 9, 64);
    std::memset(b.data() + 0x10000 + 36 * 32, 5, 64);
    b.obj_colour(7, red);
    b.obj_colour(9, blue);
    b.obj_colour(5, grey);
    // 8 x 16, tile 5 (odd).
    b.sprite(0, 0x2000 | 2u << 14, 0, 5);
    b.reg(0, 0x1000);  // 2D
    EXPECT_EQ(b.row(0)[0], red);
    EXPECT_EQ(b.row(8)[0], grey);
    b.reg(0, 0x1040);  // 1D: tile 5 from unit 5, the next row at unit 7
    EXPECT_EQ(b.objects(8).index[0], 9);
}

// Affine sprites: a transparent texel lowers the priority inside the
// texture only, not in the rest of a double-size box; in a bitmap mode a
// tile number below 512 hides the sprite.
TEST(complete_sprites, affine_texture_edges_and_bitmap_mode_tiles) {
    complete_block b = sprite_block();
    for (uint32_t n = 0; n < 128; ++n) b.sprite(n, 160, 0, 0);
    // Group 0: identity.  Sprite 0: 8 x 8 opaque, priority 3, at x 0-15.
    b.put16(0x20000 + 6, 256);
    b.put16(0x20000 + 30, 256);
    for (uint32_t x = 0; x < 16; ++x) small_sprite(b, 0, 0, 1, 3);
    b.sprite(0, 0, 0, 1 | 3 << 10);
    b.sprite(1, 0, 8, 1 | 3 << 10);
    // Sprite 2: double size (16 x 16 box at 0), transparent tile 2, priority 0:
    // its texture covers the box's 4-11.
    b.sprite(2, 0x0300, 0, 2);
    const complete_obj_line o = b.objects(4);
    EXPECT_EQ(o.attr[3], 3 | obj_opaque);
    EXPECT_EQ(o.attr[4], 0 | obj_opaque);
    EXPECT_EQ(o.attr[11], 0 | obj_opaque);
    EXPECT_EQ(o.attr[12], 3 | obj_opaque);
    EXPECT_EQ(b.objects(2).attr[4], 3 | obj_opaque) << "line 2 of the box lies above the texture";

    b.solid_tile(0x10000, 513, 1);
    b.reg(0, 0x1040 | 3);
    EXPECT_EQ(b.objects(4).attr[0], 3) << "tile 1 in mode 3";
    b.sprite(0, 0, 0, 513 | 3 << 10);
    EXPECT_EQ(b.objects(4).attr[0], 3 | obj_opaque);
}

// A sprite's box wraps at line 256 and X is 9-bit signed; a 128-line
// double-size box wraps as any other.
TEST(complete_sprites, boxes_wrap_at_the_edges) {
    complete_block b = sprite_block();
    for (uint32_t n = 0; n < 128; ++n) b.sprite(n, 160, 0, 0);
    b.sprite(0, 250, 510, 1);              // 8 x 8 at y 250, x -2: lines 0-1, pixels 0-5
    EXPECT_EQ(b.objects(1).attr[5], obj_opaque);
    EXPECT_EQ(b.objects(1).attr[6], 3);
    EXPECT_EQ(b.objects(2).attr[0], 3);
    b.put16(0x20000 + 6, 256);
    b.put16(0x20000 + 30, 256);
    std::memset(b.data() + 0x10000, 0x11, 0x8000);
    // 64 x 64 double size at y 200: a 128-line box over lines 200-255 and
    // 0-71, the texture on its lines 32-95 (232-255, 0-39), columns 32-95.
    b.sprite(0, 0x0300 | 200 | 0u << 14, 0 | 3u << 14, 1);
    EXPECT_EQ(b.objects(39).attr[95], obj_opaque) << "the texture's corner";
    EXPECT_EQ(b.objects(39).attr[96], 3) << "right of the texture";
    EXPECT_EQ(b.objects(40).attr[64], 3) << "below the texture, inside the box";
    EXPECT_EQ(b.objects(72).attr[64], 3) << "below the box";
}

// Sprite mosaic: the buffer holds the sprite's own columns of its vertical
// block's first line, flagged; the line read out shows each horizontal
// block as the held pixel gives it, on both paths.
TEST(complete_sprites, mosaic_blocks_from_the_buffer_read_out) {
    complete_block b = sprite_block();
    for (uint32_t n = 0; n < 128; ++n) b.sprite(n, 160, 0, 0);
    // Columns of colours 1-8 in tile 4 (16 colours): pixel i has colour i + 1.
    for (uint32_t row = 0; row < 8; ++row) {
        b.data()[0x10000 + 4 * 32 + 4 * row] = 0x21;
        b.data()[0x10000 + 4 * 32 + 4 * row + 1] = 0x43;
        b.data()[0x10000 + 4 * 32 + 4 * row + 2] = 0x65;
        b.data()[0x10000 + 4 * 32 + 4 * row + 3] = 0x87;
    }
    for (uint32_t i = 1; i <= 8; ++i) b.obj_colour(i, static_cast<uint16_t>(0x0421 * i));
    b.bg_colour(0, 0x7C00);
    b.reg(0x4C, 3 << 8 | 3 << 12); // 4 x 4 blocks
    b.sprite(0, 0x1000 | 2, 2, 4);  // at (2, 2), mosaic: columns 2-9
    const complete_obj_line on_line_5 = b.objects(5); // block of lines 4-7: from line 4
    for (int32_t x = 2; x < 10; ++x) {
        EXPECT_EQ(on_line_5.index[x], x - 1) << "column " << x;
        EXPECT_EQ(on_line_5.attr[x], obj_opaque | obj_mosaic) << "column " << x;
    }
    EXPECT_EQ(b.objects(3).attr[4], 3) << "line 3's block starts at line 0, above the sprite";
    // Read out with blocks 4 wide: 2-3 the sprite's column 0 (the held pixel
    // was empty), 4-7 its column 2, 8-9 its column 6, from 10 the backdrop.
    const std::vector<uint16_t> row = b.row(5);
    for (int32_t x = 0; x < 16; ++x) {
        const int32_t column = x < 2 ? -1 : x < 4 ? 0 : x < 8 ? 2 : x < 10 ? 6 : -1;
        EXPECT_EQ(row[x], column < 0 ? 0x7C00 : 0x0421 * (column + 1)) << "pixel " << x;
    }
}

} // namespace
