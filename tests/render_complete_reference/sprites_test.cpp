// The sprite line buffer's sprites: the 12 shapes and sizes, 1D and 2D
// mapping (a 256-colour sprite's tile number losing bit 0 in 2D, tile numbers
// wrapping within sprite tile memory), flips, X as 9-bit signed, Y wrapping at
// 256, affine sprites (the texture inside a double-size box, the parameter
// groups, the 128-line box past line 255), the bitmap modes' tile rule, the
// attributes that hide a sprite, and mosaic as the buffer keeps it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "support/complete_scene.h"

namespace {

class sprites : public complete_scene {
protected:
    // A 16 x 8 256-colour sprite at tile 8 (1D): texture pixel (tx, ty)
    // holds colour ty * 16 + tx + 1.
    void pattern_16x8() {
        for (int ty = 0; ty < 8; ++ty)
            for (int tx = 0; tx < 16; ++tx)
                obj_tile256(8 + (tx / 8) * 2, tx % 8, ty, static_cast<uint8_t>(ty * 16 + tx + 1));
    }
    static int pattern_index(int tx, int ty) { return ty * 16 + tx + 1; }
    // Every 16-colour pixel of sprite tile memory is colour 1.
    void all_colour_1() { std::fill(block.begin() + 0x10000, block.begin() + 0x18000, 0x11); }
};

// The buffer's column x holds nothing.
testing::AssertionResult empty_at(const complete_obj_line& o, int x) {
    if (o.attr[x] == 3 && o.index[x] == 0) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "column " << x << " holds index " << int(o.index[x]) << " attr "
                                       << int(o.attr[x]);
}
// The buffer's column x holds `index` at priority 0, opaque.
testing::AssertionResult holds(const complete_obj_line& o, int x, int index) {
    if (o.attr[x] == obj_opaque && o.index[x] == index) return testing::AssertionSuccess();
    return testing::AssertionFailure() << "column " << x << " holds index " << int(o.index[x]) << " attr "
                                       << int(o.attr[x]) << ", want index " << index;
}

struct size_case {
    int shape, size, w, h;
};

TEST_P(sprites, the_twelve_shapes_and_sizes_cover_their_rectangles) {
    const size_case cases[] = {
        {0, 0, 8, 8},   {0, 1, 16, 16}, {0, 2, 32, 32}, {0, 3, 64, 64}, {1, 0, 16, 8},  {1, 1, 32, 8},
        {1, 2, 32, 16}, {1, 3, 64, 32}, {2, 0, 8, 16},  {2, 1, 8, 32},  {2, 2, 16, 32}, {2, 3, 32, 64},
    };
    all_colour_1();
    io(io_dispcnt, 0x1040);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "shape " << c.shape << " size " << c.size);
        oam(0, static_cast<uint16_t>(20 | c.shape << 14), static_cast<uint16_t>(10 | c.size << 14), 0);
        for (int line : {20, 20 + c.h - 1}) {
            const complete_obj_line o = objects_of(line);
            for (int x = 0; x < 240; ++x) {
                if (x >= 10 && x < 10 + c.w) EXPECT_TRUE(holds(o, x, 1));
                else EXPECT_TRUE(empty_at(o, x));
            }
        }
        const complete_obj_line below = objects_of(20 + c.h);
        EXPECT_TRUE(empty_at(below, 10));
        EXPECT_TRUE(empty_at(objects_of(19), 10));
    }
    // Shape 3 has no size: not shown.
    oam(0, static_cast<uint16_t>(20 | 3 << 14), 10, 0);
    EXPECT_TRUE(empty_at(objects_of(20), 10));
}

struct mapping_case {
    bool colours256, one_dimensional;
    int tile;
    int units[4]; // the 32-byte unit each 8 x 8 quarter starts at: top left, top right, bottom left, bottom right
};

