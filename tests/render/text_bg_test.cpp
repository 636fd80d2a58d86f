// The text background renderer: the tile walk with its scroll split, the
// three ways of writing a 256-colour pixel, the 16-colour drawing, and the
// hand-over to the blend pass.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

#include "plugin/state.h"
#include "render/render.h"
#include "render/render_state.h"
#include "support/render_fixture.h"

namespace {

constexpr uint16_t bldcnt_alpha = 0x40;

// A 256-colour pixel index derived from the tile and its pixel position.
uint8_t pattern256(int tile, int x, int y) { return static_cast<uint8_t>((tile * 13 + y * 8 + x) % 255 + 1); }
uint8_t pattern16(int tile, int x, int y) { return static_cast<uint8_t>((tile * 5 + y * 3 + x) % 15 + 1); }

uint16_t blend(uint16_t top, uint16_t below, int eva, int evb) {
    uint16_t out = 0;
    for (int shift = 0; shift <= 10; shift += 5) {
        const int a = (top >> shift) & 31;
        const int b = (below >> shift) & 31;
        int v = ((a * eva) >> 4) + ((b * evb) >> 4);
        if (v > 31) v = 31;
        out = static_cast<uint16_t>(out | (v << shift));
    }
    return out;
}

class text_bg : public render_test {
protected:
    void SetUp() override {
        render_test::SetUp();
        fill_palettes();
        layers_drawn = 0;
        last_drawn_layer = -1;
    }

    // BGn control: character base, screen base, colour mode.
    void set_control(int layer, int char_block, int screen_block, bool colours256, int priority = 0) {
        set_io16(0x08 + 2 * layer,
                 static_cast<uint16_t>(priority | char_block << 2 | (colours256 ? 0x80 : 0) | screen_block << 8));
    }
    void set_scroll(int layer, uint16_t h, uint16_t v) {
        set_io16(0x10 + 4 * layer, h);
        set_io16(0x12 + 4 * layer, v);
    }

    // Every map entry (c, m) of the block names its own tile m * 32 + c, with
    // the bits 10-15 set from `high_bits`; every tile holds its pattern.
    void lay_out_256(int char_block, int screen_block, uint16_t high_bits) {
        for (int tile = 0; tile < 1024; ++tile)
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) set_tile256_pixel(char_block, tile, x, y, pattern256(tile, x, y));
        for (int m = 0; m < 32; ++m)
            for (int c = 0; c < 32; ++c)
                set_map_entry(screen_block, c, m, static_cast<uint16_t>((m * 32 + c) | (high_bits & 0xFC00)));
    }

    // The background seen as a 256 x 256 picture: pixel (p, v) shows map
    // column p / 8 of map row v / 8, pixel (p mod 8, v mod 8) of its tile.
    static uint16_t expected256(int p, int v) {
        return bg_colour(pattern256((v / 8) * 32 + p / 8, p % 8, v % 8));
    }
};

struct scroll_case {
    uint16_t hofs;
    uint16_t vofs;
    int row;
};

TEST_P(text_bg, scroll_256_colours_shows_the_background_shifted_by_both_offsets) {
    // HOFS 0: 30 whole tiles; 7: a first tile of one pixel; 248: map column
    // 31 then 0; 256 + n and 511 draw like n and 255; VOFS 255 on row 0 reads
    // pixel row 7 of map row 31.
    const scroll_case cases[] = {{0, 0, 0},     {7, 0, 5},     {248, 3, 100}, {256 + 5, 256 + 9, 40},
                                 {3, 255, 0},   {511, 511, 159}, {100, 200, 77}, {1, 0, 159}};
    set_control(0, 2, 0, true);
    lay_out_256(2, 0, 0);
    for (const scroll_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "hofs " << c.hofs << " vofs " << c.vofs << " row " << c.row);
        set_scroll(0, c.hofs, c.vofs);
        fill_frame(row_sentinel);
        layers_drawn = 0;
        draw_text_bg_row(c.row, 0);
        const int v = (c.row + c.vofs) % 256;
        for (int x = 0; x < 240; ++x) ASSERT_EQ(frame_row(c.row)[x], expected256((x + c.hofs) % 256, v)) << x;
        EXPECT_EQ(frame_row(c.row == 0 ? 1 : c.row - 1)[0], row_sentinel);
    }
}

TEST_P(text_bg, map_flip_and_bank_bits_do_not_change_a_256_colour_tile) {
    set_control(1, 1, 3, true);
    lay_out_256(1, 3, 0);
    set_scroll(1, 13, 21);
    draw_text_bg_row(50, 1);
    const std::vector<uint16_t> plain = frame_copy(50);
    lay_out_256(1, 3, 0xFC00);
    layers_drawn = 0;
    fill_frame(0);
    draw_text_bg_row(50, 1);
    EXPECT_EQ(frame_copy(50), plain);
}

