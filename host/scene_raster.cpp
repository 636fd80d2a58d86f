// Raster: effects made by the H-blank interrupt, whose handler runs for every
// visible line just before the plug-in draws it.  Per line it
//   - sets the horizontal scroll of the logo (BG1), which makes it wave;
//   - sets the vertical scroll of the floor (BG3, 16 colours) so that the
//     rows of a flat checkerboard crowd together towards the horizon and
//     roll towards the viewer;
//   - rewrites the sky colour and the floor colours, for a gradient with
//     moving bars above the horizon and fog below it.
#include "scenes.h"
#include "sprite_art.h"
#include "tiled_layout.h"

namespace demo {

namespace {

constexpr int sky_bank = 12, floor_bank = 13;
constexpr int c_logo = 1;       // 1-24 gradient
constexpr int c_outline = 30;
constexpr int c_caption = 31;

constexpr int horizon = 72;      // first floor line
constexpr int floor_rows = 32;   // texture rows 128-159 hold one period of the floor

sprite_tiles art;
int logo_width = 0;
// The colours of the sky and of the floor's dark squares that the H-blank
// rewrites: colour 0 of their banks, or on the hardware, where colour 0 of
// a 16-colour background is transparent, another one of the bank.
int sky_colour0 = 0, floor_colour0 = 0;

canvas world() {
    canvas c(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            if (y < 128) {
                c.set(x, y, static_cast<uint8_t>(16 * sky_bank)); // one colour, rewritten per line
            } else {
                const int v = ((x / 20 + (y - 128) / 16) & 1) != 0 ? 1 : 0;
                c.set(x, y, static_cast<uint8_t>(16 * floor_bank + v));
            }
        }
    return c;
}

canvas logo() {
    canvas c(256, 160);
    const char* word = "RASTER";
    const int scale = 4, y0 = 16;
    logo_width = text_width(word, scale);
    canvas shape(256, 160);
    shape.text(8, y0, word, scale, 1);
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 256; ++x) {
            if (shape.get(x, y) != 0) {
                c.set(x, y, static_cast<uint8_t>(c_logo + std::min(23, (y - y0) * 24 / (7 * scale))));
            } else if (shape.get(x - 2, y - 2) != 0 || shape.get(x - 1, y - 1) != 0) {
                c.set(x, y, c_outline);
            }
        }
    c.text(8 + (logo_width - text_width("H-BLANK", 1)) / 2, y0 + 32, "H-BLANK", 1, c_caption, c_outline);
    return c;
}

uint16_t sky_colour(int line, int t) {
    uint16_t c = mix(rgb(2, 1, 10), rgb(30, 12, 14), line * 256 / horizon);
    // Three bars moving up and down.
    const int centres[3] = {36 + sin256(t * 3) * 28 / 256, 36 + sin256(t * 3 + 85) * 28 / 256,
                            36 + sin256(t * 3 + 170) * 28 / 256};
    const uint16_t tints[3] = {rgb(31, 8, 8), rgb(8, 31, 12), rgb(10, 14, 31)};
    for (int k = 0; k < 3; ++k) {
        const int d = std::abs(line - centres[k]);
        if (d < 6) c = mix(c, tints[k], (6 - d) * 256 / 6);
    }
    return c;
}

void start(const memory_block& mem) {
    bg_ramp(mem, c_logo, 12, rgb(31, 31, 31), rgb(28, 28, 10));
    bg_ramp(mem, c_logo + 12, 12, rgb(31, 24, 6), rgb(31, 6, 2));
    mem.bg_colour(c_outline, rgb(2, 0, 4));
    mem.bg_colour(c_caption, rgb(31, 31, 31));
    load_sprite_palette(mem);
    canvas w = world();
    opaque_colour0(mem, w, sky_bank, 1);
    opaque_colour0(mem, w, floor_bank, 2);
    sky_colour0 = mem.hardware ? 1 : 0;
    floor_colour0 = mem.hardware ? 2 : 0;
    tile_set t16 = tiles16();
    load_background(mem, t16, map_offset(3), w);
    tile_set t256 = tiles256();
    load_background(mem, t256, map_offset(1), logo());
    mem.io16(bgcnt(3), tiled_control(3, 3, false));
    mem.io16(bgcnt(1), tiled_control(1, 1, true));
    mem.io16(dispcnt, mode(0) | bg_on(1) | bg_on(3) | obj_on | mem.sprite_mapping());
    art = load_sprite_art(mem, "");
}

void vblank(const memory_block& mem, int t) {
    // Balls bouncing on the floor.
    for (int k = 0; k < 5; ++k) {
        sprite s;
        s.tile = art.ball;
        s.bank = bank_ball;
        const int span = 232;
        const int p = (t * (1 + k % 2) + k * 50) % (2 * span);
        s.x = p < span ? p : 2 * span - p;
        s.y = 140 - std::abs(sin256(t * 4 + k * 40)) * (40 + 8 * k) / 256;
        put_sprite(mem, k, s);
    }
}

void hblank(const memory_block& mem, int line, int t) {
    if (line >= 160) return;
    // The logo waves: each line its own horizontal offset.
    const int centre = (240 - logo_width) / 2 - 8;
    mem.io16(bghofs(1), static_cast<uint16_t>((-centre + sin256(line * 6 + t * 5) * 8 / 256) & 0x1FF));

    if (line < horizon) {
        mem.io16(bgvofs(3), 0);
        mem.bg_colour(16 * sky_bank + sky_colour0, sky_colour(line, t));
        return;
    }
    // Distance of the floor seen on this line, in texture rows.
    const int depth = 6000 / (line - horizon + 8);
    const int row = 128 + ((depth + t * 2) % floor_rows);
    mem.io16(bgvofs(3), static_cast<uint16_t>((row - line) & 0x1FF));
    // Fog: the floor fades into the sky colour near the horizon.
    const int near = std::min(256, (line - horizon) * 256 / 56);
    const uint16_t fog = rgb(30, 12, 14);
    mem.bg_colour(16 * floor_bank + floor_colour0, mix(fog, rgb(4, 4, 12), near));
    mem.bg_colour(16 * floor_bank + 1, mix(fog, rgb(28, 28, 31), near));
}

} // namespace

const scene raster_scene = {"Raster", start, vblank, hblank, nullptr, false};

} // namespace demo
