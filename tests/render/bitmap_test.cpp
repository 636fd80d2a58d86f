// The bitmap modes: DISPCNT bit 10, mode 3, mode 4 plain, mosaic and affine,
// mode 5 plain and affine, frame select, the fill values and modes 6 and 7.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "plugin/state.h"
#include "render/render.h"
#include "support/render_fixture.h"

namespace {

// The results run from 1 to 251, so the pattern never holds index 0. At one position the two
// frames differ by 97 modulo 251, so a read from the wrong frame shows.
uint8_t mode4_index(int frame, int x, int y) { return static_cast<uint8_t>((x + 7 * y + 97 * frame) % 251 + 1); }
// The largest n is 127 * 160 + 159 = 20479, which fits 15 bits. The frames could agree only at n =
// 16383.5, so no position has the same colour in both.
uint16_t mode5_colour(int frame, int x, int y) {
    const int n = y * 160 + x;
    return static_cast<uint16_t>(frame == 0 ? n : 0x7FFF - n);
}

// The helpers fill VRAM with a formula of frame and coordinates, so a test can compare a composed
// row with the same formula at the source position it expects. A fill and its pixel function must
// change together.
class bitmap : public render_test {
protected:
    void SetUp() override {
        render_test::SetUp();
        fill_palettes();
    }
    void fill_mode3() {
        for (int i = 0; i < 240 * 160; ++i) {
            const uint16_t c = static_cast<uint16_t>((i * 5) & 0x7FFF);
            std::memcpy(memory() + 2 * i, &c, 2);
        }
    }
    uint16_t mode3_pixel(int x, int y) const { return static_cast<uint16_t>(((y * 240 + x) * 5) & 0x7FFF); }
    void fill_mode4() {
        for (int f = 0; f < 2; ++f)
            for (int y = 0; y < 160; ++y)
                for (int x = 0; x < 240; ++x) memory()[f * 0xA000 + y * 240 + x] = mode4_index(f, x, y);
    }
    // A frame is 160 * 128 * 2 = 0xA000 bytes, so frame 1 begins where frame 0 ends, and a read
    // past source row 127 of frame 0 would show frame 1 colours instead of the fill value.
    void fill_mode5() {
        for (int f = 0; f < 2; ++f)
            for (int y = 0; y < 128; ++y)
                for (int x = 0; x < 160; ++x) {
                    const uint16_t c = mode5_colour(f, x, y);
                    std::memcpy(memory() + f * 0xA000 + y * 320 + 2 * x, &c, 2);
                }
    }
    // Mode 4 pixel (x, y) of frame f as the BG palette shows it.
    uint16_t mode4_pixel(int f, int x, int y) const { return bg_colour(mode4_index(f, x, y)); }
};

TEST_P(bitmap, every_bitmap_mode_sets_dispcnt_bit_10_and_tiled_modes_do_not) {
    for (uint16_t mode = 0; mode < 8; ++mode) {
        SCOPED_TRACE(mode);
        // Written again for each mode, so a bit 10 set by the previous row cannot carry over. Mode
        // 2 keeps 0xFB1A, mode 3 turns 0xFB1B into 0xFF1B.
        const uint16_t dispcnt = static_cast<uint16_t>(0xFB18 | mode); // bit 10 clear
        set_io16(0x00, dispcnt);
        compose_row(42);
        EXPECT_EQ(get_io16(0x00), mode >= 3 ? (dispcnt | 0x0400) : dispcnt);
    }
}

TEST_P(bitmap, mode_3_copies_its_row_whatever_the_frame_select_and_bg2_enable_bits) {
    fill_mode3();
    for (uint16_t dispcnt : {0x0003, 0x0013, 0x0403}) {
        // Row 136 starts at byte 136 * 480 = 0xFF00 and ends at 0x100DF, so it crosses 0x10000 on
        // the way.
        for (int r : {0, 1, 136, 159}) {
            SCOPED_TRACE(testing::Message() << dispcnt << " row " << r);
            set_io16(0x00, dispcnt);
            fill_frame(row_sentinel);
            compose_row(r);
            for (int x = 0; x < 240; ++x) ASSERT_EQ(frame_row(r)[x], mode3_pixel(x, r)) << x;
        }
    }
    // The last rows come from above 0x10000, the sprite part of VRAM.
    EXPECT_EQ(frame_row(159)[239], mode3_pixel(239, 159));
    uint16_t last;
    std::memcpy(&last, memory() + 0x12BFE, 2);
    EXPECT_EQ(last, mode3_pixel(239, 159));
}

TEST_P(bitmap, mode_4_plain_shows_the_selected_frame_through_the_bg_palette) {
    fill_mode4();
    memory()[0xA000 + 3 * 240 + 10] = 0;
    // BG2CNT bit 6 with MOSAIC 0 stays on the plain path.
    set_io16(0x0C, 0x0040);
    for (int f = 0; f < 2; ++f) {
        for (int r : {0, 3, 159}) {
            SCOPED_TRACE(testing::Message() << "frame " << f << " row " << r);
            set_io16(0x00, static_cast<uint16_t>(0x0004 | f << 4));
            compose_row(r);
            for (int x = 0; x < 240; ++x) {
                const uint16_t want = (f == 1 && r == 3 && x == 10) ? bg_colour(0) : mode4_pixel(f, x, r);
                ASSERT_EQ(frame_row(r)[x], want) << x;
            }
        }
    }
}

TEST_P(bitmap, mode_4_mosaic_repeats_the_top_left_pixel_of_each_block) {
    fill_mode4();
    // Each nibble of MOSAIC holds a size less one, the width in the low nibble and the height in
    // the next: 0x13 gives blocks 4 wide and 2 high.
    struct {
        uint16_t mosaic;
        int block_w;
        int block_h;
    } cases[] = {{0x13, 4, 2}, {0xFF, 16, 16}, {0x06, 7, 1}, {0x50, 1, 6}};
    set_io16(0x0C, 0x0040);
    // The affine values play no part on the mosaic path.
    set_io16(0x20, 0x0100);
    set_io32(0x28, 0x00001234);
    for (const auto& c : cases) {
        set_io16(0x4C, c.mosaic);
        for (int f = 0; f < 2; ++f) {
            set_io16(0x00, static_cast<uint16_t>(0x0004 | f << 4));
            for (int r : {0, 1, 2, 3, 17, 159}) {
                SCOPED_TRACE(testing::Message() << "mosaic " << c.mosaic << " frame " << f << " row " << r);
                compose_row(r);
                const int q = r / c.block_h * c.block_h;
                for (int x = 0; x < 240; ++x)
                    ASSERT_EQ(frame_row(r)[x], mode4_pixel(f, x / c.block_w * c.block_w, q)) << x;
            }
        }
    }
    // Width 4: column 239 shows source column 236.
    set_io16(0x4C, 0x13);
    set_io16(0x00, 0x0004);
    compose_row(3);
    EXPECT_EQ(frame_row(3)[239], mode4_pixel(0, 236, 2));
}

TEST_P(bitmap, mode_5_plain_fills_the_rest_of_the_row_and_the_rows_below_128_with_0) {
    fill_mode5();
    for (int f = 0; f < 2; ++f) {
        set_io16(0x00, static_cast<uint16_t>(0x0005 | f << 4));
        for (int r : {0, 64, 127, 128, 159}) {
            SCOPED_TRACE(testing::Message() << "frame " << f << " row " << r);
            // The sentinel shows that the 0 right of column 159 and below row 127 is written and
            // not left from before.
            fill_frame(row_sentinel);
            compose_row(r);
            for (int x = 0; x < 240; ++x)
                ASSERT_EQ(frame_row(r)[x], (r < 128 && x < 160) ? mode5_colour(f, x, r) : 0) << x;
        }
    }
}

TEST_P(bitmap, mode_4_affine_at_half_size) {
    fill_mode4();
    set_io16(0x00, 0x0004);
    // PA and PD come on top of the normal step of one pixel, so 0x100, one whole pixel, makes the
    // source advance by 2. Column 119 reads 238; column 120 would read 240, outside.
    set_io16(0x20, 0x0100);
    set_io16(0x26, 0x0100);
    // PD is added to the reference point once per composed line, so the rows must be composed in
    // sequence: row 79 reaches source row 79 + 79 = 158.
    run_frame();
    for (int r = 0; r < 160; ++r)
        for (int x = 0; x < 240; ++x)
            ASSERT_EQ(frame_row(r)[x], (x < 120 && r < 80) ? mode4_pixel(0, 2 * x, 2 * r) : bg_colour(0))
                << x << "," << r;
}

TEST_P(bitmap, mode_4_with_only_pd_set_takes_the_plain_path_on_row_0_then_doubles_the_rows) {
    fill_mode4();
    set_io16(0x00, 0x0014);
    // On row 0 the reference point is still 0, so a plain copy of source row 0 is right. On row 1
    // it is 0x100, which gives source row 1 + 1 = 2.
    set_io16(0x26, 0x0100);
    run_frame();
    for (int r = 0; r < 160; ++r)
        for (int x = 0; x < 240; ++x)
            ASSERT_EQ(frame_row(r)[x], r < 80 ? mode4_pixel(1, x, 2 * r) : bg_colour(0)) << x << "," << r;
}

TEST_P(bitmap, affine_shifts_round_towards_minus_infinity) {
    fill_mode4();
    // PA = -0.5: column i takes source column i + floor(-i / 2) = floor(i / 2).
    set_io16(0x00, 0x0004);
    // This is -128. For column 3, -384 >> 8 is -2, which gives source column 1; rounding towards 0
    // would give -1 and column 2.
    set_io16(0x20, 0xFF80);
    for (int r : {0, 5, 159}) {
        compose_row(r);
        for (int x = 0; x < 240; ++x) ASSERT_EQ(frame_row(r)[x], mode4_pixel(0, x / 2, r)) << x << "," << r;
    }
    // A reference point of -1/256 row: row r shows source row r - 1, and
    // row 0 lies above the bitmap.
    fill_mode5();
    set_io16(0x20, 0x0000);
    // Sign-extended from 28 bits this is -1. Row 128 therefore still shows source row 127, and row
    // 129 is the first below the bitmap.
    set_io32(0x2C, 0x0FFFFFFF);
    set_io16(0x00, 0x0005);
    for (int r : {0, 1, 100, 128, 129, 159}) {
        compose_row(r);
        for (int x = 0; x < 240; ++x) {
            const bool inside = r >= 1 && r <= 128 && x < 160;
            ASSERT_EQ(frame_row(r)[x], inside ? mode5_colour(0, x, r - 1) : 0) << x << "," << r;
        }
    }
}

TEST_P(bitmap, mode_5_affine_with_the_reference_point_16_pixels_left) {
    fill_mode5();
    set_io16(0x00, 0x0015);
    set_io32(0x28, 0x0FFFF000);
    fill_frame(row_sentinel);
    run_frame();
    for (int r = 0; r < 160; ++r)
        for (int x = 0; x < 240; ++x) {
            const bool inside = r < 128 && x >= 16 && x < 176;
            ASSERT_EQ(frame_row(r)[x], inside ? mode5_colour(1, x - 16, r) : 0) << x << "," << r;
        }
}

TEST_P(bitmap, affine_source_positions_outside_the_bitmap_take_the_fill_value) {
    // Any source pixel read would show 0x55 or 0x5555, never a fill value.
    std::memset(memory(), 0x55, 0x14000);
    struct {
        uint16_t mode;
        uint32_t bg2x;
        uint32_t bg2y;
        uint16_t pa;
        uint16_t pc;
    } cases[] = {
        // The last two wrap YA past 2^31 on the first step.
        {4, 0x07FFFFFF, 0, 0x0001, 0}, {4, 0x08000000, 0, 0x7FFF, 0}, {5, 0x07FFFFFF, 0, 0x0001, 0},
        {4, 0, 0x07FFFFFF, 0, 0x7FFF}, {4, 0, 0x08000000, 0x0100, 0x8000},
    };
    // In the fourth case 240 * 0x07FFFFFF wraps to 2^31 - 240, position 8388607, far past the
    // 38400 pixels. The first step adds 240 * 0x7FFF and wraps to a large negative sum, which is
    // still negative at column 239, so the row never enters the bitmap.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.bg2x << " " << c.bg2y);
        set_io16(0x00, c.mode);
        set_io32(0x28, c.bg2x);
        set_io32(0x2C, c.bg2y);
        set_io16(0x20, c.pa);
        set_io16(0x24, c.pc);
        compose_row(0);
        const uint16_t fill = c.mode == 4 ? bg_colour(0) : 0;
        for (int x = 0; x < 240; ++x) ASSERT_EQ(frame_row(0)[x], fill) << x;
    }
}

TEST_P(bitmap, modes_6_and_7_draw_no_background_but_the_sprites) {
    // Background VRAM full, sprite tile 0 with one pixel.
    std::memset(memory(), 0x55, 0x10000);
    set_obj_byte(0, 9);
    // The sprite's top line is row 20 and its left edge column 100, where its one set pixel falls.
    // Its other pixels have index 0 and leave the sentinel.
    set_oam(0, 0x2000 | 20, 100, 0);
    for (uint16_t mode : {6, 7}) {
        SCOPED_TRACE(mode);
        set_io16(0x00, static_cast<uint16_t>(0x1000 | mode));
        fill_frame(row_sentinel);
        compose_row(20);
        for (int x = 0; x < 240; ++x) ASSERT_EQ(frame_row(20)[x], x == 100 ? obj_colour(9) : row_sentinel) << x;
    }
}

PIXTREL_BOTH_RENDERERS(bitmap);

} // namespace