TEST_P(sprites, one_and_two_dimensional_mapping_find_each_tile_of_the_sprite) {
    const mapping_case cases[] = {
        {false, true, 4, {4, 5, 6, 7}},
        {false, false, 4, {4, 5, 36, 37}},          // 2D: a tile row is 32 tiles on
        {true, true, 5, {5, 7, 9, 11}},             // 1D keeps bit 0
        {true, false, 5, {4, 6, 36, 38}},           // 2D drops it
        {true, true, 4, {4, 6, 8, 10}},
        {false, true, 1023, {1023, 0, 1, 2}},       // tile numbers wrap
        {false, false, 1000, {1000, 1001, 8, 9}},
        {true, false, 1023, {1022, 0, 30, 32}},
    };
    io(io_bldcnt, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "256 " << c.colours256 << " 1D " << c.one_dimensional << " tile " << c.tile);
        // Each byte tells which 32-byte unit of sprite tile memory it lies in.
        for (uint32_t o = 0; o < 0x8000; ++o) {
            const int u = static_cast<int>(o / 32);
            block[0x10000 + o] = static_cast<uint8_t>(c.colours256 ? u % 255 + 1 : (u % 15 + 1) * 0x11);
        }
        io(io_dispcnt, static_cast<uint16_t>(0x1000 | (c.one_dimensional ? 0x40 : 0)));
        oam(0, static_cast<uint16_t>(c.colours256 ? 0x2000 : 0), 1 << 14, static_cast<uint16_t>(c.tile)); // 16 x 16
        for (int line : {0, 12}) {
            const complete_obj_line o = objects_of(line);
            for (int quarter_x = 0; quarter_x < 2; ++quarter_x) {
                int u = c.units[(line / 8) * 2 + quarter_x];
                // A 256-colour tile's rows 4-7 lie in its second unit.
                if (c.colours256 && line % 8 >= 4) u = (u + 1) & 1023;
                EXPECT_TRUE(holds(o, quarter_x * 8 + 3, c.colours256 ? u % 255 + 1 : u % 15 + 1)) << "line " << line;
            }
        }
    }
}

struct flip_case {
    bool colours256, hflip, vflip;
};

TEST_P(sprites, flips_mirror_the_texture_in_both_colour_depths) {
    const flip_case cases[] = {
        {true, false, false},  {true, true, false},  {true, false, true},  {true, true, true},
        {false, false, false}, {false, true, false}, {false, false, true}, {false, true, true},
    };
    pattern_16x8();
    // A 16-colour 8 x 8 sprite at tile 2, palette bank 2: colour (tx + 3 ty) mod 15 + 1.
    for (int ty = 0; ty < 8; ++ty)
        for (int tx = 0; tx < 8; ++tx) obj_tile16(2, tx, ty, static_cast<uint8_t>((tx + 3 * ty) % 15 + 1));
    io(io_dispcnt, 0x1040);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "256 " << c.colours256 << " h " << c.hflip << " v " << c.vflip);
        const uint16_t flips = static_cast<uint16_t>(c.hflip << 12 | c.vflip << 13);
        if (c.colours256) oam(0, 0x2000 | 1 << 14, static_cast<uint16_t>(50 | flips), 8);
        else oam(0, 0, static_cast<uint16_t>(50 | flips), 2 | 2 << 12);
        const int w = c.colours256 ? 16 : 8;
        for (int line : {0, 5}) {
            const complete_obj_line o = objects_of(line);
            for (int bx = 0; bx < w; ++bx) {
                const int tx = c.hflip ? w - 1 - bx : bx, ty = c.vflip ? 7 - line : line;
                EXPECT_TRUE(holds(o, 50 + bx, c.colours256 ? pattern_index(tx, ty) : 32 + (tx + 3 * ty) % 15 + 1));
            }
            EXPECT_TRUE(empty_at(o, 50 + w));
        }
    }
}

struct x_case {
    uint16_t attr_x;
    int x; // as 9-bit signed
};

TEST_P(sprites, x_is_9_bit_signed_and_the_screen_clips_the_sprite) {
    const x_case cases[] = {{504, -8}, {0, 0}, {232, 232}, {239, 239}, {240, 240}, {255, 255},
                            {256, -256}, {496, -16}, {497, -15}, {511, -1}};
    pattern_16x8();
    io(io_dispcnt, 0x1040);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "X " << c.attr_x);
        oam(0, 0x2000 | 1 << 14, c.attr_x, 8);
        const complete_obj_line o = objects_of(2);
        for (int x = 0; x < 240; ++x) {
            const int bx = x - c.x;
            if (bx >= 0 && bx < 16) EXPECT_TRUE(holds(o, x, pattern_index(bx, 2)));
            else EXPECT_TRUE(empty_at(o, x));
        }
    }
}

