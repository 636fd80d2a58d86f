// The colour effects: the 5-bit arithmetic of alpha, brighten and darken with
// their coefficients capped at 16, the backdrop as first target (never
// blended, since nothing lies below it), and semi-transparent sprites, which
// blend with a second target below them whatever the mode and the window's
// effect bit, and otherwise take the mode's effect as any sprite.
#include <gtest/gtest.h>

#include <cstdint>

#include "support/complete_scene.h"

namespace {

constexpr uint16_t rgb(int r, int g, int b) { return static_cast<uint16_t>(r | g << 5 | b << 10); }

class effects : public complete_scene {
protected:
    // BG0 (priority 0) over BG1 (priority 1), each one colour everywhere:
    // BG palette entries 1 and 2.
    void two_backgrounds(uint16_t top, uint16_t below) {
        for (int n = 0; n < 2; ++n) {
            fill_tile16(0, n + 1, static_cast<uint8_t>(n + 1));
            fill_map(8 + n, static_cast<uint16_t>(n + 1));
            io(io_bg0cnt + 2 * n, static_cast<uint16_t>(n | (8 + n) << 8));
        }
        set_bg_palette(1, top);
        set_bg_palette(2, below);
        io(io_dispcnt, 0x0300);
    }
};

struct arithmetic_case {
    uint16_t bldcnt_mode; // 1 alpha, 2 brighten, 3 darken
    uint16_t coefficients; // BLDALPHA or BLDY
    uint16_t want;
};

TEST_P(effects, alpha_brighten_and_darken_compute_5_bit_channels_with_coefficients_capped_at_16) {
    // Top (10, 20, 31) over (31, 4, 0), worked by hand.
    const arithmetic_case cases[] = {
        {1, 0x0808, rgb(20, 12, 15)},  // (80 + 248) >> 4, (160 + 32) >> 4, 248 >> 4
        {1, 0x1010, rgb(31, 24, 31)},  // 41 and 46 capped at 31
        {1, 0x0305, rgb(8, 7, 9)},     // EVA 5, EVB 3: (50 + 93) >> 4, (100 + 12) >> 4, 155 >> 4
        {1, 0x001F, rgb(10, 20, 31)},  // EVA 31 taken as 16, EVB 0
        {1, 0x1100, rgb(31, 4, 0)},    // EVA 0, EVB 17 taken as 16
        {2, 8, rgb(20, 25, 31)},       // c + (31 - c) * 8 >> 4
        {2, 3, rgb(13, 22, 31)},
        {2, 20, rgb(31, 31, 31)},      // EVY 20 taken as 16
        {3, 8, rgb(5, 10, 16)},        // c - c * 8 >> 4
        {3, 3, rgb(9, 17, 26)},
        {3, 31, rgb(0, 0, 0)},
        {0, 0x1010, rgb(10, 20, 31)},  // no effect
    };
    two_backgrounds(rgb(10, 20, 31), rgb(31, 4, 0));
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.bldcnt_mode << " coefficients 0x" << std::hex << c.coefficients);
        io(io_bldcnt, static_cast<uint16_t>(0x0001 | c.bldcnt_mode << 6 | 0x0200)); // BG0 over BG1
        io(io_bldalpha, c.bldcnt_mode == 1 || c.bldcnt_mode == 0 ? c.coefficients : 0);
        io(io_bldy, c.bldcnt_mode >= 2 ? c.coefficients : 0);
        EXPECT_TRUE(rows_equal(compose(10), row_of([&](int) { return c.want; })));
    }
}

TEST_P(effects, alpha_needs_a_first_target_over_a_second_and_the_backdrop_is_never_blended) {
    two_backgrounds(rgb(10, 20, 31), rgb(31, 4, 0));
    io(io_bldalpha, 0x0808);
    // BG1 is no second target: BG0 unchanged.
    io(io_bldcnt, 0x0001 | 1 << 6 | 0x3C00);
    EXPECT_TRUE(rows_equal(compose(0), row_of([](int) { return rgb(10, 20, 31); })));
    // The backdrop is first target, every layer second: with no layer on,
    // the backdrop shows unblended; BG0 alone blends with the backdrop.
    set_bg_palette(0, rgb(0, 31, 6));
    io(io_bldcnt, 0x0020 | 0x0001 | 1 << 6 | 0x3F00);
    EXPECT_TRUE(rows_equal(compose(0, 0x0000), row_of([](int) { return rgb(0, 31, 6); })));
    EXPECT_TRUE(rows_equal(compose(0, 0x0100), row_of([](int) { return rgb(5, 25, 18); })));
    // Brightened, the backdrop changes as any first target.
    io(io_bldcnt, 0x0020 | 2 << 6);
    io(io_bldy, 16);
    EXPECT_TRUE(rows_equal(compose(0, 0x0000), row_of([](int) { return 0x7FFF; })));
}

struct semi_case {
    const char* what;
    uint16_t bldcnt;
    bool windows;      // WIN0 over the whole line, its effect bit clear
    bool semi;         // the sprite semi-transparent
    char result;       // 'b' blended with BG1, 's' the sprite's colour, 'w' brightened to white
};

TEST_P(effects, a_semi_transparent_sprite_blends_with_a_second_target_whatever_the_mode_and_window) {
    const semi_case cases[] = {
        {"second target, no effect", 0x0200, false, true, 'b'},
        {"second target, brighten naming OBJ", 0x0210 | 2 << 6, false, true, 'b'},
        {"second target, darken not naming OBJ", 0x0201 | 3 << 6, false, true, 'b'},
        {"second target, window without effects", 0x0200, true, true, 'b'},
        {"second target, alpha not naming OBJ", 0x0201 | 1 << 6, false, true, 'b'},
        {"no second target, no effect", 0x0000, false, true, 's'},
        {"no second target, brighten naming OBJ", 0x0010 | 2 << 6, false, true, 'w'},
        {"no second target, brighten not naming OBJ", 0x0001 | 2 << 6, false, true, 's'},
        {"no second target, alpha naming OBJ", 0x0010 | 1 << 6 | 0x0100, false, true, 's'},
        {"no second target, brighten, window without effects", 0x0010 | 2 << 6, true, true, 's'},
        {"a normal sprite, second target, no effect", 0x0200, false, false, 's'},
        {"a normal sprite, alpha naming OBJ", 0x0210 | 1 << 6, false, false, 'b'},
    };
    two_backgrounds(rgb(1, 2, 3), rgb(31, 4, 0));
    io(io_dispcnt, 0x1200); // BG1 and OBJ
    fill_obj_tile16(1, 3);
    set_obj_palette(3, rgb(10, 20, 31));
    io(io_bldalpha, 0x0808);
    io(io_bldy, 16);
    io(io_win0h, 0x00F0);
    io(io_win0v, 0x00A0);
    io(io_winin, 0x1F); // every layer, no effects
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        oam(0, static_cast<uint16_t>((c.semi ? 1 : 0) << 10), 40, 1 | 0 << 10);
        io(io_bldcnt, c.bldcnt);
        const uint16_t dispcnt = static_cast<uint16_t>(0x1200 | (c.windows ? 0x2000 : 0));
        const uint16_t sprite = c.result == 'b' ? rgb(20, 12, 15) : c.result == 'w' ? 0x7FFF : rgb(10, 20, 31);
        EXPECT_TRUE(rows_equal(compose(4, dispcnt), row_of([&](int x) {
                                   return x >= 40 && x < 48 ? sprite : rgb(31, 4, 0);
                               })));
    }
}

PIXTREL_COMPLETE_RENDERERS(effects);

} // namespace
