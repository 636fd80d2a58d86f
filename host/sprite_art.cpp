// The sprite pictures: title letters, stars, balls, bubbles, birds, fish, a
// rocket, a candle and striped blocks in all twelve shapes and sizes.
#include "sprite_art.h"

#include <cstring>

#include "complete_art.h"

namespace demo {

namespace {

// 256-colour sprite entries.
constexpr int c_bird = 130, c_beak = 131, c_wing = 132;
constexpr int c_tail = 140, c_fish = 141, c_eye = 142, c_pupil = 143;
constexpr int c_wax = 150, c_wax_dark = 151, c_flame_outer = 152, c_flame_inner = 153, c_wick = 154;
constexpr int c_rainbow = 160; // 32 entries

// An 8-pixel-wide picture from rows of characters; `key` maps a character to
// a colour (16-colour pictures use 1-15).
canvas picture8(const char* const* rows, int height, const char* key, const uint8_t* colours) {
    canvas c(8, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < 8 && rows[y][x] != '\0'; ++x) {
            const char* k = std::strchr(key, rows[y][x]);
            if (k != nullptr) c.set(x, y, colours[k - key]);
        }
    }
    return c;
}

const char* const star_rows[8] = {
    "...a....", "...a....", "..aba...", "aabbbaa.", "..aba...", ".aa.aa..", ".a...a..", "........",
};
const char* const ball_rows[8] = {
    "..aaaa..", ".abccba.", "abccddba", "abcddeba", "abbddeba", "aabbbbaa", ".aaaaaa.", "..aaaa..",
};
const char* const bubble_rows[8] = {
    "..aaaa..", ".a....a.", "a.bb...a", "a.b....a", "a......a", "a.....ca", ".a...ca.", "..aaaa..",
};
const char* const bird_up_rows[8] = {
    "w.......", "ww......", ".ww..bb.", "..bbbbbk", "...bbb..", "........", "........", "........",
};
const char* const bird_down_rows[8] = {
    "........", "........", "......b.", ".bbbbbbk", "..bbbb..", ".ww.....", "ww......", "........",
};
const char* const fish_rows[8] = {
    "........", "....ff..", "t..ffff.", "tt.ffwpf", "tttfffff", "tt.ffff.", "t...ff..", "........",
};
const char* const rocket_rows[32] = {
    "...ww...", "...ww...", "..wrrw..", "..wrrw..", ".wrrrrw.", ".wrrrrw.", ".wwwwww.", ".wgggww.",
    ".wgbbgw.", ".wgbbgw.", ".wgggww.", ".wwwwww.", ".wrrrrw.", ".wwwwww.", ".wwwwww.", ".wwwwww.",
    ".wrrrrw.", ".wwwwww.", ".wwwwww.", "rwwwwwwr", "rrwwwwrr", "rrwwwwrr", "rrrwwrrr", "r.dddd.r",
    "..dddd..", "..oyyo..", "..oyyo..", "...yo...", "...oy...", "...o....", "....o...", "........",
};
const char* const candle_rows[16] = {
    "...o....", "..oo....", "..oyo...", ".oyyo...", ".oyyyo..", "..oyo...", "...k....", "..wwww..",
    "..wwwd..", "..wwwd..", "..wwwd..", "..wwwd..", "..wwwd..", "..wwwd..", ".wwwwdd.", ".dddddd.",
};

int load_picture_16(const memory_block& mem, int tile, const char* const* rows, int height, const char* key,
                    const uint8_t* colours, int& out) {
    out = tile;
    return load_sprite_16(mem, tile, column_run(picture8(rows, height, key, colours)));
}

// The first tile of a 256-colour picture: in the one-dimensional mapping of
// the hardware two tile numbers make one 64-byte tile, and a picture starts
// on an even number.
int first_tile_256(const memory_block& mem, int tile) { return mem.hardware ? (tile + 1) & ~1 : tile; }

int load_picture_256(const memory_block& mem, int tile, const char* const* rows, int height, const char* key,
                     const uint8_t* colours, int& out) {
    // 8 pixels wide, the run is the picture row after row, which is also
    // its tiles one after another.
    out = first_tile_256(mem, tile);
    return load_sprite_256(mem, out, column_run(picture8(rows, height, key, colours)));
}

// A sprite read as a run (art.h) for the hardware: the picture it shows,
// pixel (x, y) being value 8 * y + x of the run, in tiles one after another.
int load_run_1d_256(const memory_block& mem, int tile, int width, int height, const std::vector<uint8_t>& run) {
    canvas c(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) c.set(x, y, run[static_cast<size_t>(8 * y + x)]);
    return load_sprite_1d(mem, tile, c, true);
}

// A title letter: the font scaled 2x with a dark outline and a gradient from
// top to bottom (16 colours: 1 outline, 2-15 gradient), 16 x 16.
canvas letter(char ch) {
    canvas c(16, 16);
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 10; ++x)
            if (glyph_pixel(ch, x / 2, y / 2)) c.set(3 + x, 1 + y, static_cast<uint8_t>(2 + y));
    canvas out = c;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            if (c.get(x, y) != 0) continue;
            bool near = false;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) near |= c.get(x + dx, y + dy) != 0;
            if (near) out.set(x, y, 1);
        }
    return out;
}