struct y_case {
    int y, line, row; // row -1: not covered
};

TEST_P(sprites, y_wraps_at_256) {
    const y_case cases[] = {{250, 0, 6}, {250, 25, 31}, {250, 26, -1}, {250, 159, -1},
                            {150, 150, 0}, {150, 159, 9}, {150, 149, -1}, {0, 31, 31}, {0, 32, -1}, {255, 0, 1}};
    // An 8 x 32 16-colour sprite (1D, tiles 0-3): row r is colour r mod 15 + 1.
    for (int r = 0; r < 32; ++r)
        for (int x = 0; x < 8; ++x) obj_tile16(r / 8, x, r % 8, static_cast<uint8_t>(r % 15 + 1));
    io(io_dispcnt, 0x1040);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "Y " << c.y << " line " << c.line);
        oam(0, static_cast<uint16_t>(c.y | 2 << 14), 1 << 14, 0);
        const complete_obj_line o = objects_of(c.line);
        if (c.row < 0) EXPECT_TRUE(empty_at(o, 0));
        else EXPECT_TRUE(holds(o, 0, c.row % 15 + 1));
    }
}

TEST_P(sprites, an_affine_sprite_draws_its_texture_about_the_centre_of_its_box) {
    pattern_16x8();
    io(io_dispcnt, 0x1040);
    affine_group(5, 256, 0, 0, 256);
    affine_group(24, 256, 0, 0, 256);
    // Double size at (20, 30): a 32 x 16 box, the texture in its middle
    // (box columns 8-23, lines 4-11), nothing in the rest.
    oam(0, 30 | 0x0300 | 0x2000 | 1 << 14, 20 | 5 << 9, 8);
    for (int line = 28; line < 48; ++line) {
        SCOPED_TRACE(line);
        const complete_obj_line o = objects_of(line);
        for (int x = 0; x < 240; ++x) {
            const int tx = x - 20 - 8, ty = line - 30 - 4;
            if (tx >= 0 && tx < 16 && ty >= 0 && ty < 8) EXPECT_TRUE(holds(o, x, pattern_index(tx, ty)));
            else EXPECT_TRUE(empty_at(o, x));
        }
    }
    // Group 24 sets attribute 1's bits 12 and 13, which are no flips for an
    // affine sprite: the plain texture in a 16 x 8 box.
    oam(0, 30 | 0x0100 | 0x2000 | 1 << 14, 20 | 24 << 9, 8);
    const complete_obj_line plain = objects_of(33);
    for (int bx = 0; bx < 16; ++bx) EXPECT_TRUE(holds(plain, 20 + bx, pattern_index(bx, 3)));
    // (PA PB; PC PD) = (0 1; 1 0) transposes an 8 x 8 sprite.
    for (int ty = 0; ty < 8; ++ty)
        for (int tx = 0; tx < 8; ++tx) obj_tile16(2, tx, ty, static_cast<uint8_t>((tx + 3 * ty) % 15 + 1));
    affine_group(31, 0, 256, 256, 0);
    oam(0, 0x0100, 100 | 31 << 9, 2);
    for (int line = 0; line < 8; ++line) {
        const complete_obj_line o = objects_of(line);
        for (int bx = 0; bx < 8; ++bx) EXPECT_TRUE(holds(o, 100 + bx, (line + 3 * bx) % 15 + 1)) << "line " << line;
    }
}

