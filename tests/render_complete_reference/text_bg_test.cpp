// Text backgrounds: the four screen sizes with their screen blocks, the
// 9-bit scroll wrapping around each, flips in both colour depths, palette
// banks, mosaic on the screen grid, and what lies past 64 KiB of video RAM.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "support/complete_scene.h"

namespace {

// 16-colour tile t's pixel (x, y) and 256-colour tile t's.
uint8_t pattern16(int t, int x, int y) { return static_cast<uint8_t>((t * 7 + y * 3 + x) % 15 + 1); }
uint8_t pattern256(int t, int x, int y) { return static_cast<uint8_t>((t * 13 + y * 8 + x) % 255 + 1); }

class text_bg : public complete_scene {
protected:
    // BG0, 16 colours, character base 0, screen blocks from 16, size `size`.
    // Every tile holds its pattern; entry (c, r) of screen block 16 + s names
    // tile r * 32 + c with palette bank s.
    void lay_out_16(int size) {
        for (int t = 0; t < 1024; ++t)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) tile16(0, t, x, y, pattern16(t, x, y));
        for (int s = 0; s < 4; ++s)
            for (int r = 0; r < 32; ++r)
                for (int c = 0; c < 32; ++c) map_entry(16 + s, c, r, static_cast<uint16_t>((r * 32 + c) | s << 12));
        io(io_bg0cnt, static_cast<uint16_t>(16 << 8 | size << 14));
        io(io_dispcnt, 0x0100);
    }
    // The background as a picture: 256 or 512 wide and high, its 256 x 256
    // screen blocks SC0 | SC1 side by side when 512 wide, SC0 over SC1 when
    // 512 high, SC0 SC1 over SC2 SC3 when both.
    static uint16_t picture16(int size, int px, int py) {
        const int right = px / 256, lower = py / 256;
        const int s = size == 1 ? right : size == 2 ? lower : size == 3 ? 2 * lower + right : 0;
        const int tile = (py % 256 / 8) * 32 + px % 256 / 8;
        return scene_bg(s * 16 + pattern16(tile, px % 8, py % 8));
    }
};

struct scroll_case {
    int size;
    uint16_t hofs, vofs;
    int line;
};

TEST_P(text_bg, each_screen_size_shows_its_screen_blocks_scrolled_by_9_bits_and_wrapping) {
    const scroll_case cases[] = {
        {0, 0, 0, 0},     {0, 300, 0, 10},   {0, 0, 300, 159},  {0, 0xFFFF, 0xFFFF, 1}, // 511: like 255
        {1, 0, 0, 0},     {1, 200, 5, 20},   {1, 400, 0, 3},    {1, 0xFE00 | 511, 0, 0}, // bits above 8 ignored
        {2, 100, 0, 0},   {2, 0, 250, 10},   {2, 300, 500, 150}, {2, 0, 511, 1},
        {3, 0, 0, 0},     {3, 270, 260, 100}, {3, 500, 400, 159}, {3, 17, 511, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " hofs " << c.hofs << " vofs " << c.vofs << " line "
                                        << c.line);
        lay_out_16(c.size);
        io(io_bg0hofs, c.hofs);
        io(io_bg0vofs, c.vofs);
        const int wide = (c.size & 1) ? 512 : 256, high = (c.size & 2) ? 512 : 256;
        EXPECT_TRUE(rows_equal(compose(c.line), row_of([&](int x) {
                                   return picture16(c.size, (x + (c.hofs & 511)) % wide, (c.line + (c.vofs & 511)) % high);
                               })));
    }
}

struct flip_case {
    bool colours256;
    bool hflip, vflip;
};