TEST_P(text_bg, tile_1023_of_character_block_3_reads_up_to_the_end_of_tile_space) {
    set_control(3, 3, 31, true);
    for (int c = 0; c < 32; ++c) set_map_entry(31, c, 0, 1023);
    for (int x = 0; x < 8; ++x) set_tile256_pixel(3, 1023, x, 7, static_cast<uint8_t>(200 + x));
    set_scroll(3, 0, 7);
    draw_text_bg_row(0, 3);
    for (int x = 0; x < 240; ++x) ASSERT_EQ(frame_row(0)[x], bg_colour(200 + x % 8)) << x;
    EXPECT_EQ(memory()[0x1BFFF], 207);
}

TEST_P(text_bg, index_0_is_opaque_first_and_transparent_afterwards) {
    // Columns 0-7 index 5, every other pixel index 0.
    set_control(0, 0, 8, true);
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y) set_tile256_pixel(0, 1, x, y, 5);
    set_map_entry(8, 0, 0, 1);
    struct {
        int32_t drawn_before;
        bool opaque;
    } cases[] = {{0, true}, {1, false}, {2, false}, {3, false}, {4, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drawn_before);
        fill_frame(row_sentinel);
        layers_drawn = c.drawn_before;
        last_drawn_layer = -1;
        draw_text_bg_row(0, 0);
        for (int x = 0; x < 240; ++x)
            ASSERT_EQ(frame_row(0)[x], x < 8 ? bg_colour(5) : (c.opaque ? bg_colour(0) : row_sentinel)) << x;
        EXPECT_EQ(layers_drawn, c.drawn_before + 1);
        EXPECT_EQ(last_drawn_layer, 0);
    }
}

TEST_P(text_bg, colours_16_ignore_the_horizontal_scroll_and_take_the_bank_from_the_map) {
    set_control(2, 1, 4, false);
    for (int tile = 0; tile < 64; ++tile)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) set_tile16_pixel(1, tile, x, y, pattern16(tile, x, y));
    // Map row m, column c: tile m + c, bank c mod 16, flip bits on odd columns.
    for (int m = 0; m < 32; ++m)
        for (int c = 0; c < 32; ++c)
            set_map_entry(4, c, m, static_cast<uint16_t>((m + c) | (c % 16) << 12 | (c % 2 ? 0x0C00 : 0)));
    for (uint16_t hofs : {0, 100, 7}) {
        SCOPED_TRACE(hofs);
        set_scroll(2, hofs, 250);
        fill_frame(row_sentinel);
        draw_text_bg_row(20, 2);
        const int v = (20 + 250) % 256;
        for (int x = 0; x < 240; ++x) {
            const int c = x / 8;
            const int tile = v / 8 + c;
            ASSERT_EQ(frame_row(20)[x], bg_colour(16 * (c % 16) + pattern16(tile, x % 8, v % 8))) << x;
        }
    }
}

TEST_P(text_bg, colours_16_byte_gives_two_pixels_and_value_0_is_drawn) {
    set_control(0, 0, 2, false);
    // Tile 1 row 0: byte 0 = 0x21, bytes 1-3 = 0x00; bank 3.
    memory()[32 * 1] = 0x21;
    set_map_entry(2, 0, 0, 0x3001);
    for (int32_t drawn_before : {0, 1, 2}) {
        SCOPED_TRACE(drawn_before);
        fill_frame(row_sentinel);
        layers_drawn = drawn_before;
        last_drawn_layer = -1;
        draw_text_bg_row(0, 0);
        EXPECT_EQ(frame_row(0)[0], bg_colour(49));
        EXPECT_EQ(frame_row(0)[1], bg_colour(50));
        for (int x = 2; x < 8; ++x) EXPECT_EQ(frame_row(0)[x], bg_colour(48)) << x;
        // Map entry 0 elsewhere: tile 0 of bank 0, all zero.
        for (int x = 8; x < 240; ++x) ASSERT_EQ(frame_row(0)[x], bg_colour(0)) << x;
        EXPECT_EQ(layers_drawn, drawn_before + 1);
    }
}

TEST_P(text_bg, a_256_colour_background_over_a_16_colour_one_is_transparent) {
    // BG0 16 colours, all pixels value 1 in bank 2; BG1 256 colours, index 9
    // in columns 0-7 only.  Mode 0, BG0 behind (priority 1), BG1 in front.
    set_control(0, 0, 10, false, 1);
    for (int x = 0; x < 8; ++x) set_tile16_pixel(0, 0, x, 0, 1);
    for (int c = 0; c < 32; ++c) set_map_entry(10, c, 0, 0x2000);
    set_control(1, 1, 11, true, 0);
    for (int x = 0; x < 8; ++x) set_tile256_pixel(1, 1, x, 0, 9);
    set_map_entry(11, 0, 0, 1);
    set_io16(0x00, 0x0300);
    compose_row(0);
    for (int x = 0; x < 240; ++x) ASSERT_EQ(frame_row(0)[x], x < 8 ? bg_colour(9) : bg_colour(33)) << x;
}

