// Priority weave: four backgrounds of four priorities and sprites of all
// four priorities passing between them.  Each background holds pillars of
// its own colour (the back one a wall), the backgrounds' priorities not in
// the order of their numbers: BG1 0 (red), BG2 1 (green), BG0 2 (blue), BG3
// 3 (the wall).  Four rows of balls, one row per sprite priority 0-3 and
// numbered with it, roll across: a ball of priority p passes in front of the
// pillars of priority p and more and behind the others.
#include "complete_art.h"
#include "scenes.h"

namespace demo {

namespace {

constexpr uint32_t pillar_tiles = 0x0000; // character base block 0: the pillars, 256 colours
constexpr uint32_t wall_tiles = 0x4000;   // character base block 1: the wall, 16 colours
constexpr int first_map_block = 28;       // BGn's map in block 28 + n

// Priority of each background, and the palette bank of its pillars.
constexpr int bg_priority[4] = {2, 0, 1, 3};
constexpr int balls_per_row = 5;
constexpr int row_y[4] = {22, 58, 94, 130};

int ball_tile[4] = {};

canvas pillars(int bg) {
    canvas c(256, 256);
    const int bank = 1 + bg;
    if (bg == 3) {
        // The wall: bricks.
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x) {
                const int row = y / 8, shift = (row & 1) * 8;
                const bool mortar = y % 8 == 7 || (x + shift) % 16 == 15;
                c.set(x, y, static_cast<uint8_t>(16 * bank + (mortar ? 2 : 1)));
            }
        return c;
    }
    // Pillars 16 wide every 64 pixels, each background's at its own place,
    // shaded left to right; a band across, so that the order shows on rows too.
    const int offset = 8 + bg * 21;
    for (int x = 0; x < 256; ++x) {
        const int u = (x - offset + 256) % 64;
        if (u >= 16) continue;
        for (int y = 0; y < 256; ++y) c.set(x, y, static_cast<uint8_t>(16 * bank + 1 + u / 4));
    }
    const int band = 40 + bg * 36;
    for (int y = band; y < band + 6; ++y)
        for (int x = 0; x < 256; ++x) c.set(x, y, static_cast<uint8_t>(16 * bank + (y == band ? 5 : 3)));
    return c;
}

canvas ball(int priority) {
    canvas c(16, 16);
    c.disc(7, 7, 7, 1);
    c.disc(7, 7, 6, 2);
    c.disc(5, 5, 2, 3);
    const char digit[2] = {static_cast<char>('0' + priority), '\0'};
    c.text(5, 4, digit, 1, 4);
    return c;
}

void start(const memory_block& mem) {
    mem.bg_colour(0, rgb(0, 0, 0));
    const uint16_t hues[4] = {rgb(6, 10, 31), rgb(31, 6, 6), rgb(6, 28, 8), rgb(14, 12, 10)};
    for (int bg = 0; bg < 4; ++bg) {
        bg_ramp(mem, 16 * (1 + bg) + 1, 4, mix(hues[bg], rgb(31, 31, 31), 80), mix(hues[bg], rgb(0, 0, 0), 140));
        mem.bg_colour(16 * (1 + bg) + 5, mix(hues[bg], rgb(31, 31, 31), 160));
    }
    mem.bg_colour(16 * 4 + 1, rgb(12, 8, 7));
    mem.bg_colour(16 * 4 + 2, rgb(6, 5, 5));
    tile_set pillar_set = make_tile_set(pillar_tiles, 0, 256, true);
    tile_set wall_set = make_tile_set(wall_tiles, 0, 256, false);
    for (int bg = 0; bg < 4; ++bg) {
        const bool wall = bg == 3;
        load_background(mem, wall ? wall_set : pillar_set, 0x800u * static_cast<uint32_t>(first_map_block + bg),
                        pillars(bg));
        mem.io16(bgcnt(bg), bg_control(bg_priority[bg], wall ? 1 : 0, first_map_block + bg, !wall));
    }
    // Sprite banks 0-3: the balls of priority 0-3, white to deep purple.
    const uint16_t ball_hues[4] = {rgb(31, 31, 31), rgb(31, 24, 4), rgb(4, 28, 31), rgb(22, 8, 31)};
    int tile = 512;
    for (int p = 0; p < 4; ++p) {
        mem.obj_colour(16 * p + 1, rgb(0, 0, 0));
        mem.obj_colour(16 * p + 2, ball_hues[p]);
        mem.obj_colour(16 * p + 3, mix(ball_hues[p], rgb(31, 31, 31), 180));
        mem.obj_colour(16 * p + 4, rgb(0, 0, 0));
        ball_tile[p] = tile;
        tile = load_sprite_1d(mem, tile, ball(p), false);
    }
    mem.io16(dispcnt, mode(0) | obj_1d | bg_on(0) | bg_on(1) | bg_on(2) | bg_on(3) | obj_on);
}

void vblank(const memory_block& mem, int t) {
    // The pillars drift, the front ones faster.
    for (int bg = 0; bg < 4; ++bg)
        mem.io16(bghofs(bg), static_cast<uint16_t>((t * (4 - bg_priority[bg]) / 4) & 0x1FF));
    int n = 0;
    for (int p = 0; p < 4; ++p)
        for (int k = 0; k < balls_per_row; ++k) {
            object o;
            o.shape = square;
            o.size = 1;
            o.tile = ball_tile[p];
            o.bank = p;
            o.priority = p;
            // Rows roll in turn to the left and to the right, over 256 + 16
            // positions, off one edge and on at the other (X is 9 bits).
            const int span = 256 + 16;
            const int along = ((p % 2 == 0 ? t : -t) * (1 + p % 2) + k * span / balls_per_row) % span;
            o.x = ((along + span) % span) - 16;
            o.y = row_y[p] + sin256(t * 4 + k * 50) * 4 / 256;
            put_object(mem, n++, o);
        }
}

} // namespace

const scene weave_scene = {"Priority weave", start, vblank, nullptr, nullptr, true};

} // namespace demo
