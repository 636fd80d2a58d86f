// Affine backgrounds and the bitmap modes through BG2's transform: the four
// sizes, wrap-around against transparent outside, the steps PA and PC and
// the reference counters handed in, BG3 with its own registers, maps at the
// end of video RAM, mosaic on the grid points' texels, and modes 3-5 with
// frame select (outside the bitmap: transparent).
#include <gtest/gtest.h>

#include <cstdint>

#include "support/complete_scene.h"

namespace {

uint8_t pattern256(int t, int x, int y) { return static_cast<uint8_t>((t * 13 + y * 8 + x) % 255 + 1); }

class affine_bg : public complete_scene {
protected:
    // Tiles 0-255 of character base 0 hold their patterns; the size x size
    // map at screen block `sb` names tile (row * 7 + column) mod 256.
    void lay_out(int bg, int size_code, bool wrap, int sb = 8) {
        for (int t = 0; t < 256; ++t)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) tile256(0, t, x, y, pattern256(t, x, y));
        const int tiles = (128 << size_code) / 8;
        for (int r = 0; r < tiles; ++r)
            for (int c = 0; c < tiles; ++c) {
                const uint32_t at = sb * 0x800 + r * tiles + c;
                if (at < 0x10000) block[at] = static_cast<uint8_t>(map_tile(r, c));
            }
        io(io_bg0cnt + 2 * bg, static_cast<uint16_t>(sb << 8 | (wrap ? 0x2000 : 0) | size_code << 14 | 0x80));
    }
    static int map_tile(int r, int c) { return (r * 7 + c) % 256; }
    // Texel (tx, ty) of the laid-out map, 0 <= tx, ty < size.
    static uint16_t texel(int tx, int ty) { return scene_bg(pattern256(map_tile(ty / 8, tx / 8), tx % 8, ty % 8)); }
    void steps(int bg, int16_t pa, int16_t pc) {
        io(io_bg2pa + 0x10 * (bg - 2), static_cast<uint16_t>(pa));
        io(io_bg2pc + 0x10 * (bg - 2), static_cast<uint16_t>(pc));
    }
};

struct affine_case {
    int size_code;
    bool wrap;
    int32_t ref_x, ref_y; // 8 fraction bits
    int16_t pa, pc;
};

// Floor division by 256 of the texel coordinate.
int32_t whole(int64_t v) { return static_cast<int32_t>(v >> 8); }

TEST_P(affine_bg, the_transform_samples_the_map_wrapping_or_transparent_outside_at_every_size) {
    const affine_case cases[] = {
        {0, false, 0, 0, 256, 0},              // 128: columns 0-127, then outside
        {0, true, 0, 0, 256, 0},               // 128 wrapped
        {1, false, -20 * 256, 30 * 256, 256, 0}, // 256 from -20: outside first
        {1, true, -20 * 256, 30 * 256, 256, 0},
        {2, false, 100 << 8, 500 << 8, 512, 0}, // 512: two texels a column
        {2, true, 0x80, 600 << 8, -256, 256},   // diagonal, leftwards, wrapped both ways
        {3, false, 1000 << 8, 20 << 8, 128, 64}, // 1024: half steps, rising
        {3, true, -(1 << 27), (1 << 27) - 1, 0x7FFF, -0x8000}, // counter extremes, steepest steps
        {3, false, -(1 << 27), 0, 0x7FFF, 0},
    };
    io(io_dispcnt, 0x0401); // mode 1, BG2
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size_code << " wrap " << c.wrap << " ref " << c.ref_x << ","
                                        << c.ref_y << " pa " << c.pa << " pc " << c.pc);
        lay_out(2, c.size_code, c.wrap);
        steps(2, c.pa, c.pc);
        affine_x[0] = c.ref_x;
        affine_y[0] = c.ref_y;
        const int size = 128 << c.size_code;
        EXPECT_TRUE(rows_equal(compose(33), row_of([&](int x) {
                                   int32_t tx = whole(int64_t{c.ref_x} + int64_t{x} * c.pa);
                                   int32_t ty = whole(int64_t{c.ref_y} + int64_t{x} * c.pc);
                                   if (c.wrap) {
                                       tx &= size - 1;
                                       ty &= size - 1;
                                   } else if (tx < 0 || tx >= size || ty < 0 || ty >= size) {
                                       return scene_bg(0);
                                   }
                                   return texel(tx, ty);
                               })));
    }
}

TEST_P(affine_bg, bg3_in_mode_2_has_its_own_steps_and_counters_and_lies_behind_bg2_of_equal_priority) {
    io(io_dispcnt, 0x0C02); // mode 2, BG2 and BG3
    lay_out(3, 1, false, 8);
    // BG2: the same map at its own transform, 128 wide (columns 0-127 only).
    io(io_bg0cnt + 4, static_cast<uint16_t>(8 << 8 | 0x80));
    steps(2, 256, 0);
    steps(3, 256, 0);
    affine_x[0] = 0;
    affine_y[0] = 0;
    affine_x[1] = 40 << 8;
    affine_y[1] = 70 << 8;
    EXPECT_TRUE(rows_equal(compose(0), row_of([](int x) {
                               return x < 128 ? texel(x, 0) : x + 40 < 256 ? texel(x + 40, 70) : scene_bg(0);
                           })));
    // Mode 2 has no BG0 or BG1, and BG2 hidden shows BG3 alone.
    io(io_dispcnt, 0x0F02);
    shown_layers = shown_all & ~(1 << 2);
    EXPECT_TRUE(rows_equal(compose(0), row_of([](int x) { return x + 40 < 256 ? texel(x + 40, 70) : scene_bg(0); })));
}