// Alpha blending between BG0 (drawn first, second target) and BG1 (drawn
// next, first target).  BG0 is a 16-colour background of bank 1, value 2.
class text_bg_alpha : public text_bg {
protected:
    void SetUp() override {
        text_bg::SetUp();
        set_bg_palette(18, 0x7C1F);
        set_bg_palette(7, 0x03FF);
        set_bg_palette(0, 0x1234);
        set_control(0, 0, 10, false, 1);
        for (int x = 0; x < 8; ++x) set_tile16_pixel(0, 0, x, 3, 2);
        for (int c = 0; c < 32; ++c) set_map_entry(10, c, 0, 0x1000);
        set_io16(0x00, 0x0300);
        set_io16(0x50, bldcnt_alpha | 0x0002 | 0x0100);
    }
    uint16_t below() const { return 0x7C1F; }
};

struct alpha_case {
    uint16_t bldalpha;
    int eva;
    int evb;
};
const alpha_case alpha_cases[] = {{0x0010, 16, 0}, {0x0808, 8, 8}, {0x1F1F, 31, 31}, {0x0C06, 6, 12}};

TEST_P(text_bg_alpha, a_256_colour_row_goes_to_the_aux_row_and_is_blended_into_the_frame_row) {
    // BG1: index 7 in columns 0-7 of each tile, index 0 in the others.
    set_control(1, 1, 11, true, 0);
    for (int x = 0; x < 4; ++x) set_tile256_pixel(1, 1, x, 3, 7);
    for (int c = 0; c < 32; ++c) set_map_entry(11, c, 0, 1);
    for (const alpha_case& c : alpha_cases) {
        SCOPED_TRACE(c.bldalpha);
        set_io16(0x52, c.bldalpha);
        fill_aux(row_sentinel);
        compose_row(3);
        for (int x = 0; x < 240; ++x) {
            const uint16_t top = x % 8 < 4 ? 0x03FF : below();
            ASSERT_EQ(aux_row(3)[x], top) << x;
            ASSERT_EQ(frame_row(3)[x], blend(top, below(), c.eva, c.evb)) << x;
        }
        EXPECT_EQ(aux_row(2)[0], row_sentinel);
        EXPECT_EQ(aux_row(4)[0], row_sentinel);
    }
}

TEST_P(text_bg_alpha, a_16_colour_row_goes_opaque_to_the_aux_row_and_is_blended_into_the_frame_row) {
    // BG1: 16 colours, value 7 in bank 0 at pixels 0-3, value 0 elsewhere.
    set_control(1, 1, 11, false, 0);
    for (int x = 0; x < 4; ++x) set_tile16_pixel(1, 1, x, 3, 7);
    for (int c = 0; c < 32; ++c) set_map_entry(11, c, 0, 1);
    for (const alpha_case& c : alpha_cases) {
        SCOPED_TRACE(c.bldalpha);
        set_io16(0x52, c.bldalpha);
        fill_aux(row_sentinel);
        compose_row(3);
        for (int x = 0; x < 240; ++x) {
            const uint16_t top = x % 8 < 4 ? 0x03FF : 0x1234;
            ASSERT_EQ(aux_row(3)[x], top) << x;
            ASSERT_EQ(frame_row(3)[x], blend(top, below(), c.eva, c.evb)) << x;
        }
        EXPECT_EQ(aux_row(2)[0], row_sentinel);
    }
}

TEST_P(text_bg_alpha, without_alpha_a_16_colour_row_writes_the_frame_row_only) {
    set_io16(0x50, 0x0002 | 0x0100);
    set_control(1, 1, 11, false, 0);
    for (int x = 0; x < 4; ++x) set_tile16_pixel(1, 1, x, 3, 7);
    for (int c = 0; c < 32; ++c) set_map_entry(11, c, 0, 1);
    fill_aux(row_sentinel);
    compose_row(3);
    for (int x = 0; x < 240; ++x) ASSERT_EQ(frame_row(3)[x], x % 8 < 4 ? 0x03FF : 0x1234) << x;
    for (int x = 0; x < 240; ++x) ASSERT_EQ(aux_row(3)[x], row_sentinel) << x;
}

PIXTREL_BOTH_RENDERERS(text_bg);
PIXTREL_BOTH_RENDERERS(text_bg_alpha);

} // namespace
