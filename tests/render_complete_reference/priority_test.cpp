// Which layer lies in front: sprites against backgrounds (a sprite of
// priority p in front of every background of priority >= p), backgrounds of
// equal priority (the lower number in front), and among sprites the line
// buffer's rule: sprites in OAM order, opaque pixels written where the
// buffer has no colour or a larger priority number, transparent pixels
// lowering the priority and replacing the semi-transparent flag.
#include <gtest/gtest.h>

#include <cstdint>

#include "support/complete_scene.h"

namespace {

class priority : public complete_scene {
protected:
    // BGn shows BG palette entry n + 1 everywhere, at priority `p`.
    void solid_background(int n, int p) {
        fill_tile16(0, n + 1, static_cast<uint8_t>(n + 1));
        fill_map(8 + n, static_cast<uint16_t>(n + 1));
        io(io_bg0cnt + 2 * n, static_cast<uint16_t>(p | (8 + n) << 8));
    }
    // An 8 x 8 16-colour sprite of tile `tile` at (x, 0).
    void sprite8(int k, int x, int tile, int p, int mode = 0, int bank = 0) {
        oam(k, static_cast<uint16_t>(mode << 10), static_cast<uint16_t>(x), static_cast<uint16_t>(tile | p << 10 | bank << 12));
    }
};

struct sprite_over_bg_case {
    int sprite_priority, bg_priority;
    bool sprite_in_front;
};

TEST_P(priority, a_sprite_lies_in_front_of_backgrounds_of_its_priority_or_a_larger_number) {
    const sprite_over_bg_case cases[] = {
        {0, 0, true}, {3, 3, true}, {1, 2, true}, {0, 3, true}, {1, 0, false}, {3, 2, false},
    };
    fill_obj_tile16(1, 7);
    io(io_dispcnt, 0x1140); // BG0, OBJ, 1D
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "sprite " << c.sprite_priority << " BG " << c.bg_priority);
        solid_background(0, c.bg_priority);
        sprite8(0, 100, 1, c.sprite_priority);
        EXPECT_TRUE(rows_equal(compose(3), row_of([&](int x) {
                                   return x >= 100 && x < 108 && c.sprite_in_front ? scene_obj(7) : scene_bg(1);
                               })));
    }
}

struct bg_tie_case {
    int priorities[4];
    int front; // the background in front
};

TEST_P(priority, of_backgrounds_the_smaller_priority_then_the_lower_number_lies_in_front) {
    const bg_tie_case cases[] = {
        {{0, 0, 0, 0}, 0}, {{3, 3, 3, 3}, 0}, {{1, 0, 0, 1}, 1}, {{2, 2, 1, 1}, 2},
        {{3, 3, 3, 2}, 3}, {{1, 2, 3, 0}, 3}, {{2, 1, 1, 3}, 1},
    };
    io(io_dispcnt, 0x0F00);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.priorities[0] << c.priorities[1] << c.priorities[2] << c.priorities[3]);
        for (int n = 0; n < 4; ++n) solid_background(n, c.priorities[n]);
        EXPECT_TRUE(rows_equal(compose(80), row_of([&](int) { return scene_bg(c.front + 1); })));
    }
}

// One pixel of the line buffer after two sprites have been applied.
struct sprite_pixel {
    bool opaque;  // tile 1 (colour 5) or 2 (colour 9, bank 1); else tile 3, all 0
    int priority;
    int mode;     // 0 normal, 1 semi, 2 OBJ window
};
struct buffer_case {
    const char* what;
    sprite_pixel first, second;
    uint8_t index, attr;
};

TEST_P(priority, the_line_buffer_takes_each_sprite_pixel_by_the_hardware_rule) {
    constexpr uint8_t op = obj_opaque, semi = obj_semi, win = obj_window;
    const buffer_case cases[] = {
        {"a smaller number overwrites", {true, 2, 0}, {true, 1, 0}, 25, 1 | op},
        {"an equal number does not", {true, 1, 0}, {true, 1, 0}, 5, 1 | op},
        {"a larger number does not", {true, 1, 0}, {true, 2, 0}, 5, 1 | op},
        {"a transparent pixel lowers the number", {true, 3, 0}, {false, 0, 0}, 5, 0 | op},
        {"and clears the semi flag", {true, 3, 1}, {false, 0, 0}, 5, 0 | op},
        {"or sets it", {true, 3, 0}, {false, 0, 1}, 5, 0 | op | semi},
        {"but never raises the number", {true, 1, 1}, {false, 2, 0}, 5, 1 | op | semi},
        {"an opaque pixel fills a lowered pixel without colour", {false, 0, 0}, {true, 2, 0}, 25, 2 | op},
        {"transparent pixels alone", {false, 1, 1}, {false, 2, 0}, 0, 1 | semi},
        {"an OBJ-window pixel marks the window only", {true, 2, 0}, {true, 0, 2}, 5, 2 | op | win},
        {"and stays under a later sprite", {true, 0, 2}, {true, 1, 0}, 25, 1 | op | win},
        {"a transparent OBJ-window pixel does nothing", {true, 2, 0}, {false, 0, 2}, 5, 2 | op},
    };
    fill_obj_tile16(1, 5);
    fill_obj_tile16(2, 9);
    io(io_dispcnt, 0x1040);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sprite8(0, 20, c.first.opaque ? 1 : 3, c.first.priority, c.first.mode);
        sprite8(1, 20, c.second.opaque ? 2 : 3, c.second.priority, c.second.mode, 1);
        const complete_obj_line objects = objects_of(0);
        EXPECT_EQ(objects.index[20], c.index);
        EXPECT_EQ(objects.attr[20], c.attr);
        // Untouched columns.
        EXPECT_EQ(objects.index[19], 0);
        EXPECT_EQ(objects.attr[19], 3);
        EXPECT_EQ(objects.attr[28], 3);
    }
}

// The rule as games meet it: a sprite of priority 3 behind BG0 (priority 1)
// comes in front of it where a later, transparent sprite of priority 0
// overlaps it, and takes that sprite's semi-transparent flag there.
TEST_P(priority, a_later_transparent_sprite_brings_an_earlier_one_in_front_of_a_background) {
    solid_background(0, 1);
    fill_obj_tile16(1, 2);                  // sprite 0: opaque, colour 2
    io(io_dispcnt, 0x1140);
    sprite8(0, 16, 1, 3);                   // columns 16-23, priority 3
    const complete_row alone = row_of([](int) { return scene_bg(1); });
    EXPECT_TRUE(rows_equal(compose(0), alone)); // behind BG0 everywhere

    sprite8(1, 20, 3, 0);                   // columns 20-27, transparent, priority 0
    const complete_row lowered = row_of([](int x) { return x >= 20 && x < 24 ? scene_obj(2) : scene_bg(1); });
    EXPECT_TRUE(rows_equal(compose(0), lowered));

    // The later sprite semi-transparent, BG0 a second target: the columns it
    // brought forward blend (EVA 8, EVB 8: half of each, per channel).
    sprite8(1, 20, 3, 0, 1);
    io(io_bldcnt, 0x0100);
    io(io_bldalpha, 0x0808);
    set_obj_palette(2, 0x7C1F);           // (31, 0, 31)
    set_bg_palette(1, 0x03E0);            // (0, 31, 0)
    EXPECT_TRUE(rows_equal(compose(0), row_of([](int x) { return x >= 20 && x < 24 ? 0x3DEF : 0x03E0; })));
}

PIXTREL_COMPLETE_RENDERERS(priority);

} // namespace
