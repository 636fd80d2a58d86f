// The sprites' line ahead seen in the presented picture: the sprites of line L
// come from OAM, the sprite tiles and DISPCNT's mapping as they stood at line
// L - 1's H-blank (line 0's at line 227's, in a skipped frame too; the first
// line 0 after gpu_reset from its own), the palette from line L's own.
#include <gtest/gtest.h>

#include <vector>

#include "support/complete_plugin_fixture.h"
#include "ui/settings.h"

namespace {

constexpr int32_t frame2 = 228; // the run's line numbers: the second frame's line L is 228 + L
constexpr uint16_t obj_1d = 0x1040, obj_2d = 0x1000;
constexpr uint16_t new_colour = 0x2345;

// A sprite of 8 x 32 pixels at (x, y), tile 0.
struct sprite_at {
    int32_t x, y;
};

struct host_change {
    int32_t line;      // of the run
    bool after_hblank; // in the line's H-blank (after gpu_hblank), else before it
    enum { move, palette, mapping } what;
    int32_t x, y;      // move
};

struct on_line {
    int32_t x; // left column of the sprite on the line, -1: none
    uint16_t colour;
};

struct sprite_case {
    const char* name;
    sprite_at start;
    std::vector<host_change> changes;
    int32_t frameskip;
    int32_t frame; // the frame whose rows are checked, 1 or 2
    on_line (*expected)(int32_t line);
};

constexpr uint16_t colour = complete_plugin_test::sprite_colour;

constexpr on_line covering(int32_t line, int32_t top, int32_t x, uint16_t c = colour) {
    return line >= top && line < top + 32 ? on_line{x, c} : on_line{-1, 0};
}

const sprite_case cases[] = {
    {"moved in an H-blank: one line later", {0, 10}, {{frame2 + 20, true, host_change::move, 100, 10}}, 0, 2,
     [](int32_t l) { return covering(l, 10, l <= 21 ? 0 : 100); }},
    {"moved between lines: from the next line", {0, 10}, {{frame2 + 20, false, host_change::move, 100, 10}}, 0, 2,
     [](int32_t l) { return covering(l, 10, l <= 20 ? 0 : 100); }},
    {"palette: read at the line's own", {0, 10}, {{frame2 + 20, true, host_change::palette, 0, 0}}, 0, 2,
     [](int32_t l) { return covering(l, 10, 0, l <= 20 ? colour : new_colour); }},
    {"mapping: read with OAM", {0, 10}, {{frame2 + 30, true, host_change::mapping, 0, 0}}, 0, 2,
     [](int32_t l) { return l <= 31 ? covering(l, 10, 0) : on_line{-1, 0}; }},
    {"line 0: filled at line 227", {0, 100}, {{227, true, host_change::move, 0, 0}}, 0, 2,
     [](int32_t l) { return l == 0 ? on_line{-1, 0} : covering(l, 0, 0); }},
    {"line 0: moved before line 227's H-blank", {0, 100}, {{227, false, host_change::move, 0, 0}}, 0, 2,
     [](int32_t l) { return covering(l, 0, 0); }},
    {"line 0: filled at a skipped frame's line 227", {0, 100}, {{227, true, host_change::move, 0, 0}}, 1, 2,
     [](int32_t l) { return l == 0 ? on_line{-1, 0} : covering(l, 0, 0); }},
    {"the first line 0 after gpu_reset: its own", {0, 0}, {}, 0, 1, [](int32_t l) { return covering(l, 0, 0); }},
};

class sprite_lines : public complete_renderers_test {
protected:
    void scene(sprite_at s) {
        backdrop_colour();
        opaque_sprite_tiles();
        // Sprite tiles from 64 on stay transparent: in 2D mapping the
        // sprite's lines 16-31 (tiles 64 and 96) show nothing.
        set_io16(0x000, obj_1d);
        place(s.x, s.y);
    }
    void place(int32_t x, int32_t y) {
        oam(0, static_cast<uint16_t>(0x8000 | (y & 0xFF)), static_cast<uint16_t>(0x4000 | (x & 0x1FF)), 0);
    }
    void apply(const host_change& c) {
        switch (c.what) {
        case host_change::move: place(c.x, c.y); break;
        case host_change::palette: set_obj_palette(1, new_colour); break;
        case host_change::mapping: set_io16(0x000, obj_2d); break;
        }
    }
};

TEST_P(sprite_lines, rows_of_each_case) {
    for (const sprite_case& c : cases) {
        SCOPED_TRACE(c.name);
        gpu_reset();
        gpu_settings.frameskip = c.frameskip;
        scene(c.start);
        const int32_t end = (c.frame == 1 ? 0 : frame2) + 228;
        for (int32_t run = 0; run < end; ++run) {
            for (const host_change& h : c.changes) {
                if (h.line == run && !h.after_hblank) apply(h);
            }
            gpu_hblank();
            for (const host_change& h : c.changes) {
                if (h.line == run && h.after_hblank) apply(h);
            }
            gpu_advance_line();
        }
        expect_picture([&](int32_t x, int32_t l) {
            const on_line s = c.expected(l);
            const bool on = s.x >= 0 && x >= s.x && x < s.x + 8;
            return on ? s.colour : complete_plugin_test::backdrop;
        });
    }
}

PIXTREL_COMPLETE_RENDERER_PAIRS(sprite_lines);

} // namespace
