// The reference point counters seen in the presented picture.  BG2: mode 3
// with a bitmap whose every pixel names its own column and row, so that each
// line shows the counters it was drawn with.  BG3: mode 2 with a 128 x 128
// map whose every 8 x 8 tile has a colour of its own.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "support/complete_plugin_fixture.h"

namespace {

constexpr int32_t frame2 = 228; // the run's line numbers: the second frame's line L is 228 + L
constexpr uint32_t reg_pb = 0x022, reg_pd = 0x026, reg_x = 0x028, reg_y = 0x02C;

// The bitmap's pixel at (column, row).
constexpr uint16_t texel(int32_t column, int32_t row) {
    return static_cast<uint16_t>(((column & 0x7F) << 8) | row);
}

struct register_write {
    int32_t line;      // of the run
    bool after_hblank; // between the line's gpu_hblank and gpu_advance_line
    uint32_t reg;
    uint32_t value;
};

struct counter_case {
    const char* name;
    std::vector<register_write> writes; // from the first frame's line 0 (before its H-blank)
    bool mosaic;                        // BG2's mosaic bit, 4-line blocks
    // The counters the second frame's line is drawn with, in whole pixels.
    int32_t (*x_at)(int32_t line);
    int32_t (*y_at)(int32_t line);
};

constexpr uint32_t pixels(int32_t n) { return static_cast<uint32_t>(n * 256) & 0x0FFFFFFF; }

// A floor's writes: `reg` written before the H-blank of each line `from` to
// `to` of both frames with value(line) pixels, after the case's own writes.
std::vector<register_write> floor_writes(std::vector<register_write> first, uint32_t reg, int32_t from, int32_t to,
                                         int32_t (*value)(int32_t line)) {
    for (const int32_t frame : {0, frame2})
        for (int32_t l = from; l <= to; ++l) first.push_back({frame + l, false, reg, pixels(value(l))});
    return first;
}

// A floor rewritten on every line, each line's row 7 further (modulo 150),
// its value repeating the line before's on lines 3 (a repeat before 8
// changes: no load, the counter steps on), 20, and 30 and 31 (two in a row).
constexpr bool repeats(int32_t l) { return l == 3 || l == 20 || l == 30 || l == 31; }
constexpr int32_t floor_value(int32_t l) { return repeats(l) ? floor_value(l - 1) : 5 + (7 * l) % 150; }

const counter_case cases[] = {
    {"a floor rewritten on every line, with repeats: each loaded from the 9th line of changes",
     floor_writes({}, reg_y, 0, 159, floor_value), false, [](int32_t) { return 0; },
     [](int32_t l) { return l == 3 ? floor_value(2) + 1 : floor_value(l); }},
    {"8 lines of changes, then none: the rest of the frame from the last value",
     floor_writes({{0, false, reg_pb, 256}}, reg_y, 10, 17, [](int32_t l) { return 2 * l; }), false,
     [](int32_t l) { return l; }, [](int32_t l) { return l < 10 ? 34 + l : l <= 17 ? 2 * l : 34; }},
    {"7 lines of changes, then none: the counter steps on",
     floor_writes({}, reg_y, 10, 16, [](int32_t l) { return 2 * l; }), false, [](int32_t) { return 0; },
     [](int32_t l) { return l < 10 ? 32 + l : l <= 16 ? 2 * l : 32 + (l - 16); }},
    {"loaded at the start of each frame", {{0, false, reg_x, pixels(5)}, {0, false, reg_y, pixels(3)}}, false,
     [](int32_t) { return 5; }, [](int32_t l) { return 3 + l; }},
    {"negative X: 28 bits, signed", {{0, false, reg_x, pixels(-8)}}, false, [](int32_t) { return -8; },
     [](int32_t l) { return l; }},
    {"Y written: reloads, X counts on",
     {{0, false, reg_pb, 256}, {0, false, reg_y, pixels(3)}, {frame2 + 50, false, reg_y, pixels(20)}}, false,
     [](int32_t l) { return l; }, [](int32_t l) { return l < 50 ? 3 + l : 20 + (l - 50); }},
    {"X written: reloads, Y counts on", {{0, false, reg_x, pixels(40)}, {frame2 + 50, false, reg_x, pixels(0)}},
     false, [](int32_t l) { return l < 50 ? 40 : 0; }, [](int32_t l) { return l; }},
    {"written again with the value loaded: no change",
     {{0, false, reg_y, pixels(3)}, {frame2 + 50, false, reg_y, pixels(3)}}, false, [](int32_t) { return 0; },
     [](int32_t l) { return 3 + l; }},
    {"the frame's first value after another: a change",
     {{0, false, reg_y, pixels(3)}, {frame2 + 50, false, reg_y, pixels(20)}, {frame2 + 80, false, reg_y, pixels(3)}},
     false, [](int32_t) { return 0; },
     [](int32_t l) { return l < 50 ? 3 + l : l < 80 ? 20 + (l - 50) : 3 + (l - 80); }},
    {"PD written before the line's H-blank: steps after that line",
     {{0, false, reg_y, pixels(3)}, {frame2 + 60, false, reg_pd, 512}}, false, [](int32_t) { return 0; },
     [](int32_t l) { return l <= 60 ? 3 + l : 63 + 2 * (l - 60); }},
    {"PD written after the line's H-blank: steps from the next line",
     {{0, false, reg_y, pixels(3)}, {frame2 + 60, true, reg_pd, 512}}, false, [](int32_t) { return 0; },
     [](int32_t l) { return l <= 61 ? 3 + l : 64 + 2 * (l - 61); }},
    {"vertical mosaic: the block's first line", {{0, false, reg_y, pixels(3)}}, true, [](int32_t) { return 0; },
     [](int32_t l) { return 3 + l - l % 4; }},
    {"vertical mosaic: a reload inside a block shows from the next block",
     {{0, false, reg_y, pixels(3)}, {frame2 + 50, false, reg_y, pixels(20)}}, true, [](int32_t) { return 0; },
     [](int32_t l) { return l < 52 ? 3 + l - l % 4 : 20 + (l - l % 4 - 50); }},
};

class affine_counters : public complete_renderers_test {
protected:
    void scene(bool mosaic) {
        backdrop_colour();
        for (int32_t r = 0; r < 160; ++r) {
            for (int32_t c = 0; c < 240; ++c) set16(PIXTREL_VRAM + 2 * (r * 240 + c), texel(c, r));
        }
        set_io16(0x000, 0x0403); // mode 3, BG2
        set_io16(0x00C, mosaic ? 0x0040 : 0);
        set_io16(0x04C, 0x0030); // 4-line blocks, 1 pixel wide
        set_io16(0x020, 256);    // PA
        set_io16(0x026, 256);    // PD
    }
    void write(const register_write& w) {
        if ((w.reg & 0xF) >= 0x8) {
            set_io32(w.reg, w.value); // BGxX, BGxY
        } else {
            set_io16(w.reg, static_cast<uint16_t>(w.value));
        }
    }
    // Two frames from gpu_reset's line 0, with the writes made as they say.
    void run_two_frames(const std::vector<register_write>& writes) {
        for (int32_t run = 0; run < frame2 + 228; ++run) {
            for (const register_write& w : writes) {
                if (w.line == run && !w.after_hblank) write(w);
            }
            gpu_hblank();
            for (const register_write& w : writes) {
                if (w.line == run && w.after_hblank) write(w);
            }
            gpu_advance_line();
        }
    }
};

TEST_P(affine_counters, rows_of_each_case) {
    for (const counter_case& c : cases) {
        SCOPED_TRACE(c.name);
        gpu_reset();
        scene(c.mosaic);
        run_two_frames(c.writes);
        expect_picture([&](int32_t x, int32_t l) {
            const int32_t column = c.x_at(l) + x, y = c.y_at(l);
            const bool inside = column >= 0 && column < 240 && y >= 0 && y < 160;
            return inside ? texel(column, y) : complete_plugin_test::backdrop;
        });
    }
}

// BG3 counts with its own registers, 0x10 above BG2's, which here hold other
// values and steps.
constexpr uint32_t bg3 = 0x10;

// BG3's tile (column / 8, row / 8) shows palette entry 1 + its number.
constexpr uint16_t tile_colour(int32_t tile) { return static_cast<uint16_t>(0x0400 + 37 * tile); }

const counter_case bg3_cases[] = {
    {"loaded at the start of each frame", {{0, false, bg3 + reg_x, pixels(16)}, {0, false, bg3 + reg_y, pixels(8)}},
     false, [](int32_t) { return 16; }, [](int32_t l) { return 8 + l; }},
    {"Y written: reloads, X counts on",
     {{0, false, bg3 + reg_pb, 256}, {0, false, bg3 + reg_y, pixels(4)}, {frame2 + 50, false, bg3 + reg_y, pixels(0)}},
     false, [](int32_t l) { return l; }, [](int32_t l) { return l < 50 ? 4 + l : l - 50; }},
    {"PD written after the line's H-blank: steps from the next line",
     {{frame2 + 40, true, bg3 + reg_pd, 512}}, false, [](int32_t) { return 0; },
     [](int32_t l) { return l <= 41 ? l : 41 + 2 * (l - 41); }},
};

TEST_P(affine_counters, bg3_rows_of_each_case) {
    for (const counter_case& c : bg3_cases) {
        SCOPED_TRACE(c.name);
        gpu_reset();
        backdrop_colour();
        // 128 x 128, 256-colour tiles from char base 0, the map at screen
        // block 8 (0x4000), no wrap; tile t is filled with palette entry t.
        for (int32_t t = 1; t < 256; ++t) {
            std::memset(memory() + PIXTREL_VRAM + 64 * t, t, 64);
            set_bg_palette(t, tile_colour(t));
        }
        for (int32_t e = 0; e < 256; ++e) memory()[PIXTREL_VRAM + 0x4000 + e] = static_cast<uint8_t>(e);
        set_io16(0x000, 0x0802); // mode 2, BG3
        set_io16(0x00E, 8 << 8);
        set_io16(bg3 + 0x020, 256); // PA
        set_io16(bg3 + 0x026, 256); // PD
        // BG2 (not shown) with steps and reference points of its own.
        set_io16(0x022, 0x0300);
        set_io16(0x026, 0x0500);
        set_io32(reg_x, pixels(60));
        set_io32(reg_y, pixels(70));
        run_two_frames(c.writes);
        expect_picture([&](int32_t x, int32_t l) {
            const int32_t column = c.x_at(l) + x, y = c.y_at(l);
            const bool inside = column >= 0 && column < 128 && y >= 0 && y < 128;
            const int32_t tile = inside ? (y / 8) * 16 + column / 8 : 0;
            return tile != 0 ? tile_colour(tile) : complete_plugin_test::backdrop;
        });
    }
}

PIXTREL_COMPLETE_RENDERER_PAIRS(affine_counters);

} // namespace
