// Parallax: a sunset landscape in four tiled layers.  The sky is a 16-colour
// background at the back, which only scrolls vertically (the sun sets); the
// mountains, hills and the meadow are 256-colour backgrounds in front of it
// scrolling sideways at a half, one and two pixels a frame.  Sprites: the
// title letters (16 colours, 8 x 16) and birds (256 colours, flipped when
// they turn).
#include <cmath>

#include "scenes.h"
#include "sprite_art.h"
#include "tiled_layout.h"

namespace demo {

namespace {

// Background palette.
constexpr int sky_bank_top = 12, sky_bank_low = 13;
constexpr int c_mountain = 1;   // 1-12 body, 13-15 snow
constexpr int c_hill = 32;      // 32-43 body, 44-47 trees
constexpr int c_meadow = 64;    // 64-75 grass, 76-79 flowers, 80-83 fence

constexpr int sky_rows = 208;   // 160 lines and the sunset's vertical travel
constexpr int sunset_travel = 48;
constexpr int sky_split = 72;   // rows above take the top bank (a multiple of 8)

sprite_tiles art;
const char title[] = "PIXTREL";

double wave(double x, double periods, double phase) { return std::sin(x * 6.283185307179586 * periods / 256.0 + phase); }

void build_palette(const memory_block& mem) {
    mem.bg_colour(0, rgb(0, 0, 0));
    // Sky: 24 steps from night blue to a warm horizon, 12 in each bank;
    // colours 12-13 of the low bank are the sun, 14-15 of each bank clouds.
    const uint16_t stops[4] = {rgb(1, 2, 9), rgb(10, 5, 18), rgb(26, 10, 12), rgb(31, 24, 10)};
    for (int i = 0; i < 24; ++i) {
        const int seg = i * 3 / 24, t = (i * 3 - seg * 24) * 256 / 24;
        mem.bg_colour(16 * (i < 12 ? sky_bank_top : sky_bank_low) + i % 12, mix(stops[seg], stops[seg + 1], t));
    }
    mem.bg_colour(16 * sky_bank_low + 12, rgb(31, 28, 12));
    mem.bg_colour(16 * sky_bank_low + 13, rgb(31, 31, 24));
    mem.bg_colour(16 * sky_bank_top + 14, rgb(20, 14, 22));
    mem.bg_colour(16 * sky_bank_top + 15, rgb(28, 20, 24));
    mem.bg_colour(16 * sky_bank_low + 14, rgb(31, 20, 16));
    mem.bg_colour(16 * sky_bank_low + 15, rgb(31, 26, 20));
    // Mountains: hazy violet, lighter towards the foot; snow.
    bg_ramp(mem, c_mountain, 12, rgb(9, 7, 17), rgb(18, 11, 20));
    bg_ramp(mem, c_mountain + 12, 3, rgb(26, 24, 28), rgb(31, 30, 31));
    // Hills: greens, darker at the bottom; pines and trunks.
    bg_ramp(mem, c_hill, 12, rgb(10, 20, 6), rgb(3, 9, 4));
    mem.bg_colour(c_hill + 12, rgb(2, 10, 5));
    mem.bg_colour(c_hill + 13, rgb(4, 14, 7));
    mem.bg_colour(c_hill + 14, rgb(10, 6, 3));
    // Meadow: grass, flowers, a fence.
    bg_ramp(mem, c_meadow, 12, rgb(12, 26, 6), rgb(3, 12, 2));
    mem.bg_colour(c_meadow + 12, rgb(31, 31, 8));
    mem.bg_colour(c_meadow + 13, rgb(31, 10, 16));
    mem.bg_colour(c_meadow + 14, rgb(28, 28, 31));
    mem.bg_colour(c_meadow + 15, rgb(31, 18, 4));
    mem.bg_colour(c_meadow + 16, rgb(16, 10, 5));
    mem.bg_colour(c_meadow + 17, rgb(22, 15, 8));
    mem.bg_colour(c_meadow + 18, rgb(9, 5, 3));
}

canvas sky() {
    canvas c(256, sky_rows);
    for (int y = 0; y < sky_rows; ++y) {
        // A tile takes one bank: the rows above sky_split take the top one.
        // Each bank spreads its 12 colours over its rows, the quarter steps
        // dithered.
        const bool top = y < sky_split;
        const int rows = top ? sky_split : sky_rows - sky_split;
        const int q = (top ? y : y - sky_split) * 12 * 4 / rows;
        for (int x = 0; x < 256; ++x) {
            const int i = std::min(11, q / 4 + (dither(x, y, q % 4) ? 1 : 0));
            c.set(x, y, static_cast<uint8_t>(16 * (top ? sky_bank_top : sky_bank_low) + i));
        }
    }
    // The sun, low over the mountains.
    c.disc(150, 100, 19, 16 * sky_bank_low + 12);
    c.disc(150, 100, 15, 16 * sky_bank_low + 13);
    // Streaks of cloud.
    const int clouds[][4] = {{20, 30, 40, 5}, {90, 44, 56, 4}, {170, 24, 36, 5}, {215, 60, 30, 3},
                             {40, 76, 50, 4}, {120, 120, 60, 3}, {10, 150, 40, 3}, {200, 160, 50, 3}};
    for (const auto& cl : clouds) {
        const int bank = cl[1] < sky_split ? sky_bank_top : sky_bank_low;
        for (int dy = -cl[3]; dy <= cl[3]; ++dy) {
            const int half = cl[2] * (cl[3] + 1 - std::abs(dy)) / (cl[3] + 1);
            for (int dx = -half; dx <= half; ++dx)
                c.set((cl[0] + dx) & 255, cl[1] + dy, static_cast<uint8_t>(16 * bank + (dy < 0 ? 15 : 14)));
        }
    }
    return c;
}

canvas mountains() {
    canvas c(256, 160);
    for (int x = 0; x < 256; ++x) {
        const int ridge = static_cast<int>(78 + 16 * wave(x, 1, 0.3) + 9 * wave(x, 3, 1.0) + 4 * wave(x, 7, 2.0) +
                                           2 * wave(x, 17, 0.5));
        for (int y = ridge; y < 160; ++y) {
            const int q = std::max(0, (y - 50) * 4 / 6);
            int v = c_mountain + std::min(11, q / 4 + (dither(x, y, q % 4) ? 1 : 0));
            if (ridge < 70 && y - ridge < (70 - ridge) / 2 + 2) v = c_mountain + 12 + (x + y) % 3;
            c.set(x, y, static_cast<uint8_t>(v));
        }
    }
    return c;
}

canvas hills() {
    canvas c(256, 160);
    for (int x = 0; x < 256; ++x) {
        const int ridge = static_cast<int>(112 + 7 * wave(x, 2, 0.0) + 4 * wave(x, 5, 2.0));
        for (int y = ridge; y < 160; ++y) {
            const int q = (y - 100) * 4 / 4;
            c.set(x, y, static_cast<uint8_t>(c_hill + std::min(11, std::max(0, q / 4 + (dither(x, y, q % 4) ? 1 : 0)))));
        }
    }
    // Pines on the ridge.
    const int pines[][2] = {{12, 20}, {30, 14}, {58, 24}, {96, 18}, {104, 12}, {140, 22}, {176, 16},
                            {200, 26}, {214, 14}, {240, 18}};
    for (const auto& p : pines) {
        const int x0 = p[0], h = p[1];
        const int base = static_cast<int>(112 + 7 * wave(x0, 2, 0.0) + 4 * wave(x0, 5, 2.0)) + 2;
        c.rect(x0 - 1, base - 3, 3, 4, c_hill + 14);
        for (int k = 0; k < h; ++k) {
            const int y = base - 3 - k;
            const int half = (h - k) * 5 / h + ((k % 5) == 0 ? 1 : 0);
            for (int dx = -half; dx <= half; ++dx)
                c.set((x0 + dx) & 255, y, static_cast<uint8_t>(c_hill + (dx < 0 ? 12 : 13)));
        }
    }
    return c;
}

canvas meadow() {
    canvas c(256, 160);
    for (int x = 0; x < 256; ++x) {
        const int top = 142 + static_cast<int>(hash32(static_cast<uint32_t>(x)) % 5);
        for (int y = top; y < 160; ++y) {
            const int q = (y - 140) * 4 * 12 / 20;
            c.set(x, y, static_cast<uint8_t>(c_meadow + std::min(11, q / 4 + (dither(x, y, q % 4) ? 1 : 0))));
        }
    }
    // A fence: a post every 32 pixels and two rails.
    for (int x = 0; x < 256; ++x) {
        c.set(x, 134, c_meadow + 17);
        c.set(x, 135, c_meadow + 16);
        c.set(x, 142, c_meadow + 17);
        c.set(x, 143, c_meadow + 16);
    }
    for (int post = 8; post < 256; post += 32) {
        c.rect(post, 128, 4, 22, c_meadow + 16);
        c.rect(post, 128, 1, 22, c_meadow + 17);
        c.rect(post + 3, 128, 1, 22, c_meadow + 18);
    }
    // Flowers.
    for (int k = 0; k < 40; ++k) {
        const uint32_t h = hash32(static_cast<uint32_t>(k) * 7919u + 17u);
        const int x = static_cast<int>(h % 256), y = 148 + static_cast<int>((h >> 8) % 10);
        const uint8_t colour = static_cast<uint8_t>(c_meadow + 12 + (h >> 16) % 4);
        c.set(x, y, colour);
        c.set(x + 1, y, colour);
        c.set(x, y + 1, colour);
        c.set(x + 1, y + 1, colour);
    }
    return c;
}

void start(const memory_block& mem) {
    build_palette(mem);
    load_sprite_palette(mem);
    canvas s = sky();
    // The top bank has colour 12 free; the low bank uses all sixteen, its
    // colour 0 shows the backdrop, which BG3 lies on alone.
    opaque_colour0(mem, s, sky_bank_top, 12);
    if (mem.hardware) mem.bg_colour(0, mem.bg_colour_at(16 * sky_bank_low));
    tile_set t16 = tiles16();
    load_background(mem, t16, map_offset(3), s);
    tile_set t256 = tiles256();
    load_background(mem, t256, map_offset(2), mountains());
    load_background(mem, t256, map_offset(1), hills());
    load_background(mem, t256, map_offset(0), meadow());
    mem.io16(bgcnt(3), tiled_control(3, 3, false));
    mem.io16(bgcnt(2), tiled_control(2, 2, true));
    mem.io16(bgcnt(1), tiled_control(1, 1, true));
    mem.io16(bgcnt(0), tiled_control(0, 0, true));
    mem.io16(dispcnt, mode(0) | bg_on(0) | bg_on(1) | bg_on(2) | bg_on(3) | obj_on | mem.sprite_mapping());
    art = load_sprite_art(mem, title);
}

void vblank(const memory_block& mem, int t) {
    // The sun sets and rises again, slowly.
    mem.io16(bgvofs(3), static_cast<uint16_t>(sunset_travel - triangle(t, 8 * sunset_travel, sunset_travel)));
    mem.io16(bghofs(2), static_cast<uint16_t>((t / 2) & 0x1FF));
    mem.io16(bghofs(1), static_cast<uint16_t>(t & 0x1FF));
    mem.io16(bghofs(0), static_cast<uint16_t>((2 * t) & 0x1FF));

    int n = 0;
    const int x0 = (240 - 16 * art.letter_count) / 2;
    for (int k = 0; k < art.letter_count; ++k) {
        const int y = 14 + sin256(t * 4 + k * 28) * 5 / 256;
        for (int h = 0; h < 2; ++h) {
            sprite s;
            s.x = x0 + 16 * k + 8 * h;
            s.y = y;
            s.shape = tall;
            s.size = 0;
            s.tile = art.letters[k][h];
            s.bank = bank_letters;
            put_sprite(mem, n++, s);
        }
    }
    // Birds fly to and fro, facing where they go.
    for (int b = 0; b < 6; ++b) {
        const int span = 232, speed = 1 + b % 3;
        const int p = (t * speed + b * 67) % (2 * span);
        const bool back = p >= span;
        sprite s;
        s.x = back ? 2 * span - p : p;
        s.y = 44 + b * 9 + sin256(t * 3 + b * 40) * 4 / 256;
        s.tile = art.bird[((t / 5) + b) & 1];
        s.colours256 = true;
        s.hflip = back;
        put_sprite(mem, n++, s);
    }
}

} // namespace

const scene parallax_scene = {"Parallax", start, vblank, nullptr, nullptr, false};

} // namespace demo
