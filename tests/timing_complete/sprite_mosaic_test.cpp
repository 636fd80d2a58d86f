// Horizontal sprite mosaic as the hardware draws it, seen in the presented
// picture: applied where the sprite line buffer is read out for the line on
// screen, with one held pixel, and with MOSAIC's OBJ width of that line (a
// write in the line before's H-blank counts).  The worked examples, each a
// row of 8 x 8 sprites on lines 50-57.
#include <gtest/gtest.h>

#include <vector>

#include "support/complete_plugin_fixture.h"

namespace {

constexpr int32_t top = 50;

// OBJ palette bank b's colour c + 1: what column c of sprite tile 0 (every
// column's own colour) shows from a sprite of bank b.
constexpr uint16_t column_colour(int32_t bank, int32_t column) {
    return static_cast<uint16_t>(0x0800 + bank * 0x0421 + column * 0x0023);
}

struct mosaic_sprite {
    int32_t x;
    int32_t priority;
    bool mosaic;
    bool column_4_transparent; // tile 1: tile 0 with its column 4 transparent
};

// What a pixel of the row shows: sprite `sprite`'s column, or nothing (-1).
struct row_pixel {
    int32_t sprite;
    int32_t column;
};

struct mosaic_case {
    const char* name;
    int32_t width; // MOSAIC's OBJ width, 1-16
    std::vector<mosaic_sprite> sprites;
    // From each x on (ascending), what the row shows, up to the next entry.
    std::vector<std::pair<int32_t, row_pixel>> runs;
};

const mosaic_case cases[] = {
    {"1: a plain sprite, then a mosaic one, then nothing",
     3,
     {{8, 0, false, false}, {16, 0, true, false}},
     {{0, {-1, 0}}, {8, {0, 0}}, {9, {0, 1}}, {10, {0, 2}}, {11, {0, 3}}, {12, {0, 4}}, {13, {0, 5}}, {14, {0, 6}},
      {15, {0, 7}}, {16, {1, 0}}, {18, {1, 2}}, {21, {1, 5}}, {24, {-1, 0}}}},
    {"2: two mosaic sprites of priority 0 side by side",
     5,
     {{16, 0, true, false}, {24, 0, true, false}},
     {{0, {-1, 0}}, {16, {0, 0}}, {20, {0, 4}}, {25, {1, 1}}, {30, {1, 6}}, {32, {-1, 0}}}},
    {"2: the held column transparent hides the second sprite too",
     5,
     {{16, 0, true, true}, {24, 0, true, false}},
     {{0, {-1, 0}}, {16, {0, 0}}, {20, {-1, 0}}, {25, {1, 1}}, {30, {1, 6}}, {32, {-1, 0}}}},
    {"3: a smaller priority number loads at once, a larger one does not",
     5,
     {{40, 2, true, false}, {48, 0, true, false}, {56, 0, true, false}, {64, 1, true, false}},
     {{0, {-1, 0}},
      {40, {0, 0}},
      {45, {0, 5}},
      {48, {1, 0}},
      {50, {1, 2}},
      {55, {1, 7}},
      {60, {2, 4}},
      {65, {3, 1}},
      {70, {3, 6}},
      {72, {-1, 0}}}},
    {"width 1: every column its own",
     1,
     {{16, 0, true, false}},
     {{0, {-1, 0}}, {16, {0, 0}}, {17, {0, 1}}, {18, {0, 2}}, {19, {0, 3}}, {20, {0, 4}}, {21, {0, 5}},
      {22, {0, 6}}, {23, {0, 7}}, {24, {-1, 0}}}},
};

class sprite_mosaic : public complete_renderers_test {
protected:
    void scene(const mosaic_case& c) {
        backdrop_colour();
        // Tile 0: column c in colour c + 1; tile 1 the same, column 4 transparent.
        for (int32_t row = 0; row < 8; ++row) {
            const uint8_t bytes[4] = {0x21, 0x43, 0x65, 0x87};
            for (int32_t i = 0; i < 4; ++i) {
                memory()[PIXTREL_OBJ_TILES + 4 * row + i] = bytes[i];
                memory()[PIXTREL_OBJ_TILES + 32 + 4 * row + i] = static_cast<uint8_t>(i == 2 ? 0x60 : bytes[i]);
            }
        }
        for (int32_t bank = 0; bank < 8; ++bank) {
            for (int32_t column = 0; column < 8; ++column)
                set_obj_palette(16 * bank + column + 1, column_colour(bank, column));
        }
        set_io16(0x000, 0x1040); // OBJ on, 1D
        set_io16(0x04C, static_cast<uint16_t>((c.width - 1) << 8));
        for (int k = 0; k < 128; ++k) oam(k, 0x0200, 0, 0);
        for (std::size_t k = 0; k < c.sprites.size(); ++k) {
            const mosaic_sprite& s = c.sprites[k];
            oam(static_cast<int>(k), static_cast<uint16_t>(top | (s.mosaic ? 0x1000 : 0)), static_cast<uint16_t>(s.x),
                static_cast<uint16_t>((s.column_4_transparent ? 1 : 0) | s.priority << 10 | k << 12));
        }
    }
    static uint16_t expected(const mosaic_case& c, int32_t x) {
        row_pixel s{-1, 0};
        for (const auto& run : c.runs) {
            if (run.first <= x) s = run.second;
        }
        return s.sprite < 0 ? complete_plugin_test::backdrop : column_colour(s.sprite, s.column);
    }
};

TEST_P(sprite_mosaic, the_worked_examples) {
    for (const mosaic_case& c : cases) {
        SCOPED_TRACE(c.name);
        gpu_reset();
        scene(c);
        run_lines(228);
        expect_picture([&](int32_t x, int32_t l) {
            return l >= top && l < top + 8 ? expected(c, x) : complete_plugin_test::backdrop;
        });
    }
}

// The width is read with the line on screen, not a line ahead: written in
// line 52's H-blank it draws line 53 with its blocks (line 53's buffer was
// filled in that H-blank, before the write).
TEST_P(sprite_mosaic, the_width_is_the_line_on_screens_own) {
    const mosaic_case& wide = cases[1];
    const mosaic_case narrow = {"width 1", 1, wide.sprites,
                                {{0, {-1, 0}}, {16, {0, 0}}, {17, {0, 1}}, {18, {0, 2}}, {19, {0, 3}}, {20, {0, 4}},
                                 {21, {0, 5}}, {22, {0, 6}}, {23, {0, 7}}, {24, {1, 0}}, {25, {1, 1}}, {26, {1, 2}},
                                 {27, {1, 3}}, {28, {1, 4}}, {29, {1, 5}}, {30, {1, 6}}, {31, {1, 7}}, {32, {-1, 0}}}};
    gpu_reset();
    scene(narrow);
    for (int32_t line = 0; line < 228; ++line) {
        gpu_hblank();
        if (line == top + 2) set_io16(0x04C, static_cast<uint16_t>((wide.width - 1) << 8));
        gpu_advance_line();
    }
    expect_picture([&](int32_t x, int32_t l) {
        if (l < top || l >= top + 8) return complete_plugin_test::backdrop;
        return expected(l <= top + 2 ? narrow : wide, x);
    });
}

PIXTREL_COMPLETE_RENDERER_PAIRS(sprite_mosaic);

} // namespace
