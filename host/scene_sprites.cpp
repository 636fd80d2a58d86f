// Sprites: all 128 OAM entries in use.  Twelve striped blocks, one of every
// shape and size from 8 x 8 to 64 x 64, bounce around and mirror themselves
// when they bounce off a side; a rocket, a candle and balls fly over a field
// of twinkling stars.  Behind them a 16-colour grid scrolls vertically and a
// 256-colour caption stands still.
#include "scenes.h"
#include "sprite_art.h"
#include "tiled_layout.h"

namespace demo {

namespace {

constexpr int grid_bank = 12;
constexpr int c_caption = 1; // 1-8 gradient, 9 shadow

sprite_tiles art;

// Position on a bounce between 0 and `span`, and whether it is moving back.
int bounce(int p, int span, bool* back = nullptr) {
    if (span <= 0) return 0;
    const int q = ((p % (2 * span)) + 2 * span) % (2 * span);
    if (back != nullptr) *back = q >= span;
    return q < span ? q : 2 * span - q;
}

canvas grid() {
    canvas c(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            int v = ((x / 32 + y / 32) & 1) != 0 ? 1 : 0;
            if (x % 32 == 0 || y % 32 == 0) v = 2;
            if (x % 32 == 16 && y % 32 == 16) v = 3;
            c.set(x, y, static_cast<uint8_t>(16 * grid_bank + v));
        }
    return c;
}

canvas caption() {
    canvas c(256, 160);
    const char* text = "128 SPRITES - 12 SHAPES";
    c.text((240 - text_width(text, 1)) / 2, 150, text, 1, c_caption + 4, c_caption + 9);
    return c;
}

void start(const memory_block& mem) {
    mem.bg_colour(16 * grid_bank + 0, rgb(2, 3, 8));
    mem.bg_colour(16 * grid_bank + 1, rgb(3, 5, 11));
    mem.bg_colour(16 * grid_bank + 2, rgb(6, 9, 18));
    mem.bg_colour(16 * grid_bank + 3, rgb(12, 16, 26));
    bg_ramp(mem, c_caption, 9, rgb(31, 31, 31), rgb(20, 24, 31));
    mem.bg_colour(c_caption + 9, rgb(0, 0, 4));
    load_sprite_palette(mem);
    canvas g = grid();
    opaque_colour0(mem, g, grid_bank, 4);
    tile_set t16 = tiles16();
    load_background(mem, t16, map_offset(3), g);
    tile_set t256 = tiles256();
    load_background(mem, t256, map_offset(0), caption());
    mem.io16(bgcnt(3), tiled_control(3, 3, false));
    mem.io16(bgcnt(0), tiled_control(0, 0, true));
    mem.io16(dispcnt, mode(0) | bg_on(0) | bg_on(3) | obj_on | mem.sprite_mapping());
    art = load_sprite_art(mem, "");
}

void vblank(const memory_block& mem, int t) {
    mem.io16(bgvofs(3), static_cast<uint16_t>((-t) & 0x1FF));
    int n = 0;
    // 112 stars drifting at three speeds, twinkling through the colour banks.
    for (int k = 0; k < 112; ++k) {
        const uint32_t h = hash32(static_cast<uint32_t>(k) + 1000u);
        const int speed = 1 + static_cast<int>(h % 3);
        sprite s;
        s.x = static_cast<int>((h >> 4) % 240 + static_cast<uint32_t>(t * speed)) % 240;
        s.y = static_cast<int>((h >> 12) % 152);
        s.tile = art.star;
        const int phase = (t / 8 + static_cast<int>(h >> 20)) % 5;
        s.bank = phase == 0 ? bank_star : bank_cycle + phase - 1;
        put_sprite(mem, n++, s);
    }
    // The rocket climbs, the candle wanders, two balls bounce.
    {
        sprite s;
        s.shape = tall;
        s.size = 1;
        s.tile = art.rocket;
        s.bank = bank_ball;
        s.x = 24;
        s.y = 128 - bounce(t * 2, 128);
        put_sprite(mem, n++, s);
    }
    {
        sprite s;
        bool back = false;
        s.shape = tall;
        s.size = 0;
        s.tile = art.candle;
        s.colours256 = true;
        s.x = bounce(t + 60, 232, &back);
        s.y = 100 + sin256(t * 5) * 8 / 256;
        s.hflip = back;
        put_sprite(mem, n++, s);
    }
    for (int b = 0; b < 2; ++b) {
        sprite s;
        s.tile = art.ball;
        s.bank = bank_ball;
        s.x = bounce(t * (2 + b) + 40 * b, 232);
        s.y = 152 - std::abs(sin256(t * (3 + b) + 64 * b)) * 90 / 256;
        put_sprite(mem, n++, s);
    }
    // The twelve blocks; an entry with a higher number lies in front.
    for (int k = 0; k < 12; ++k) {
        const int shape = k / 4, size = k % 4;
        const int w = sprite_width(shape, size), h = sprite_height(shape, size);
        bool back = false;
        sprite s;
        s.shape = shape;
        s.size = size;
        s.tile = art.blocks[k];
        s.colours256 = true;
        s.x = bounce(t * (1 + k % 3) + 37 * k, 240 - w, &back);
        s.y = bounce(t * (1 + (k + 1) % 2) + 53 * k, 160 - h);
        s.hflip = back;
        put_sprite(mem, n++, s);
    }
}

} // namespace

const scene sprites_scene = {"Sprites", start, vblank, nullptr, nullptr, false};

} // namespace demo