TEST_P(affine_bg, a_map_past_the_end_of_video_ram_reads_tile_0) {
    // 512 x 512 at screen block 31 (0xF800): map rows 0-31 lie in video RAM,
    // rows 32-63 (texel lines 256-511) past it.
    lay_out(2, 2, false, 31);
    io(io_dispcnt, 0x0401);
    steps(2, 256, 0);
    affine_y[0] = 100 << 8;
    EXPECT_TRUE(rows_equal(compose(0), row_of([](int x) { return texel(x, 100); })));
    affine_y[0] = 300 << 8;
    EXPECT_TRUE(rows_equal(compose(0), row_of([](int x) { return scene_bg(pattern256(0, x % 8, 300 % 8)); })));
}

TEST_P(affine_bg, mosaic_shows_each_block_the_texel_of_its_grid_point) {
    lay_out(2, 3, true);
    io(io_bg0cnt + 4, static_cast<uint16_t>(io_value(io_bg0cnt + 4) | 0x40));
    io(io_dispcnt, 0x0401);
    io(io_mosaic, 0x0004); // blocks 5 wide (the height is the counters' matter)
    steps(2, 384, -100);   // 1.5 right, a little up a column
    affine_x[0] = 7 << 8;
    affine_y[0] = 500 << 8;
    EXPECT_TRUE(rows_equal(compose(9), row_of([](int x) {
                               const int x0 = x - x % 5;
                               return texel(whole(int64_t{7 << 8} + x0 * 384), whole(int64_t{500 << 8} - x0 * 100));
                           })));
}

// The bitmaps: mode 3 pixel (x, y) and mode 5 pixel (x, y) of frame f are
// direct colours (bit 15 set in memory, dropped); mode 4 indexes the BG
// palette, index 0 transparent.
uint16_t mode3_colour(int x, int y) { return static_cast<uint16_t>((y * 240 + x) * 3 & 0x7FFF); }
uint16_t mode5_colour(int f, int x, int y) { return static_cast<uint16_t>((f * 0x2345 + y * 160 + x) & 0x7FFF); }
uint8_t mode4_index(int f, int x, int y) { return static_cast<uint8_t>((x + 3 * y + 101 * f) % 256); }

class bitmap_bg : public complete_scene {
protected:
    void SetUp() override {
        complete_scene::SetUp();
        io(io_bg2pa, 256);
        io(io_bg2pc, 0);
    }
    void fill(int mode) {
        for (int f = 0; f < 2; ++f)
            for (int y = 0; y < 160; ++y)
                for (int x = 0; x < 240; ++x) {
                    if (mode == 3 && f == 0) set16((y * 240 + x) * 2, static_cast<uint16_t>(mode3_colour(x, y) | 0x8000));
                    if (mode == 4) block[f * 0xA000 + y * 240 + x] = mode4_index(f, x, y);
                    if (mode == 5 && x < 160 && y < 128)
                        set16(f * 0xA000 + (y * 160 + x) * 2, static_cast<uint16_t>(mode5_colour(f, x, y) | 0x8000));
                }
    }
};

struct bitmap_case {
    int mode;
    bool frame1;
    int ref_x, ref_y; // whole pixels
};

TEST_P(bitmap_bg, each_bitmap_mode_shows_its_frame_through_the_transform_transparent_outside) {
    const bitmap_case cases[] = {
        {3, false, 0, 0},  {3, true, 0, 159}, {3, false, -10, 20}, {3, false, 20, 160}, {3, false, 5, -1},
        {4, false, 0, 0},  {4, true, 0, 100}, {4, true, -30, 40},  {4, false, 100, 159},
        {5, false, 0, 0},  {5, true, 0, 127}, {5, true, -5, 50},   {5, false, 0, 128}, {5, false, 90, 10},
    };
    io(io_dispcnt, 0x0400);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " frame " << c.frame1 << " ref " << c.ref_x << ","
                                        << c.ref_y);
        std::fill(block.begin(), block.begin() + 0x18000, 0);
        fill(c.mode);
        affine_x[0] = c.ref_x * 256;
        affine_y[0] = c.ref_y * 256;
        const uint16_t dispcnt = static_cast<uint16_t>(0x0400 | c.mode | (c.frame1 ? 0x10 : 0));
        const int w = c.mode == 5 ? 160 : 240, h = c.mode == 5 ? 128 : 160;
        EXPECT_TRUE(rows_equal(compose(77, dispcnt), row_of([&](int x) -> uint16_t {
                                   const int tx = c.ref_x + x, ty = c.ref_y;
                                   if (tx < 0 || tx >= w || ty < 0 || ty >= h) return scene_bg(0);
                                   if (c.mode == 3) return mode3_colour(tx, ty); // one frame only
                                   if (c.mode == 5) return mode5_colour(c.frame1, tx, ty);
                                   const uint8_t i = mode4_index(c.frame1, tx, ty);
                                   return i == 0 ? scene_bg(0) : scene_bg(i);
                               })));
    }
}

TEST_P(bitmap_bg, the_bitmap_is_bg2_with_its_priority_mosaic_and_enable) {
    fill(3);
    io(io_mosaic, 0x0002); // 3 wide
    io(io_bg0cnt + 4, 0x40);
    // The counters stand at (0, 0): the line shows bitmap line 0.
    EXPECT_TRUE(rows_equal(compose(5, 0x0403), row_of([](int x) { return mode3_colour(x - x % 3, 0); })));
    EXPECT_TRUE(rows_equal(compose(5, 0x0003), row_of([](int) { return scene_bg(0); })));
}

PIXTREL_COMPLETE_RENDERERS(affine_bg);
PIXTREL_COMPLETE_RENDERERS(bitmap_bg);

} // namespace