TEST_P(text_bg, flipped_tiles_mirror_their_pixels_in_both_colour_depths) {
    const flip_case cases[] = {
        {false, false, false}, {false, true, false}, {false, false, true}, {false, true, true},
        {true, false, false},  {true, true, false},  {true, false, true},  {true, true, true},
    };
    // Tile 5 of character base 1 holds its pattern in both depths (apart:
    // the 256-colour one at character base 2); screen block 30.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            tile16(1, 5, x, y, pattern16(5, x, y));
            tile256(2, 5, x, y, pattern256(5, x, y));
        }
    io(io_dispcnt, 0x0100);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "256 " << c.colours256 << " h " << c.hflip << " v " << c.vflip);
        fill_map(30, static_cast<uint16_t>(5 | c.hflip << 10 | c.vflip << 11 | 3 << 12)); // bank 3
        io(io_bg0cnt, static_cast<uint16_t>((c.colours256 ? 2 << 2 | 0x80 : 1 << 2) | 30 << 8));
        for (int line : {0, 3, 7}) {
            EXPECT_TRUE(rows_equal(compose(line), row_of([&](int x) {
                                       const int tx = c.hflip ? 7 - x % 8 : x % 8;
                                       const int ty = c.vflip ? 7 - line : line;
                                       // The bank counts in 16-colour tiles only.
                                       return c.colours256 ? scene_bg(pattern256(5, tx, ty))
                                                           : scene_bg(3 * 16 + pattern16(5, tx, ty));
                                   })));
        }
    }
}

TEST_P(text_bg, mosaic_shows_each_block_the_pixel_of_its_first_screen_column_and_line) {
    lay_out_16(3);
    io(io_bg0cnt, static_cast<uint16_t>(io_value(io_bg0cnt) | 0x40));
    io(io_bg0hofs, 5);
    io(io_bg0vofs, 300);
    io(io_mosaic, 0xFF23); // BG blocks 4 wide, 3 high (the sprite sizes are no matter)
    for (int line : {0, 2, 3, 8, 159}) {
        SCOPED_TRACE(line);
        const int y0 = line - line % 3;
        EXPECT_TRUE(rows_equal(compose(line), row_of([&](int x) { return picture16(3, x - x % 4 + 5, y0 + 300); })));
    }
    // Without its bit, the background ignores MOSAIC.
    io(io_bg0cnt, static_cast<uint16_t>(io_value(io_bg0cnt) & ~0x40));
    EXPECT_TRUE(rows_equal(compose(2), row_of([&](int x) { return picture16(3, x + 5, 302); })));
}

TEST_P(text_bg, video_ram_past_64_kib_reads_as_0_tile_data_transparent_map_entries_tile_0) {
    io(io_dispcnt, 0x0300);
    // BG1 behind: colour 200 everywhere (256-colour tile 1 of base 0, block 8).
    fill_tile256(0, 1, 200);
    fill_map(8, 1);
    io(io_bg0cnt + 2, 1 | 8 << 8 | 0x80);
    // BG0: 256-colour tiles from base 3; tile 255 ends at 0xFFFF, tile 256
    // lies past 64 KiB.  Columns 0-7 name tile 255, 8-15 tile 256.
    fill_tile256(3, 255, 77);
    for (int c = 0; c < 32; ++c) map_entry(20, c, 0, c == 0 ? 255 : 256);
    std::fill(block.begin() + 0x10000, block.begin() + 0x18000, 0x33); // sprite tiles: never read
    io(io_bg0cnt, 3 << 2 | 0x80 | 20 << 8);
    EXPECT_TRUE(rows_equal(compose(0), row_of([](int x) { return x < 8 ? scene_bg(77) : scene_bg(200); })));

    // A 512 x 512 map at screen block 31: SC1-SC3 lie past 64 KiB and read as
    // entry 0, tile 0 of the base (here 16 colours, base 1, all colour 9).
    fill_map(31, 1);
    fill_tile16(1, 0, 9);
    fill_tile16(1, 1, 4);
    io(io_bg0cnt, 1 << 2 | 31 << 8 | 3 << 14);
    io(io_bg0hofs, 128);
    EXPECT_TRUE(rows_equal(compose(0), row_of([](int x) { return x < 128 ? scene_bg(4) : scene_bg(9); })));
}

PIXTREL_COMPLETE_RENDERERS(text_bg);

} // namespace
