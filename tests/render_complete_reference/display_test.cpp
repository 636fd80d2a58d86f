// DISPCNT and the dialog's layer boxes: forced blank, modes 6 and 7 (the
// backdrop alone, no sprites), which backgrounds each mode has, and the
// shown-layers mask (a hidden layer is transparent, the OBJ window stays).
#include <gtest/gtest.h>

#include <cstdint>

#include "support/complete_scene.h"

namespace {

class display : public complete_scene {
protected:
    // BGn shows BG palette entry n + 1 everywhere, priority n: 256 colours,
    // character base n, whose tiles 0 and n + 1 are colour n + 1, screen
    // block 28 + n naming tile n + 1.  Read as an affine map (modes 1 and 2:
    // 128 x 128, wrapped, the identity) its bytes name tiles n + 1 and 0 in
    // turn, so that the affine layers show the same colour.  A priority-0
    // sprite at columns 8-15 shows OBJ entry 1.
    void SetUp() override {
        complete_scene::SetUp();
        for (int n = 0; n < 4; ++n) {
            fill_tile256(n, 0, static_cast<uint8_t>(n + 1));
            fill_tile256(n, n + 1, static_cast<uint8_t>(n + 1));
            fill_map(28 + n, static_cast<uint16_t>(n + 1));
            io(io_bg0cnt + 2 * n, static_cast<uint16_t>(n | n << 2 | 0x80 | (28 + n) << 8 | (n >= 2 ? 0x2000 : 0)));
        }
        io(io_bg2pa, 256);
        io(io_bg2pa + 0x10, 256);
        for (int t = 0; t < 2; ++t) fill_obj_tile16(t, 1);
        oam(0, 0, 8, 0);
    }
    static uint16_t with_sprite(int x, uint16_t behind) { return x >= 8 && x < 16 ? scene_obj(1) : behind; }
};

TEST_P(display, forced_blank_makes_the_line_white) {
    io(io_bldcnt, 0x00FF); // darken everything: no matter
    io(io_bldy, 16);
    EXPECT_TRUE(rows_equal(compose(0, 0x1F80), row_of([](int) { return 0x7FFF; })));
    EXPECT_TRUE(rows_equal(compose(159, 0x1F83), row_of([](int) { return 0x7FFF; })));
}

struct mode_case {
    int mode;
    int front; // the background in front where all four are on, -1: the backdrop
};

TEST_P(display, each_mode_shows_its_own_backgrounds_and_modes_6_and_7_the_backdrop_alone) {
    const mode_case cases[] = {{0, 0}, {1, 0}, {2, 2}, {6, -1}, {7, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const uint16_t dispcnt = static_cast<uint16_t>(0x1F40 | c.mode);
        io(io_dispcnt, dispcnt);
        const uint16_t behind = c.front < 0 ? scene_bg(0) : scene_bg(c.front + 1);
        EXPECT_TRUE(rows_equal(compose(3, dispcnt),
                               row_of([&](int x) { return c.front < 0 ? behind : with_sprite(x, behind); })));
    }
    // Mode 1 has no BG3, mode 2 no BG0 or BG1.
    io(io_dispcnt, 0x1040);
    EXPECT_TRUE(rows_equal(compose(3, 0x1801), row_of([](int x) { return with_sprite(x, scene_bg(0)); })));
    EXPECT_TRUE(rows_equal(compose(3, 0x1302), row_of([](int x) { return with_sprite(x, scene_bg(0)); })));
    // Modes 6 and 7 keep the backdrop's effect, with no OBJ window.
    io(io_bldcnt, 0x0020 | 3 << 6);
    io(io_bldy, 16);
    io(io_winout, 0x3F00); // OBJ window: effects; outside: none
    oam(0, 0x0800, 8, 0);
    EXPECT_TRUE(rows_equal(compose(3, 0x9006), row_of([](int) { return scene_bg(0); })));
    io(io_winout, 0x003F);
    EXPECT_TRUE(rows_equal(compose(3, 0x9007), row_of([](int) { return 0; })));
}

TEST_P(display, a_hidden_layer_is_transparent_and_the_obj_window_stays) {
    io(io_dispcnt, 0x1F40);
    struct {
        uint8_t shown;
        int front;
        bool sprite;
    } cases[] = {
        {shown_all, 0, true},
        {shown_all & ~shown_bg0, 1, true},
        {shown_all & ~(shown_bg0 | 1 << 1), 2, true},
        {shown_obj | 1 << 3, 3, true},
        {shown_obj, -1, true},
        {shown_all & ~shown_obj, 0, false},
        {0, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.shown));
        shown_layers = c.shown;
        const uint16_t behind = c.front < 0 ? scene_bg(0) : scene_bg(c.front + 1);
        EXPECT_TRUE(rows_equal(compose(3), row_of([&](int x) { return c.sprite ? with_sprite(x, behind) : behind; })));
    }
    // A hidden OBJ layer still makes the OBJ window: BG0 only outside it.
    oam(1, 0x0800, 100, 0);
    io(io_winout, 0x0201); // outside: BG0; OBJ window: BG1
    shown_layers = shown_all & ~shown_obj;
    EXPECT_TRUE(rows_equal(compose(3, 0x9340), row_of([](int x) {
                               return x >= 100 && x < 108 ? scene_bg(2) : scene_bg(1);
                           })));
}

PIXTREL_COMPLETE_RENDERERS(display);

} // namespace