TEST_P(sprites, a_128_line_double_size_box_wraps_past_line_255) {
    // 64 x 64, 16 colours, 1D (tiles 0-63): row r is colour r mod 15 + 1.
    for (int r = 0; r < 64; ++r)
        for (int x = 0; x < 64; ++x) obj_tile16((r / 8) * 8 + x / 8, x % 8, r % 8, static_cast<uint8_t>(r % 15 + 1));
    io(io_dispcnt, 0x1040);
    affine_group(0, 256, 0, 0, 256);
    oam(0, 200 | 0x0300, 0 | 3 << 14, 0); // box lines 200-255 and 0-71; texture box lines 32-95
    const struct {
        int line, row;
    } cases[] = {{0, 24}, {39, 63}, {40, -1}, {71, -1}, {72, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const complete_obj_line o = objects_of(c.line);
        for (int x = 0; x < 128; ++x) {
            if (c.row >= 0 && x >= 32 && x < 96) EXPECT_TRUE(holds(o, x, c.row % 15 + 1));
            else EXPECT_TRUE(empty_at(o, x));
        }
    }
}

TEST_P(sprites, an_affine_sprites_transparent_texture_lowers_the_priority_but_the_rest_of_its_box_does_not) {
    all_colour_1();
    // Tile 100: transparent.
    std::fill(block.begin() + 0x10000 + 100 * 32, block.begin() + 0x10000 + 101 * 32, 0);
    io(io_dispcnt, 0x1040);
    affine_group(0, 256, 0, 0, 256);
    oam(0, 1 << 14, 16, 3 << 10);                       // 16 x 8 at column 16, priority 3
    oam(1, 0x0300, 16, 100);                             // 8 x 8 double size: box columns 16-31
    for (int line : {2, 4}) {
        SCOPED_TRACE(line);
        const complete_obj_line o = objects_of(line);
        for (int x = 16; x < 32; ++x) {
            // Line 4 is texture row 0; the texture spans box columns 4-11.
            const bool texture = line == 4 && x >= 20 && x < 28;
            EXPECT_EQ(o.attr[x], (texture ? 0 : 3) | obj_opaque) << "column " << x;
        }
    }
}

struct tile_rule_case {
    int mode;
    int tile;
    bool shown;
};

TEST_P(sprites, in_the_bitmap_modes_a_tile_number_below_512_hides_the_sprite) {
    const tile_rule_case cases[] = {{3, 511, false}, {3, 512, true}, {4, 0, false}, {5, 1023, true},
                                    {4, 500, false}, {0, 0, true},   {2, 100, true}, {5, 513, true}};
    all_colour_1();
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " tile " << c.tile);
        io(io_dispcnt, static_cast<uint16_t>(0x1040 | c.mode));
        // 64 x 64: tile 500 reaches tiles past 512, no matter.
        oam(0, 0, 3 << 14, static_cast<uint16_t>(c.tile));
        const complete_obj_line o = objects_of(0);
        if (c.shown) EXPECT_TRUE(holds(o, 0, 1));
        else EXPECT_TRUE(empty_at(o, 0));
    }
}

struct hidden_case {
    const char* what;
    uint16_t attr0;
    bool shown;
};

TEST_P(sprites, the_disable_bit_obj_mode_3_and_modes_6_and_7_hide_sprites) {
    const hidden_case cases[] = {
        {"normal", 0x0000, true},        {"disabled", 0x0200, false},   {"affine", 0x0100, true},
        {"double size", 0x0300, true},   {"OBJ mode 3", 0x0C00, false}, {"semi", 0x0400, true},
    };
    all_colour_1();
    affine_group(0, 256, 0, 0, 256);
    io(io_dispcnt, 0x1040);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        oam(0, c.attr0, 0 | 1 << 14, 0); // 16 x 16 (in a double-size box, columns 8-23 of 0-31)
        const complete_obj_line o = objects_of(8);
        if (c.shown) EXPECT_EQ(o.attr[12] & obj_opaque, obj_opaque);
        else EXPECT_TRUE(empty_at(o, 12));
    }
    oam(0, 0, 1 << 14, 0);
    for (uint16_t mode : {6, 7}) {
        io(io_dispcnt, static_cast<uint16_t>(0x1040 | mode));
        EXPECT_TRUE(empty_at(objects_of(8), 0)) << "mode " << mode;
    }
}