canvas half(const canvas& c, int x0) {
    canvas h(8, c.height);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < 8; ++x) h.set(x, y, c.get(x0 + x, y));
    return h;
}

} // namespace

void load_sprite_palette(const memory_block& mem) {
    // bank 0: title letters
    mem.obj_colour(16 * bank_letters + 1, rgb(2, 2, 8));
    obj_ramp(mem, 16 * bank_letters + 2, 7, rgb(31, 31, 12), rgb(31, 20, 2));
    obj_ramp(mem, 16 * bank_letters + 9, 7, rgb(31, 18, 2), rgb(26, 4, 6));
    // bank 1: star
    mem.obj_colour(16 * bank_star + 1, rgb(31, 28, 6));
    mem.obj_colour(16 * bank_star + 2, rgb(31, 31, 28));
    // bank 2: ball and rocket
    const uint16_t ball[] = {rgb(12, 0, 2), rgb(22, 2, 4), rgb(29, 6, 6), rgb(31, 14, 12), rgb(31, 26, 24)};
    for (int i = 0; i < 5; ++i) mem.obj_colour(16 * bank_ball + 1 + i, ball[i]);
    mem.obj_colour(16 * bank_ball + 6, rgb(26, 26, 28)); // w: hull
    mem.obj_colour(16 * bank_ball + 7, rgb(14, 14, 16)); // d: nozzle
    mem.obj_colour(16 * bank_ball + 8, rgb(6, 14, 28));  // b: window
    mem.obj_colour(16 * bank_ball + 9, rgb(31, 16, 2));  // o: flame
    mem.obj_colour(16 * bank_ball + 10, rgb(31, 30, 10)); // y: flame core
    mem.obj_colour(16 * bank_ball + 11, rgb(18, 18, 20)); // g: window frame
    // bank 3: bubble
    mem.obj_colour(16 * bank_bubble + 1, rgb(20, 26, 31));
    mem.obj_colour(16 * bank_bubble + 2, rgb(31, 31, 31));
    mem.obj_colour(16 * bank_bubble + 3, rgb(12, 18, 28));
    // banks 4-7: the star in other colours
    const uint16_t star_main[4] = {rgb(8, 28, 31), rgb(31, 10, 28), rgb(10, 31, 10), rgb(31, 18, 4)};
    for (int b = 0; b < 4; ++b) {
        mem.obj_colour(16 * (bank_cycle + b) + 1, star_main[b]);
        mem.obj_colour(16 * (bank_cycle + b) + 2, rgb(31, 31, 31));
    }
    // 256-colour sprites
    mem.obj_colour(c_bird, rgb(4, 4, 8));
    mem.obj_colour(c_beak, rgb(31, 20, 0));
    mem.obj_colour(c_wing, rgb(10, 10, 14));
    mem.obj_colour(c_tail, rgb(28, 10, 0));
    mem.obj_colour(c_fish, rgb(31, 20, 2));
    mem.obj_colour(c_eye, rgb(31, 31, 31));
    mem.obj_colour(c_pupil, rgb(0, 0, 0));
    mem.obj_colour(c_wax, rgb(30, 29, 26));
    mem.obj_colour(c_wax_dark, rgb(22, 20, 18));
    mem.obj_colour(c_flame_outer, rgb(31, 14, 0));
    mem.obj_colour(c_flame_inner, rgb(31, 31, 14));
    mem.obj_colour(c_wick, rgb(4, 4, 4));
    // A rainbow for the striped blocks.
    for (int i = 0; i < 32; ++i) {
        const int h = i * 6; // hue 0..191 of 192
        const int seg = h / 32, f = (h % 32) * 31 / 31;
        int r = 0, g = 0, b = 0;
        switch (seg) {
        case 0: r = 31, g = f, b = 0; break;
        case 1: r = 31 - f, g = 31, b = 0; break;
        case 2: r = 0, g = 31, b = f; break;
        case 3: r = 0, g = 31 - f, b = 31; break;
        case 4: r = f, g = 0, b = 31; break;
        default: r = 31, g = 0, b = 31 - f; break;
        }
        mem.obj_colour(c_rainbow + i, rgb(r, g, b));
    }
}

