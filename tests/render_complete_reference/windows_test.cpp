// The window areas: the edges of WIN0 (X1 == X2, X1 > X2, X2 past the
// screen, the same for Y), the order WIN0 over WIN1 over the OBJ window over
// the outside with the layers each lets through, the OBJ window's need of
// the OBJ layer, and the backdrop taking its area's effect bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "support/complete_scene.h"

namespace {

class windows : public complete_scene {
protected:
    // BGn shows BG palette entry n + 1 everywhere, priority n; maps in screen
    // blocks 8 + n, all naming tile n + 1 of character base 0.
    void solid_backgrounds() {
        for (int n = 0; n < 4; ++n) {
            fill_tile16(0, n + 1, static_cast<uint8_t>(n + 1));
            fill_map(8 + n, static_cast<uint16_t>(n + 1));
            io(io_bg0cnt + 2 * n, static_cast<uint16_t>(n | (8 + n) << 8));
        }
    }
};

struct edge_case {
    uint8_t first, second;
    std::vector<std::pair<int, int>> covered; // [from, to) ranges of columns
};

TEST_P(windows, win0_covers_its_columns_by_the_edge_rules) {
    const edge_case cases[] = {
        {10, 20, {{10, 20}}},
        {20, 20, {}},               // X1 == X2: nothing
        {0, 0, {}},
        {0, 240, {{0, 240}}},
        {200, 250, {{200, 240}}},   // X2 past the screen: to 240
        {245, 250, {}},             // both past it
        {250, 245, {{0, 240}}},     // X1 > X2, both past it: everything
        {230, 10, {{0, 10}, {230, 240}}},
        {241, 5, {{0, 5}}},
        {1, 0, {{1, 240}}},
    };
    solid_backgrounds();
    io(io_dispcnt, 0x2100); // mode 0, BG0, WIN0
    io(io_win0v, 0x00A0);
    io(io_winin, 0x01);     // WIN0: BG0
    io(io_winout, 0x00);    // outside: nothing
    for (const edge_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "X1 " << int(c.first) << " X2 " << int(c.second));
        io(io_win0h, static_cast<uint16_t>(c.first << 8 | c.second));
        const complete_row want = row_of([&](int x) {
            for (const auto& r : c.covered)
                if (x >= r.first && x < r.second) return scene_bg(1);
            return scene_bg(0);
        });
        EXPECT_TRUE(rows_equal(compose(50), want));
    }
}

struct line_case {
    uint8_t first, second;
    int line;
    bool inside;
};

TEST_P(windows, win0_covers_its_lines_by_the_same_rules_with_160) {
    const line_case cases[] = {
        {10, 20, 10, true},  {10, 20, 19, true},  {10, 20, 20, false}, {10, 20, 9, false},
        {20, 20, 20, false}, {150, 10, 155, true}, {150, 10, 5, true},  {150, 10, 100, false},
        {100, 200, 159, true}, {170, 165, 80, true}, {165, 170, 100, false}, {170, 5, 3, true},
        {170, 5, 100, false},
    };
    solid_backgrounds();
    io(io_dispcnt, 0x2100);
    io(io_win0h, 0x00F0);
    io(io_winin, 0x01);
    io(io_winout, 0x00);
    for (const line_case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Y1 " << int(c.first) << " Y2 " << int(c.second) << " line " << c.line);
        io(io_win0v, static_cast<uint16_t>(c.first << 8 | c.second));
        EXPECT_TRUE(rows_equal(compose(c.line), row_of([&](int) { return c.inside ? scene_bg(1) : scene_bg(0); })));
    }
}

TEST_P(windows, win0_lies_over_win1_over_the_obj_window_over_the_outside) {
    solid_backgrounds();
    io(io_win0h, 0 << 8 | 60);
    io(io_win0v, 0x00A0);
    io(io_win1h, 40 << 8 | 100);
    io(io_win1v, 0x00A0);
    io(io_winin, 0x0201);  // WIN0: BG0, WIN1: BG1
    io(io_winout, 0x0408); // outside: BG3, OBJ window: BG2
    // An OBJ-window sprite, 64 x 32 of opaque pixels, at columns 60-123.
    for (int t = 0; t < 32; ++t) fill_obj_tile16(t, 1);
    oam(0, 0x0800 | 0x4000 | 0, 0xC000 | 60, 0); // OBJ window, wide, size 3 (64 x 32), y 0, x 60

    const auto layered = [](int x) {
        if (x < 60) return scene_bg(1);  // WIN0 (over WIN1 from 40)
        if (x < 100) return scene_bg(2); // WIN1 (over the OBJ window from 60)
        if (x < 124) return scene_bg(3); // the OBJ window
        return scene_bg(4);              // outside
    };
    io(io_dispcnt, 0xFF40); // WIN0, WIN1, OBJ window, OBJ, BG0-BG3; 1D mapping
    EXPECT_TRUE(rows_equal(compose(5), row_of(layered)));

    // Without the OBJ layer there is no OBJ window: its columns lie outside.
    EXPECT_TRUE(rows_equal(compose(5, 0xEF40), row_of([&](int x) { return x >= 100 && x < 124 ? scene_bg(4) : layered(x); })));

    // The OBJ window alone: WIN0 and WIN1 off.
    EXPECT_TRUE(rows_equal(compose(5, 0x9F40), row_of([](int x) {
                               return x >= 60 && x < 124 ? scene_bg(3) : scene_bg(4);
                           })));
}

TEST_P(windows, the_backdrop_takes_the_effect_bit_of_its_area) {
    io(io_dispcnt, 0x2000); // WIN0 only, no layer
    io(io_win0h, 30 << 8 | 90);
    io(io_win0v, 0x00A0);
    io(io_winin, 0x20);     // WIN0: effects
    io(io_winout, 0x1F);    // outside: every layer, no effects
    io(io_bldcnt, 0x20 | 2 << 6);
    io(io_bldy, 16);        // brightened to white
    EXPECT_TRUE(rows_equal(compose(0), row_of([](int x) { return x >= 30 && x < 90 ? 0x7FFF : scene_bg(0); })));
}

PIXTREL_COMPLETE_RENDERERS(windows);

} // namespace