// A sprite with mosaic fills the buffer at its own columns (its horizontal
// blocks are made at read-out, line_test's matter) from its vertical
// block's first line, and marks with obj_mosaic each column where it sets
// the priority; an affine one's box columns outside its texture are
// transparent pixels of it.  An OBJ-window sprite keeps its blocks here.
TEST_P(sprites, mosaic_fills_own_columns_from_the_vertical_blocks_first_line) {
    pattern_16x8();
    io(io_dispcnt, 0x1040);
    io(io_mosaic, 0x23FF); // sprite blocks 4 wide, 3 high; the BG sizes are no matter
    affine_group(0, 256, 0, 0, 256);
    const struct {
        const char* what;
        uint16_t attr0, attr1;
    } cases[] = {
        {"normal", 0x1000 | 0x2000 | 1 << 14, 3},
        {"h-flipped", 0x1000 | 0x2000 | 1 << 14, 3 | 1 << 12},
        {"affine", 0x1000 | 0x0100 | 0x2000 | 1 << 14, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        oam(0, c.attr0, c.attr1, 8); // columns 3-18, lines 0-7
        const bool hflip = c.attr1 & (1 << 12);
        for (int line : {1, 4, 7}) {
            const complete_obj_line o = objects_of(line);
            const int ty = line - line % 3;
            for (int x = 0; x < 24; ++x) {
                const int bx = x - 3;
                if (x < 3 || x > 18) {
                    EXPECT_TRUE(empty_at(o, x)) << "line " << line;
                } else {
                    EXPECT_EQ(o.attr[x], obj_opaque | obj_mosaic) << "line " << line << " column " << x;
                    EXPECT_EQ(o.index[x], pattern_index(hflip ? 15 - bx : bx, ty))
                        << "line " << line << " column " << x;
                }
            }
        }
    }
    // A sprite from line 1: line 2's block starts at line 0, outside it.
    oam(0, 1 | 0x1000 | 0x2000 | 1 << 14, 3, 8);
    for (int x = 0; x < 24; ++x) EXPECT_TRUE(empty_at(objects_of(2), x));
    EXPECT_EQ(objects_of(3).index[4], pattern_index(1, 2));
}

TEST_P(sprites, mosaic_flags_follow_the_sprite_that_last_set_the_priority) {
    all_colour_1();
    io(io_dispcnt, 0x1040);
    io(io_mosaic, 0x0200); // 3 wide
    affine_group(0, 256, 0, 0, 256);
    // Affine 8 x 8 in a double-size box at X = 3: box 3-18, texture 7-14;
    // priority 1.  Outside the texture its columns are transparent pixels.
    oam(0, 0x1000 | 0x0300, 3, 1 << 10);
    complete_obj_line o = objects_of(4);
    for (int x = 3; x < 19; ++x) {
        const bool texture = x >= 7 && x < 15;
        EXPECT_EQ(o.attr[x], (texture ? obj_opaque : 0) | obj_mosaic | 1) << "column " << x;
    }
    EXPECT_TRUE(empty_at(o, 2));
    EXPECT_TRUE(empty_at(o, 19));
    // A plain sprite of priority 0 over columns 11-18 takes the priority,
    // and with it the flag (none), opaque or transparent.
    for (int t = 0; t < 4; ++t) fill_obj_tile16(512 + t, 0); // transparent tiles from 512
    oam(1, 0, 11, 0);          // opaque, 8 wide: 11-18
    o = objects_of(4);
    for (int x = 11; x < 19; ++x) EXPECT_EQ(o.attr[x], obj_opaque) << "column " << x;
    oam(1, 0, 11, 512);        // transparent
    o = objects_of(4);
    for (int x = 11; x < 15; ++x) EXPECT_EQ(o.attr[x], obj_opaque) << "column " << x;
    for (int x = 15; x < 19; ++x) EXPECT_EQ(o.attr[x], 0) << "column " << x;
    // A transparent pixel of priority 3 over no sprite sets no priority: no flag.
    oam(0, 0x0200, 0, 0);
    oam(1, 0x1000, 11, 512 | 3 << 10);
    o = objects_of(4);
    for (int x = 11; x < 19; ++x) EXPECT_TRUE(empty_at(o, x));
}

TEST_P(sprites, an_obj_window_sprite_with_mosaic_takes_its_blocks_first_column) {
    pattern_16x8();
    // Column 5 (on screen 8 with the sprite at 3) transparent.
    for (int ty = 0; ty < 8; ++ty) obj_tile256(8, 5, ty, 0);
    io(io_dispcnt, 0x1040);
    io(io_mosaic, 0x0300); // 4 wide
    oam(0, 0x1000 | 0x0800 | 0x2000 | 1 << 14, 3, 8); // OBJ window, columns 3-18
    const complete_obj_line o = objects_of(2);
    for (int x = 0; x < 24; ++x) {
        const int start = x - x % 4; // the block's first column: 0 lies outside, 8 is transparent
        const bool window = x >= 3 && x < 19 && start >= 3 && start != 8;
        EXPECT_EQ(o.attr[x], window ? 3 | obj_window : 3) << "column " << x;
    }
}

PIXTREL_COMPLETE_RENDERERS(sprites);

} // namespace