sprite_tiles load_sprite_art(const memory_block& mem, const char* title) {
    sprite_tiles t;
    int tile = first_sprite_tile;

    for (int k = 0; title[k] != '\0' && k < 16; ++k) {
        const canvas l = letter(title[k]);
        t.letters[k][0] = tile;
        tile = load_sprite_16(mem, tile, column_run(half(l, 0)));
        t.letters[k][1] = tile;
        tile = load_sprite_16(mem, tile, column_run(half(l, 8)));
        t.letter_count = k + 1;
    }

    const uint8_t star_key[] = {1, 2};
    tile = load_picture_16(mem, tile, star_rows, 8, "ab", star_key, t.star);
    const uint8_t ball_key[] = {1, 2, 3, 4, 5};
    tile = load_picture_16(mem, tile, ball_rows, 8, "abcde", ball_key, t.ball);
    const uint8_t bubble_key[] = {1, 2, 3};
    tile = load_picture_16(mem, tile, bubble_rows, 8, "abc", bubble_key, t.bubble);
    const uint8_t rocket_key[] = {6, 7, 8, 9, 10, 11, 3};
    tile = load_picture_16(mem, tile, rocket_rows, 32, "wdboygr", rocket_key, t.rocket);

    const uint8_t bird_key[] = {c_bird, c_beak, c_wing};
    tile = load_picture_256(mem, tile, bird_up_rows, 8, "bkw", bird_key, t.bird[0]);
    tile = load_picture_256(mem, tile, bird_down_rows, 8, "bkw", bird_key, t.bird[1]);
    const uint8_t fish_key[] = {c_tail, c_fish, c_eye, c_pupil};
    tile = load_picture_256(mem, tile, fish_rows, 8, "tfwp", fish_key, t.fish);
    const uint8_t candle_key[] = {c_flame_outer, c_flame_inner, c_wick, c_wax, c_wax_dark};
    tile = load_picture_256(mem, tile, candle_rows, 16, "oykwd", candle_key, t.candle);

    // Blocks: diagonal rainbow stripes with gaps.  Their rows overlap in
    // memory (each starts 8 pixels after the last), so a pattern that repeats
    // every 9 pixels of the run shifts one pixel left per row: stripes at 45
    // degrees, which the horizontal flip turns the other way.  The hardware
    // reads a sprite by tiles; it gets the same picture cut into them.
    for (int k = 0; k < 12; ++k) {
        const int w = sprite_width(k / 4, k % 4), h = sprite_height(k / 4, k % 4);
        std::vector<uint8_t> run(static_cast<size_t>(8 * (h - 1) + w));
        for (size_t n = 0; n < run.size(); ++n) {
            const int v = static_cast<int>(n % 9);
            run[n] = v >= 6 ? 0 : static_cast<uint8_t>(c_rainbow + (5 * k + static_cast<int>(n) / 40 + v / 3) % 32);
        }
        t.blocks[k] = first_tile_256(mem, tile);
        tile = mem.hardware ? load_run_1d_256(mem, t.blocks[k], w, h, run) : load_sprite_256(mem, tile, run);
    }
    t.next = tile;
    return t;
}

} // namespace demo
