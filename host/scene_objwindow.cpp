// OBJ window and a semi-transparent sprite.  Two round lenses are sprites in
// OBJ-window mode: they are not drawn, their opaque pixels mark the OBJ
// window, and through it (WINOUT's high byte) BG1, a blueprint of the wall,
// shows instead of BG0, the wall itself, which the outside shows.  A ghost,
// a semi-transparent sprite turned and scaled by affine parameter group 0
// (double size, so that no corner is cut), floats over both; BG0, BG1 and
// the backdrop are BLDCNT's second targets, so the ghost is blended with
// what lies below it (BLDALPHA), with no effect mode chosen at all.
#include "complete_art.h"
#include "scenes.h"

namespace demo {

namespace {

constexpr uint32_t bg_tiles = 0x0000;
constexpr int wall_map_block = 28, print_map_block = 29;
constexpr int wall_bank = 1, print_bank = 2;

int lens_tile = 0, ghost_tile = 0;

canvas wall() {
    canvas c(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const int row = y / 16, shift = (row & 1) * 16;
            const int u = (x + shift) % 32, v = y % 16;
            const uint32_t h = hash32(static_cast<uint32_t>((x + shift) / 32 * 97 + row * 13));
            int colour = 1 + static_cast<int>(h % 3); // stones of three shades
            if (u == 31 || v == 15) colour = 5;       // mortar
            else if (u == 0 || v == 0) colour = 4;    // lit edges
            c.set(x, y, static_cast<uint8_t>(16 * wall_bank + colour));
        }
    return c;
}

canvas blueprint() {
    canvas c(256, 256, 16 * print_bank + 1);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            if (x % 8 == 0 || y % 8 == 0) c.set(x, y, 16 * print_bank + 2);
            const int u = x % 32, v = y % 16;
            if (u == 31 || v == 15) c.set(x, y, 16 * print_bank + 3);
        }
    for (int k = 0; k < 6; ++k) c.text(8 + (k % 2) * 120, 20 + k * 40, "OBJ WINDOW", 1, 16 * print_bank + 4);
    return c;
}

canvas lens() {
    canvas c(64, 64);
    c.disc(31, 31, 30, 1);
    return c;
}

canvas ghost() {
    canvas c(32, 32);
    c.disc(15, 12, 11, 1);
    c.rect(4, 12, 23, 14, 1);
    for (int k = 0; k < 4; ++k) c.disc(6 + k * 6, 26, 3, 1);
    c.disc(11, 11, 3, 2);
    c.disc(20, 11, 3, 2);
    c.disc(12, 12, 1, 3);
    c.disc(21, 12, 1, 3);
    c.rect(11, 19, 10, 2, 3);
    return c;
}

void start(const memory_block& mem) {
    mem.bg_colour(0, rgb(0, 0, 0));
    bg_ramp(mem, 16 * wall_bank + 1, 3, rgb(20, 16, 12), rgb(14, 11, 9));
    mem.bg_colour(16 * wall_bank + 4, rgb(26, 22, 17));
    mem.bg_colour(16 * wall_bank + 5, rgb(6, 5, 4));
    mem.bg_colour(16 * print_bank + 1, rgb(2, 8, 20));
    mem.bg_colour(16 * print_bank + 2, rgb(5, 13, 26));
    mem.bg_colour(16 * print_bank + 3, rgb(24, 28, 31));
    mem.bg_colour(16 * print_bank + 4, rgb(31, 31, 31));
    tile_set set = make_tile_set(bg_tiles, 0, 512, false);
    load_background(mem, set, 0x800u * wall_map_block, wall());
    load_background(mem, set, 0x800u * print_map_block, blueprint());
    mem.io16(bgcnt(0), bg_control(1, 0, wall_map_block, false));
    mem.io16(bgcnt(1), bg_control(1, 0, print_map_block, false));

    mem.obj_colour(1, rgb(8, 20, 24)); // the lens, were it drawn
    mem.obj_colour(16 + 1, rgb(31, 31, 31));
    mem.obj_colour(16 + 2, rgb(4, 4, 12));
    mem.obj_colour(16 + 3, rgb(24, 4, 10));
    lens_tile = 512;
    ghost_tile = load_sprite_1d(mem, lens_tile, lens(), false);
    load_sprite_1d(mem, ghost_tile, ghost(), false);

    // Outside: the wall; in the OBJ window: the blueprint.  Sprites and the
    // effects in both.
    mem.io16(winout, window_pair(window_layers(layer_bit(0) | obj_layer, true),
                                 window_layers(layer_bit(1) | obj_layer, true)));
    mem.io16(bldcnt, blend_second(layer_bit(0) | layer_bit(1) | backdrop_layer));
    mem.io16(bldalpha, blend_weights(9, 8));
    mem.io16(dispcnt, mode(0) | obj_1d | bg_on(0) | bg_on(1) | obj_on | objwin_on);
}

void vblank(const memory_block& mem, int t) {
    mem.io16(bghofs(0), static_cast<uint16_t>((t / 2) & 0x1FF));
    mem.io16(bghofs(1), static_cast<uint16_t>((t / 2) & 0x1FF));
    // The ghost first: in OAM order it comes before the lenses.
    object g;
    g.tile = ghost_tile;
    g.shape = square;
    g.size = 2;
    g.bank = 1;
    g.mode = object_semi_transparent;
    g.affine_group = 0;
    g.double_size = true;
    g.x = 88 + sin256(t * 2) * 80 / 256;
    g.y = 48 + sin256(t * 3 + 40) * 36 / 256;
    put_object(mem, 0, g);
    put_affine_group(mem, 0, rotation(sin256(t * 4) * 24 / 256, 256 - sin256(t * 3) * 64 / 256));
    for (int k = 0; k < 2; ++k) {
        object o;
        o.tile = lens_tile;
        o.shape = square;
        o.size = 3;
        o.mode = object_window;
        o.x = 88 + sin256(t * (2 + k) + k * 128) * 96 / 256;
        o.y = 48 + cos256(t * (3 - k) + k * 60) * 56 / 256;
        put_object(mem, 1 + k, o);
    }
}

} // namespace

const scene objwindow_scene = {"OBJ window", start, vblank, nullptr, nullptr, true};

} // namespace demo
