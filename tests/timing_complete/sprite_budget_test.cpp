// The line's time budget for sprites, seen in the presented picture: a line
// has 1,210 cycles (954 with DISPCNT bit 5, read with the sprites a line
// ahead); entries in OAM order each cost their width (an affine one 10 + 2 x
// its box's width) where their box covers the line and reaches a screen
// column; an entry is drawn while those before it took fewer cycles than
// the budget, and none after the first that finds it spent.
#include <gtest/gtest.h>

#include <vector>

#include "support/complete_plugin_fixture.h"

namespace {

constexpr uint16_t obj_1d = 0x1040;
constexpr uint16_t hblank_free = 1u << 5;

// The entries before the last one: all alike, 64 x 64 boxes on lines 40-103.
enum class before_kind {
    normal,      // 64 wide at X = 0
    affine,      // 64 x 64 affine, not double size, at X = 0
    affine_double, // 32 x 32 affine in a 64 x 64 double-size box at X = 0
    off_screen,  // 64 wide at X = 300 (-212): no screen column
    disabled,    // attribute 0 bits 8-9 = 2
    obj_window,  // OBJ mode 2 (the OBJ window is off: nothing shown)
    semi,        // OBJ mode 1
    mode3,       // OBJ mode 3, never shown
};

struct budget_case {
    const char* name;
    before_kind kind;
    int32_t before; // entries 0 to before - 1; the last one is entry `before`
    bool hblank_free;
    bool last_drawn;
};

const budget_case cases[] = {
    {"18 normal 64 wide before (1,152 cycles): drawn", before_kind::normal, 18, false, true},
    {"19 normal 64 wide before (1,216 cycles): not drawn", before_kind::normal, 19, false, false},
    {"20 normal 64 wide before: not drawn", before_kind::normal, 20, false, false},
    {"H-blank free: 14 before (896 of 954): drawn", before_kind::normal, 14, true, true},
    {"H-blank free: 15 before (960 of 954): not drawn", before_kind::normal, 15, true, false},
    {"8 affine 64 wide before (1,104): drawn", before_kind::affine, 8, false, true},
    {"9 affine 64 wide before (1,242): not drawn", before_kind::affine, 9, false, false},
    {"8 affine double size 32 before (the box's 64 count): drawn", before_kind::affine_double, 8, false, true},
    {"9 affine double size 32 before: not drawn", before_kind::affine_double, 9, false, false},
    {"wholly off the screen's columns: no cost", before_kind::off_screen, 40, false, true},
    {"disabled: no cost", before_kind::disabled, 40, false, true},
    {"OBJ-window sprites cost", before_kind::obj_window, 19, false, false},
    {"semi-transparent sprites cost", before_kind::semi, 19, false, false},
    {"OBJ mode 3 sprites cost", before_kind::mode3, 19, false, false},
    {"OBJ mode 3: 18 before, drawn", before_kind::mode3, 18, false, true},
};

// The last entry: 16 x 16 at (100, 50).
constexpr int32_t last_x = 100, last_y = 50;

class sprite_budget : public complete_renderers_test {
protected:
    void scene(const budget_case& c) {
        backdrop_colour();
        opaque_sprite_tiles();
        set_io16(0x000, static_cast<uint16_t>(obj_1d | (c.hblank_free ? hblank_free : 0)));
        // Affine group 0: the identity.
        set16(PIXTREL_OAM + 6, 256);
        set16(PIXTREL_OAM + 30, 256);
        for (int k = 0; k < 128; ++k) oam(k, 0x0200, 0, 0); // disabled
        for (int k = 0; k < c.before; ++k) oam(k, attr0(c.kind), attr1(c.kind), 0);
        oam(c.before, last_y, 0x4000 | last_x, 0);
    }
    static uint16_t attr0(before_kind kind) {
        constexpr uint16_t y = 40;
        switch (kind) {
        case before_kind::affine: return y | 0x0100;
        case before_kind::affine_double: return y | 0x0300;
        case before_kind::disabled: return y | 0x0200;
        case before_kind::obj_window: return y | 0x0800;
        case before_kind::semi: return y | 0x0400;
        case before_kind::mode3: return y | 0x0C00;
        default: return y;
        }
    }
    static uint16_t attr1(before_kind kind) {
        if (kind == before_kind::affine_double) return 0x8000; // 32 x 32 at X = 0
        if (kind == before_kind::off_screen) return 0xC000 | 300;
        return 0xC000; // 64 x 64 at X = 0
    }
    // Whether the entries before the last show at (x, line).
    static bool before_shows(before_kind kind, int32_t x, int32_t line) {
        switch (kind) {
        case before_kind::normal:
        case before_kind::affine:
        case before_kind::semi: return x < 64 && line >= 40 && line < 104;
        case before_kind::affine_double: return x >= 16 && x < 48 && line >= 56 && line < 88;
        default: return false;
        }
    }
    void expect_frame(const budget_case& c, int32_t last_from, int32_t last_to) {
        expect_picture([&](int32_t x, int32_t l) {
            const bool last = x >= last_x && x < last_x + 16 && l >= last_from && l < last_to;
            return before_shows(c.kind, x, l) || last ? complete_plugin_test::sprite_colour
                                                      : complete_plugin_test::backdrop;
        });
    }
};

TEST_P(sprite_budget, the_last_entry_of_each_case) {
    for (const budget_case& c : cases) {
        SCOPED_TRACE(c.name);
        gpu_reset();
        scene(c);
        run_lines(228);
        // Not drawn: the last entry's lines that the others cover too (its
        // lines 50-65 all lie within 40-103).
        expect_frame(c, last_y, c.last_drawn ? last_y + 16 : last_y);
    }
}

// DISPCNT bit 5 goes with the sprites, a line ahead: set in line 55's
// H-blank it takes the last entry away from line 57 (line 56's buffer was
// filled at that H-blank, before the write); set before line 55's H-blank,
// from line 56.
TEST_P(sprite_budget, hblank_free_is_read_with_the_sprites_a_line_ahead) {
    const budget_case c = {"15 before", before_kind::normal, 15, false, true};
    for (const bool after_hblank : {true, false}) {
        SCOPED_TRACE(after_hblank ? "set in line 55's H-blank" : "set before line 55's H-blank");
        gpu_reset();
        scene(c);
        for (int32_t line = 0; line < 228; ++line) {
            if (line == 55 && !after_hblank) set_io16(0x000, obj_1d | hblank_free);
            gpu_hblank();
            if (line == 55 && after_hblank) set_io16(0x000, obj_1d | hblank_free);
            gpu_advance_line();
        }
        expect_frame(c, last_y, after_hblank ? 57 : 56);
    }
}

// A user's scene: 20 sprites of 64 x 64 stacked at X = 0 on lines 40-103
// and one more at X = 100: nothing of the last one shows.
TEST_P(sprite_budget, twenty_stacked_large_sprites_leave_no_time_for_one_more) {
    const budget_case c = {"20 stacked", before_kind::normal, 20, false, false};
    gpu_reset();
    scene(c);
    oam(c.before, 40, 0xC000 | last_x, 0); // 64 x 64 as well, at (100, 40)
    run_lines(228);
    expect_picture([&](int32_t x, int32_t l) {
        return before_shows(c.kind, x, l) ? complete_plugin_test::sprite_colour : complete_plugin_test::backdrop;
    });
}

PIXTREL_COMPLETE_RENDERER_PAIRS(sprite_budget);

} // namespace
