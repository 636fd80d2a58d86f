// The enable latch seen in the presented picture: a background or the OBJ layer
// switched on, or forced blank switched off, for visible line E > 0 shows
// from line E + 3; the other way at once; written for line 0 from line 0; the
// OBJ window waits with the OBJ layer; the window enables are not latched.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "support/complete_plugin_fixture.h"
#include "ui/settings.h"

namespace {

constexpr uint16_t bg0 = 0x0100, bg1 = 0x0200, obj = 0x1000, blank = 0x0080, win0 = 0x2000, win_obj = 0x8000,
                   map_1d = 0x0040;
constexpr uint16_t white = 0x7FFF;
constexpr int32_t frame2 = 228; // the run's line numbers: the second frame's line L is 228 + L

struct latch_case {
    const char* name;
    uint16_t before; // DISPCNT from the start of the first frame
    // DISPCNT values written before the H-blank of the run's line.
    std::vector<std::pair<int32_t, uint16_t>> writes;
    int32_t frameskip;
    // The second frame's pixel (x, line).
    uint16_t (*expected)(int32_t line, int32_t x);
};

constexpr uint16_t red = complete_plugin_test::layer_colour(0);
constexpr uint16_t green = complete_plugin_test::layer_colour(1);
constexpr uint16_t backdrop = complete_plugin_test::backdrop;

const latch_case cases[] = {
    {"background on: three lines late", 0, {{frame2 + 40, bg0}}, 0,
     [](int32_t l, int32_t) { return l < 43 ? backdrop : red; }},
    {"background on for line 1", 0, {{frame2 + 1, bg0}}, 0,
     [](int32_t l, int32_t) { return l < 4 ? backdrop : red; }},
    {"background off: at once", bg0, {{frame2 + 40, 0}}, 0,
     [](int32_t l, int32_t) { return l < 40 ? red : backdrop; }},
    {"written in V-blank: from line 0", 0, {{200, bg0}}, 0, [](int32_t, int32_t) { return red; }},
    {"forced blank on: at once", bg0, {{frame2 + 40, bg0 | blank}}, 0,
     [](int32_t l, int32_t) { return l < 40 ? red : white; }},
    {"forced blank off: three lines late", bg0 | blank, {{frame2 + 40, bg0}}, 0,
     [](int32_t l, int32_t) { return l < 43 ? white : red; }},
    {"switched off while waiting: waits afresh", 0, {{frame2 + 40, bg0}, {frame2 + 41, 0}, {frame2 + 50, bg0}}, 0,
     [](int32_t l, int32_t) { return l < 53 ? backdrop : red; }},
    {"one on, one off, together", bg1, {{frame2 + 40, bg0}}, 0,
     [](int32_t l, int32_t) { return l < 40 ? green : l < 43 ? backdrop : red; }},
    {"composed frame after a skipped one", 0, {{frame2 + 40, bg0}}, 1,
     [](int32_t l, int32_t) { return l < 43 ? backdrop : red; }},
    {"OBJ window waits with the OBJ layer", bg0 | win_obj | map_1d, {{frame2 + 20, bg0 | win_obj | obj | map_1d}}, 0,
     [](int32_t l, int32_t x) { return l >= 23 && l < 64 && x < 64 ? red : backdrop; }},
    {"window enables: at once", bg0, {{frame2 + 40, bg0 | win0}}, 0,
     [](int32_t l, int32_t) { return l < 40 ? red : backdrop; }},
};

class enable_latch : public complete_renderers_test {
protected:
    void scene() {
        backdrop_colour();
        solid_text_layer(0);
        solid_text_layer(1);
        opaque_sprite_tiles();
        // Sprite 0: 64 x 64 at (0, 0) in OBJ-window mode.
        oam(0, 0x0800, 0xC000, 0);
        // WIN0 covers nothing; outside shows nothing, the OBJ window BG0.
        set_io16(0x040, 0);
        set_io16(0x044, 0);
        set_io16(0x048, 0);
        set_io16(0x04A, 0x0100);
    }
};

TEST_P(enable_latch, rows_of_each_case) {
    for (const latch_case& c : cases) {
        SCOPED_TRACE(c.name);
        gpu_reset();
        scene();
        gpu_settings.frameskip = c.frameskip;
        set_io16(0x000, c.before);
        for (int32_t run = 0; run < frame2 + 228; ++run) {
            for (const auto& [line, value] : c.writes) {
                if (line == run) set_io16(0x000, value);
            }
            run_lines(1);
        }
        expect_picture([&](int32_t x, int32_t l) { return c.expected(l, x); });
    }
}

PIXTREL_COMPLETE_RENDERER_PAIRS(enable_latch);

} // namespace
