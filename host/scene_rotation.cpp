// Mode 1 rotation: BG2 is an affine background, a 256 x 256 floor of tiles
// (an 8-bit map of 256-colour tiles) with wrap-around on, turning and
// zooming in and out about the middle of the screen while its centre
// wanders, so that the repeated floor fills every corner.  BG0, a text
// background in front of it, holds a caption bar that stays put.
#include "complete_art.h"
#include "scenes.h"

namespace demo {

namespace {

constexpr uint32_t floor_tiles = 0x0000; // character base block 0: up to 256 tiles of 64 bytes
constexpr int floor_map_block = 24;      // 1 KiB of 8-bit entries at 0xC000
constexpr uint32_t caption_tiles = 0x8000; // character base block 2
constexpr int caption_map_block = 28;

constexpr int c_floor = 1;  // 1-8: two checker colours and their shades, 9-12 the compass, 13-15 text
constexpr int caption_bank = 15;

canvas floor_picture() {
    canvas c(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            // Squares of 32 pixels, each with a bevelled rim.
            const bool dark = ((x / 32) + (y / 32)) % 2 != 0;
            const int u = x % 32, v = y % 32;
            int shade = 1;
            if (u < 2 || v < 2) shade = 0;
            else if (u > 29 || v > 29) shade = 2;
            c.set(x, y, static_cast<uint8_t>(c_floor + (dark ? 4 : 0) + shade));
        }
    // A compass rose in the middle and arrows, so that the turn shows.
    for (int k = 0; k < 4; ++k)
        for (int r = 0; r < 40; ++r) {
            const int half = (40 - r) / 5;
            for (int d = -half; d <= half; ++d) {
                const int along = r, across = d;
                const int dx = k == 0 ? across : k == 1 ? along : k == 2 ? -across : -along;
                const int dy = k == 0 ? -along : k == 1 ? across : k == 2 ? along : -across;
                c.set(128 + dx, 128 + dy, static_cast<uint8_t>(c_floor + 8 + (k == 0 ? 1 : 0) + (d < 0 ? 2 : 0)));
            }
        }
    c.disc(128, 128, 5, c_floor + 12);
    c.text(100, 62, "N", 3, c_floor + 12, c_floor + 13);
    c.text(60, 200, "MODE 1", 2, c_floor + 14, c_floor + 13);
    return c;
}

canvas caption() {
    canvas c(256, 160);
    c.rect(0, 0, 240, 16, 16 * caption_bank + 1);
    c.rect(0, 16, 240, 1, 16 * caption_bank + 3);
    c.text(6, 4, "BG2 AFFINE  WRAP ON  BG0 TEXT", 1, 16 * caption_bank + 2, 16 * caption_bank + 3);
    return c;
}

void start(const memory_block& mem) {
    mem.bg_colour(0, rgb(0, 0, 0));
    mem.bg_colour(c_floor + 0, rgb(31, 28, 20));
    mem.bg_colour(c_floor + 1, rgb(26, 22, 14));
    mem.bg_colour(c_floor + 2, rgb(18, 14, 8));
    mem.bg_colour(c_floor + 4, rgb(12, 16, 26));
    mem.bg_colour(c_floor + 5, rgb(6, 9, 19));
    mem.bg_colour(c_floor + 6, rgb(3, 4, 11));
    mem.bg_colour(c_floor + 8, rgb(31, 31, 31));
    mem.bg_colour(c_floor + 9, rgb(31, 6, 4));
    mem.bg_colour(c_floor + 10, rgb(18, 18, 20));
    mem.bg_colour(c_floor + 11, rgb(20, 3, 2));
    mem.bg_colour(c_floor + 12, rgb(31, 28, 6));
    mem.bg_colour(c_floor + 13, rgb(2, 1, 0));
    mem.bg_colour(c_floor + 14, rgb(31, 31, 31));
    mem.bg_colour(16 * caption_bank + 1, rgb(4, 2, 10));
    mem.bg_colour(16 * caption_bank + 2, rgb(31, 31, 31));
    mem.bg_colour(16 * caption_bank + 3, rgb(14, 10, 24));
    load_affine_background(mem, floor_tiles, 0x800u * floor_map_block, floor_picture());
    tile_set captions = make_tile_set(caption_tiles, 0, 256, true);
    load_background(mem, captions, 0x800u * caption_map_block, caption());
    // Affine backgrounds take 256-colour tiles whatever bit 7 says.
    mem.io16(bgcnt(2), static_cast<uint16_t>(bg_control(1, 0, floor_map_block, true) | bg_wrap | bg_size(affine_256)));
    mem.io16(bgcnt(0), bg_control(0, 2, caption_map_block, true));
    mem.io16(dispcnt, mode(1) | bg_on(0) | bg_on(2));
}

void vblank(const memory_block& mem, int t) {
    // A slow turn, zooming between twice the size and half of it; the
    // point under the middle of the screen circles the compass.
    const int scale = 320 + sin256(t * 2) * 192 / 256;
    const int tx = 128 + sin256(t) * 48 / 256, ty = 128 + cos256(t) * 48 / 256;
    put_bg_transform(mem, bg2pa, rotation(t, scale), tx, ty, 120, 88);
}

} // namespace

const scene rotation_scene = {"Mode 1 rotation", start, vblank, nullptr, nullptr, true};

} // namespace demo
