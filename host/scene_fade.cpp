// Brightness fade: a logo on a scrolling checkerboard, faded to black and
// to white over and over.  The darkening reaches only the backgrounds named
// as first targets (both here), the brightening every background; the
// sprites keep their colours throughout, since the effects act on
// backgrounds only.
#include "scenes.h"
#include "sprite_art.h"
#include "tiled_layout.h"

namespace demo {

namespace {

constexpr int board_bank = 12;
// Both backgrounds share one palette, so the logo's 1-31 must stay clear of the board's 192-195.
// Index 0 is transparent in 256-colour tiles and lets the board show around the letters.
constexpr int c_logo = 1;       // 1-28 gradient
constexpr int c_outline = 30;
constexpr int c_caption = 31;

constexpr int cycle = 128; // frames: darken and back, brighten and back
// Weights count in sixteenths, so 14 stops just short of full: a component of 31 darkens to about
// 4.
constexpr int strongest = 14;

// Filled by start and read by vblank, so start has to run first.
sprite_tiles art;

canvas board() {
    canvas c(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            int v = ((x / 16 + y / 16) & 1) != 0 ? 1 : 0;
            // Squares of 64 pixels switch between two colour pairs. At (70, 20) the small check
            // gives 1 and the large one adds 2, so the index is 192 + 3 = 195.
            if (((x / 64 + y / 64) & 1) != 0) v += 2;
            c.set(x, y, static_cast<uint8_t>(16 * board_bank + v));
        }
    return c;
}

canvas logo() {
    canvas c(256, 160);
    const char* word = "PIXTREL";
    const int scale = 4, x0 = (240 - text_width(word, scale)) / 2, y0 = 40;
    canvas shape(256, 160);
    shape.text(x0, y0, word, scale, 1);
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 256; ++x) {
            if (shape.get(x, y) != 0) {
                // Letters are 28 rows tall, so rows 40 to 67 take colours 1 to 28, one each.
                c.set(x, y, static_cast<uint8_t>(c_logo + std::min(27, (y - y0) * 28 / (7 * scale))));
            } else {
                bool near = false;
                // The outline reaches two pixels along the axes but one diagonally, which rounds
                // its corners. At the canvas edges these probes fall outside it, so get must
                // accept such coordinates.
                for (int d = 1; d <= 2 && !near; ++d)
                    near = shape.get(x - d, y) || shape.get(x + d, y) || shape.get(x, y - d) || shape.get(x, y + d) ||
                           shape.get(x - 1, y - 1) || shape.get(x + 1, y + 1) || shape.get(x + 1, y - 1) ||
                           shape.get(x - 1, y + 1);
                if (near) c.set(x, y, c_outline);
            }
        }
    const char* caption = "BRIGHTNESS FADE";
    c.text((240 - text_width(caption, 2)) / 2, 88 + 24, caption, 2, c_caption, c_outline);
    return c;
}

void start(const memory_block& mem) {
    mem.bg_colour(16 * board_bank + 0, rgb(4, 14, 16));
    mem.bg_colour(16 * board_bank + 1, rgb(6, 20, 20));
    mem.bg_colour(16 * board_bank + 2, rgb(12, 8, 20));
    mem.bg_colour(16 * board_bank + 3, rgb(16, 12, 26));
    bg_ramp(mem, c_logo, 14, rgb(31, 31, 20), rgb(31, 16, 4));
    bg_ramp(mem, c_logo + 14, 14, rgb(31, 14, 4), rgb(24, 2, 12));
    mem.bg_colour(c_outline, rgb(3, 1, 6));
    mem.bg_colour(c_caption, rgb(31, 31, 31));
    load_sprite_palette(mem);
    canvas b = board();
    // Squares with v = 0 use colour 0 of their bank, transparent in 16-colour tiles, so b passes
    // through here before it is loaded.
    opaque_colour0(mem, b, board_bank, 4);
    tile_set t16 = tiles16();
    load_background(mem, t16, map_offset(3), b);
    tile_set t256 = tiles256();
    load_background(mem, t256, map_offset(2), logo());
    mem.io16(bgcnt(3), tiled_control(3, 3, false));
    mem.io16(bgcnt(2), tiled_control(2, 1, true));
    mem.io16(dispcnt, mode(0) | bg_on(2) | bg_on(3) | obj_on | mem.sprite_mapping());
    art = load_sprite_art(mem, "");
}

void vblank(const memory_block& mem, int t) {
    mem.io16(bgvofs(3), static_cast<uint16_t>((t / 2) & 0x1FF));
    // The mask turns a negative sway into its 9-bit form: -6 becomes 506, the same position on a
    // 256-pixel map.
    mem.io16(bghofs(2), static_cast<uint16_t>((sin256(t * 2) * 6 / 256) & 0x1FF));
    const int phase = t % cycle;
    const int evy = triangle(phase, cycle / 2, strongest);
    if (phase < cycle / 2) {
        mem.io16(bldcnt, effect_darken | blend_first(layer_bit(2) | layer_bit(3)));
    } else if (mem.hardware) {
        // The hardware brightens its first targets alone.
        mem.io16(bldcnt, effect_brighten | blend_first(layer_bit(2) | layer_bit(3)));
    } else {
        mem.io16(bldcnt, effect_brighten);
    }
    mem.io16(bldy, static_cast<uint16_t>(evy));

    // Stars circling the logo: sprites, untouched by the fade.
    for (int k = 0; k < 20; ++k) {
        // Multiplying before dividing spreads the rounding evenly round the circle. One turn takes
        // 128 frames, as long as a fade cycle.
        const int a = t * 2 + k * 256 / 20;
        sprite s;
        s.tile = art.star;
        s.bank = k % 5 == 0 ? bank_star : bank_cycle + k % 4;
        s.x = 116 + cos256(a) * 104 / 256;
        s.y = 70 + sin256(a) * 58 / 256;
        put_sprite(mem, k, s);
    }
}

} // namespace

const scene fade_scene = {"Brightness fade", start, vblank, nullptr, nullptr, false};

} // namespace demo
