// Mosaic transition: BG0 (its BGxCNT mosaic bit set) and three sprites (their
// mosaic bit set) break up into ever larger blocks, 1 to 16 pixels (MOSAIC's
// background and sprite sizes, grown and shrunk together); at the largest
// blocks BG0 changes from one picture to the other (another character base
// and screen base) and the blocks shrink again.  BG1's caption and a fourth
// sprite have no mosaic bit and stay sharp.
#include "complete_art.h"
#include "scenes.h"
#include "tiled_layout.h"

namespace demo {

namespace {

constexpr int rings_map_block = 28, stripes_map_block = 29, caption_map_block = 30;
constexpr int rings_bank = 1, stripes_bank = 2, caption_bank = 3;
constexpr int cycle = 240; // frames from sharp to sharp

int disc_tile = 0;

canvas rings() {
    canvas c(256, 160);
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 256; ++x) {
            const int dx = x - 120, dy = y - 80;
            int r = 0;
            while (r * r < dx * dx + dy * dy) ++r;
            c.set(x, y, static_cast<uint8_t>(16 * rings_bank + 1 + (r / 6) % 12));
        }
    c.text(48, 66, "MOSAIC", 4, 16 * rings_bank + 14, 16 * rings_bank + 15);
    return c;
}

canvas stripes() {
    canvas c(256, 160);
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 256; ++x) c.set(x, y, static_cast<uint8_t>(16 * stripes_bank + 1 + ((x + y) / 10) % 12));
    c.text(36, 66, "PIXTREL", 4, 16 * stripes_bank + 14, 16 * stripes_bank + 15);
    return c;
}

canvas caption() {
    canvas c(256, 160);
    c.text(4, 150, "BG0 AND SPRITES: MOSAIC BIT", 1, 16 * caption_bank + 1, 16 * caption_bank + 2);
    return c;
}

canvas disc() {
    canvas c(32, 32);
    c.disc(15, 15, 15, 1);
    c.disc(15, 15, 11, 2);
    c.disc(15, 15, 7, 3);
    c.disc(11, 11, 3, 4);
    return c;
}

void start(const memory_block& mem) {
    mem.bg_colour(0, rgb(0, 0, 0));
    for (int i = 0; i < 12; ++i) {
        const int a = i < 6 ? i : 11 - i;
        mem.bg_colour(16 * rings_bank + 1 + i, rgb(31 - 4 * a, 6 + 4 * a, 10 + a * 3));
        mem.bg_colour(16 * stripes_bank + 1 + i, rgb(4 + 2 * a, 10 + 3 * a, 31 - 2 * a));
    }
    mem.bg_colour(16 * rings_bank + 14, rgb(31, 31, 31));
    mem.bg_colour(16 * rings_bank + 15, rgb(0, 0, 0));
    mem.bg_colour(16 * stripes_bank + 14, rgb(31, 31, 12));
    mem.bg_colour(16 * stripes_bank + 15, rgb(0, 0, 0));
    mem.bg_colour(16 * caption_bank + 1, rgb(31, 31, 31));
    mem.bg_colour(16 * caption_bank + 2, rgb(0, 0, 0));
    // Each picture (16 colours, at most 640 tiles: 0x5000 bytes) has its
    // own character base block; the caption (256 colours) counts from block
    // 1, its tiles past the first picture's.
    tile_set first = make_tile_set(0x0000, 0, 1024, false);
    load_background(mem, first, 0x800u * rings_map_block, rings());
    tile_set captions = make_tile_set(0x4000, 96, 160, true);
    load_background(mem, captions, 0x800u * caption_map_block, caption());
    tile_set second = make_tile_set(0x8000, 0, 1024, false);
    load_background(mem, second, 0x800u * stripes_map_block, stripes());
    mem.io16(bgcnt(1), bg_control(0, 1, caption_map_block, true));

    const uint16_t hues[4] = {rgb(31, 8, 8), rgb(8, 31, 8), rgb(8, 12, 31), rgb(31, 31, 31)};
    for (int k = 0; k < 4; ++k) {
        mem.obj_colour(16 * k + 1, rgb(0, 0, 0));
        mem.obj_colour(16 * k + 2, hues[k]);
        mem.obj_colour(16 * k + 3, mix(hues[k], rgb(31, 31, 31), 128));
        mem.obj_colour(16 * k + 4, rgb(31, 31, 31));
    }
    disc_tile = 512;
    load_sprite_1d(mem, disc_tile, disc(), false);
    mem.io16(dispcnt, mode(0) | obj_1d | bg_on(0) | bg_on(1) | obj_on);
}

void vblank(const memory_block& mem, int t) {
    const int size = 1 + triangle(t, cycle, 15);
    mem.io16(mosaic, mosaic_sizes(size, size, size, size));
    const bool second = ((t + cycle / 2) / cycle) % 2 != 0;
    mem.io16(bgcnt(0), static_cast<uint16_t>(bg_control(1, second ? 2 : 0, second ? stripes_map_block : rings_map_block,
                                                        false) |
                                             bg_mosaic));
    for (int k = 0; k < 4; ++k) {
        object o;
        o.tile = disc_tile;
        o.shape = square;
        o.size = 2;
        o.bank = k;
        o.mosaic = k < 3; // the last one stays sharp
        o.x = 104 + sin256(t * 2 + k * 64) * 88 / 256;
        o.y = 56 + cos256(t * 2 + k * 64) * 44 / 256;
        put_object(mem, k, o);
    }
}

} // namespace

const scene mosaic_scene = {"Mosaic", start, vblank, nullptr, nullptr, true};

} // namespace demo
