// The sprite renderer: the switches, the size tables, the row and column
// tests, 256- and 16-colour rows, flips, transparency, drawing order and the
// clipping at the right edge.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "plugin/state.h"
#include "render/render.h"
#include "support/render_fixture.h"
#include "ui/settings.h"

namespace {

// Draws sprites one screen row at a time into a frame pre-filled with a sentinel colour, then
// reads back which pixels changed and to what palette colour. A test loads tile bytes, writes an
// OAM entry, draws, and compares the row with widths, colours or columns worked out by hand. Tile
// bytes, OAM entries and the frame carry over from one case to the next within a test, so a loop
// has to refill the frame before each draw it inspects. Overwriting entry 0 is enough to replace
// the previous case's sprite.
constexpr uint16_t colours256 = 0x2000;
constexpr uint16_t hflip = 0x1000;

// Fixture that counts a pixel as drawn when it no longer holds row_sentinel. A palette colour
// equal to the sentinel would therefore read as transparent.
class objects : public render_test {
protected:
    void SetUp() override {
        render_test::SetUp();
        fill_palettes();
        set_io16(0x00, 0x1006); // sprites on, mode 6: no background
        fill_frame(row_sentinel);
    }
    // Sprite tile data bytes counted from tile t.
    void set_tile_bytes(int tile, std::initializer_list<uint8_t> bytes, int offset = 0) {
        int i = 0;
        // The offset is in bytes and i runs on from it: tile 2 with offset 4 starts at byte 68,
        // which is row 1 of an 8-wide 16-colour tile (4 bytes a row).
        for (uint8_t b : bytes) set_obj_byte(static_cast<uint32_t>(32 * tile + offset + i++), b);
    }
    std::vector<int> drawn_columns(int r) const {
        std::vector<int> columns;
        for (int x = 0; x < 240; ++x)
            if (frame_row(r)[x] != row_sentinel) columns.push_back(x);
        return columns;
    }
    // Rows in which anything was drawn, after drawing every row.
    std::vector<int> drawn_rows() {
        std::vector<int> rows;
        // The frame is not cleared here, so pixels left by an earlier case would be counted;
        // callers fill it first. The drawn rows stay in the frame, which lets a test call
        // drawn_columns afterwards.
        for (int r = 0; r < 160; ++r) {
            draw_objects_row(r);
            if (!drawn_columns(r).empty()) rows.push_back(r);
        }
        return rows;
    }
    // Both ends are included; a last below first gives an empty vector.
    static std::vector<int> range(int first, int last) {
        std::vector<int> v;
        for (int i = first; i <= last; ++i) v.push_back(i);
        return v;
    }
};

TEST_P(objects, the_dispcnt_bit_and_the_user_switch_turn_sprites_off) {
    // 64 nonzero bytes cover one 8 x 8 tile at a byte per pixel, so a drawn row 0 must fill
    // columns 0-7 without gaps.
    for (int i = 0; i < 64; ++i) set_obj_byte(static_cast<uint32_t>(i), 5);
    set_oam(0, colours256, 0, 0);
    struct {
        uint16_t dispcnt;
        uint8_t enabled;
        // Only the case with both bit 12 of the register and the user switch set expects pixels.
        bool drawn;
    } cases[] = {{0x1006, 1, true}, {0x0006, 1, false}, {0x1006, 0, false}, {0x0006, 0, false}};
    for (const auto& c : cases) {
        set_io16(0x00, c.dispcnt);
        gpu_settings.obj_enabled = c.enabled;
        fill_frame(row_sentinel);
        draw_objects_row(0);
        EXPECT_EQ(drawn_columns(0), c.drawn ? range(0, 7) : std::vector<int>{}) << c.dispcnt << " " << int(c.enabled);
    }
}

TEST_P(objects, nothing_is_drawn_after_a_reset) {
    // With every tile byte nonzero, an empty result cannot be put down to transparent pixels; it
    // has to come from the sprite entries as the reset leaves them.
    for (int i = 0; i < 0x8000; ++i) set_obj_byte(static_cast<uint32_t>(i), 0x11);
    EXPECT_TRUE(drawn_rows().empty());
}

TEST_P(objects, size_tables_give_each_shape_and_size_its_width_and_height) {
    // Indexed by shape * 4 + size: shape 1, size 2 is index 6, 32 wide and 16 high. The zeros of
    // shape 3 mean that nothing is drawn.
    const int widths[16] = {8, 16, 32, 64, 16, 32, 32, 64, 8, 8, 16, 32, 0, 0, 0, 0};
    const int heights[16] = {8, 16, 32, 64, 8, 8, 16, 32, 16, 32, 32, 64, 0, 0, 0, 0};
    for (int i = 0; i < 0x8000; ++i) set_obj_byte(static_cast<uint32_t>(i), 1);
    for (int shape = 0; shape < 4; ++shape) {
        for (int size = 0; size < 4; ++size) {
            SCOPED_TRACE(testing::Message() << "shape " << shape << " size " << size);
            const int k = shape * 4 + size;
            // At X 50, Y 30 even a 64 x 64 box ends at column 113 and row 93, so no size is cut by
            // the screen edge.
            set_oam(0, static_cast<uint16_t>(colours256 | shape << 14 | 30), static_cast<uint16_t>(size << 14 | 50),
                    0);
            fill_frame(row_sentinel);
            EXPECT_EQ(drawn_rows(), heights[k] ? range(30, 30 + heights[k] - 1) : std::vector<int>{});
            if (heights[k]) {
                EXPECT_EQ(drawn_columns(30), range(50, 50 + widths[k] - 1));
            }
        }
    }
}

// Y 200 with 64 rows would show rows 0-7 if it wrapped at 256, and X 511 read as -1 would show
// columns 0-6. Both are expected to draw nothing.
TEST_P(objects, rows_and_columns_are_unsigned_without_wrap_around) {
    for (int i = 0; i < 0x8000; ++i) set_obj_byte(static_cast<uint32_t>(i), 1);
    struct {
        const char* name;
        uint16_t attr0;
        uint16_t attr1;
        std::vector<int> rows;
        // Left at 0 and not compared where rows is empty.
        int first_column;
    } cases[] = {
        {"8x8 at Y 10", colours256 | 10, 20, range(10, 17), 20},
        {"64x64 at Y 200", colours256 | 200, 0xC000 | 20, {}, 0},
        {"64x64 at Y 255", colours256 | 255, 0xC000 | 20, {}, 0},
        {"8x8 at Y 159", colours256 | 159, 0, {159}, 0},
        {"8x8 at Y 160", colours256 | 160, 0, {}, 0},
        {"X 300", colours256 | 10, 300, {}, 0},
        {"X 240", colours256 | 10, 240, {}, 0},
        {"X 511", colours256 | 10, 511, {}, 0},
        {"X 239", colours256 | 10, 239, range(10, 17), 239},
        {"attr0 bits 8-9 = 2, priority 3", colours256 | 0x0200 | 10, 20, range(10, 17), 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Attribute 2 is the same for all cases: tile 0, with both priority bits set.
        set_oam(0, c.attr0, c.attr1, 0x0C00);
        fill_frame(row_sentinel);
        EXPECT_EQ(drawn_rows(), c.rows);
        if (!c.rows.empty()) {
            EXPECT_EQ(drawn_columns(c.rows[0]).front(), c.first_column);
        }
    }
}

TEST_P(objects, a_256_colour_row_is_one_run_of_bytes_mirrored_under_flip) {
    // 16 x 16 sprite, tile 3: row 0 is the 16 bytes from 3 * 32, row 1 the
    // 16 bytes from 3 * 32 + 8.
    std::vector<uint8_t> bytes(8 * 15 + 16);
    // Zeros at every fifth byte test transparency. The rest are 100 + i, at most 234, so they fit
    // a byte without wrapping and each position has its own value.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i % 5 == 0 ? 0 : 100 + i);
    for (std::size_t i = 0; i < bytes.size(); ++i) set_obj_byte(static_cast<uint32_t>(3 * 32 + i), bytes[i]);
    for (bool flip : {false, true}) {
        for (int s : {0, 1, 15}) {
            SCOPED_TRACE(testing::Message() << "flip " << flip << " row " << s);
            set_oam(0, colours256 | 40, static_cast<uint16_t>(0x4000 | (flip ? hflip : 0) | 17), 3);
            fill_frame(row_sentinel);
            draw_objects_row(40 + s);
            for (int i = 0; i < 16; ++i) {
                // The flip mirrors all 16 pixels as one run, not each 8-pixel half: flipped row 1,
                // column 0 takes byte 8 + 15 = 23, value 123.
                const uint8_t v = bytes[8 * s + (flip ? 15 - i : i)];
                ASSERT_EQ(frame_row(40 + s)[17 + i], v ? obj_colour(v) : row_sentinel) << i;
            }
            // Columns 16 and 33 are the neighbours of the sprite's 17-32 and must stay untouched.
            EXPECT_EQ(frame_row(40 + s)[16], row_sentinel);
            EXPECT_EQ(frame_row(40 + s)[33], row_sentinel);
        }
    }
}

TEST_P(objects, a_16_colour_row_takes_low_nibbles_first_and_the_bank_from_attribute_2) {
    // 8 x 8, tile 2, row 1: bytes 0x21, 0x00, 0xF0, 0x0F.
    set_tile_bytes(2, {0x21, 0x00, 0xF0, 0x0F}, 4);
    const uint16_t banks[] = {0, 3, 15};
    for (uint16_t bank : banks) {
        SCOPED_TRACE(bank);
        // Y is 5, so screen row 6 shows sprite row 1, the one filled above.
        set_oam(0, 5, 60, static_cast<uint16_t>(bank << 12 | 2));
        fill_frame(row_sentinel);
        draw_objects_row(6);
        // Nibble 0 stays transparent in every bank; bank 3 does not draw entry 48 for it.
        const int nibbles[8] = {1, 2, 0, 0, 0, 15, 15, 0};
        for (int i = 0; i < 8; ++i)
            ASSERT_EQ(frame_row(6)[60 + i], nibbles[i] ? obj_colour(16 * bank + nibbles[i]) : row_sentinel) << i;
    }
    // Bank 15, nibble 15: OBJ palette entry 255.
    EXPECT_EQ(frame_row(6)[65], obj_colour(255));
}

TEST_P(objects, a_flipped_16_colour_row_is_the_unflipped_row_mirrored) {
    // 16 x 16 (shape 0 size 1), tile 4, row 2: 8 bytes from 4 * 32 + 8.
    const uint8_t row[8] = {0x21, 0x43, 0x05, 0x60, 0x87, 0x00, 0xBA, 0xDC};
    for (int i = 0; i < 8; ++i) set_obj_byte(static_cast<uint32_t>(4 * 32 + 8 + i), row[i]);
    int unflipped[16];
    // Even pixels take the low nibble and odd ones the high: 0x21 gives pixel 0 = 1 and pixel 1 =
    // 2.
    for (int p = 0; p < 16; ++p) unflipped[p] = p % 2 ? row[p / 2] >> 4 : row[p / 2] & 15;
    // 0x7004 is bank 7, tile 4, hence the 0x70 added to each nibble below. Column 100 shows pixel
    // 15, the high nibble of 0xDC, so entry 0x7D.
    set_oam(0, 20, static_cast<uint16_t>(0x4000 | hflip | 100), 0x7004);
    draw_objects_row(22);
    for (int i = 0; i < 16; ++i) {
        const int n = unflipped[15 - i];
        ASSERT_EQ(frame_row(22)[100 + i], n ? obj_colour(0x70 + n) : row_sentinel) << i;
    }
}

TEST_P(objects, higher_entries_lie_in_front_where_their_pixels_are_not_0) {
    // Entry 0 (tile 0): pixels 1, 0, 3, 0; entry 1 (tile 1): 0, 0, 4, 4, over
    // the same columns.
    set_tile_bytes(0, {1, 0, 3, 0});
    set_tile_bytes(1, {0, 0, 4, 4});
    set_oam(0, colours256 | 0, 10, 0);
    set_oam(1, colours256 | 0, 10, 1);
    draw_objects_row(0);
    // Entry 1 is 0 here, so entry 0 shows through; in column 12 both are nonzero and entry 1 wins
    // with 4.
    EXPECT_EQ(frame_row(0)[10], obj_colour(1));
    EXPECT_EQ(frame_row(0)[11], row_sentinel);
    EXPECT_EQ(frame_row(0)[12], obj_colour(4));
    EXPECT_EQ(frame_row(0)[13], obj_colour(4));
}

// The Y bits of attr0 stay 0 because the test ORs the screen row into them. first_column equals
// the X in attr1.
struct clip_case {
    const char* name;
    uint16_t attr0;
    uint16_t attr1;
    int first_column;
};

TEST_P(objects, pixels_past_column_239_are_clipped) {
    // Every source byte 0x11: every pixel drawn in either colour mode.
    for (int i = 0; i < 0x8000; ++i) set_obj_byte(static_cast<uint32_t>(i), 0x11);
    const clip_case cases[] = {
        {"256, 16 wide at 236", colours256, 0x4000 | 236, 236},
        {"256 flipped, 64 wide at 200", colours256, 0xC000 | hflip | 200, 200},
        {"16, 8 wide at 235", 0, 235, 235},
        {"16 flipped, 8 wide at 233", 0, hflip | 233, 233},
        {"16, 64 wide at 239", 0, 0xC000 | 239, 239},
        {"16 flipped, 32 wide at 221", 0, 0x8000 | hflip | 221, 221},
    };
    for (const clip_case& c : cases) {
        // The first, a middle and the last screen row. Y is set to the same row, so sprite row 0
        // is the one drawn.
        for (int r : {0, 100, 159}) {
            SCOPED_TRACE(testing::Message() << c.name << " row " << r);
            set_oam(0, static_cast<uint16_t>(c.attr0 | r), c.attr1, 0);
            fill_frame(row_sentinel);
            fill_aux(row_sentinel);
            draw_objects_row(r);
            EXPECT_EQ(drawn_columns(r), range(c.first_column, 239));
            // An overrun past column 239 could land in another row of the frame or in the aux
            // buffer, so both are checked in full.
            for (int k = 0; k < 160; ++k) {
                if (k == r) continue;
                ASSERT_EQ(drawn_columns(k), std::vector<int>{}) << k;
            }
            for (int i = 0; i < 240 * 160; ++i) ASSERT_EQ(aux_buffer[i], row_sentinel) << i;
        }
    }
}

TEST_P(objects, clipping_keeps_the_flipped_pixels_of_the_left_part) {
    // 256 colours, 8 wide at 236, flipped: columns 236-239 show bytes 7-4.
    set_tile_bytes(0, {11, 12, 13, 14, 15, 16, 17, 18});
    set_oam(0, colours256, static_cast<uint16_t>(hflip | 236), 0);
    draw_objects_row(0);
    EXPECT_EQ(frame_row(0)[236], obj_colour(18));
    EXPECT_EQ(frame_row(0)[239], obj_colour(15));
    // 16 colours, 8 wide at 235, flipped: columns 235-239 show pixels 7-3.
    set_tile_bytes(1, {0x21, 0x43, 0x65, 0x87});
    set_oam(0, 0, static_cast<uint16_t>(hflip | 235), 1);
    // The first sprite also covered columns 236-239; without a refill its pixels could hide ones
    // missing from this draw.
    fill_frame(row_sentinel);
    draw_objects_row(0);
    const int want[5] = {8, 7, 6, 5, 4};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(frame_row(0)[235 + i], obj_colour(want[i])) << i;
    // Unflipped at 235: pixels 0-4.
    set_oam(0, 0, 235, 1);
    fill_frame(row_sentinel);
    draw_objects_row(0);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(frame_row(0)[235 + i], obj_colour(i + 1)) << i;
}

TEST_P(objects, current_line_is_left_as_it_was) {
    set_oam(0, colours256, 0, 0);
    // A nonzero value, so that a draw which leaves the line at 0 is noticed.
    current_line = 33;
    renderer().draw_objects();
    EXPECT_EQ(current_line, 33);
}

// TEST_P bodies run only through an instantiation; a test added to this fixture is covered by this
// line without a registration of its own.
PIXTREL_BOTH_RENDERERS(objects);

} // namespace
