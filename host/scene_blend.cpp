// Alpha blend: under water.  BG3 (16 colours) is the water, BG2 (256
// colours) a reef scrolling slowly, and BG1 (256 colours) a pane of glass
// with a caption and shafts of light, alpha-blended over the reef with
// weights that swing back and forth.  Fish (256 colours, flipped when they
// turn) and rising bubbles (16 colours) are sprites, which the blend leaves
// alone.
#include <cmath>

#include "scenes.h"
#include "sprite_art.h"
#include "tiled_layout.h"

namespace demo {

namespace {

constexpr int water_bank = 12;
constexpr int c_rock = 1;     // 1-12
constexpr int c_weed = 16;    // 16-21
constexpr int c_coral = 24;   // 24-29
constexpr int c_glass = 64;   // 64 pane, 65 rim, 66 text, 67-70 light shafts

sprite_tiles art;

canvas water() {
    canvas c(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const int q = std::min(47, y * 48 / 160);
            c.set(x, y, static_cast<uint8_t>(16 * water_bank + std::min(11, q / 4 + (dither(x, y, q % 4) ? 1 : 0))));
        }
    // Far rocks, a silhouette.
    for (int x = 0; x < 256; ++x) {
        const int top = 96 + static_cast<int>(10 * std::sin(x * 6.2832 * 2 / 256) + 6 * std::sin(x * 6.2832 * 5 / 256 + 1));
        for (int y = top; y < 256; ++y) c.set(x, y, static_cast<uint8_t>(16 * water_bank + 14));
    }
    return c;
}

canvas reef() {
    canvas c(256, 160);
    for (int x = 0; x < 256; ++x) {
        const int top = 118 + static_cast<int>(8 * std::sin(x * 6.2832 * 3 / 256) + 5 * std::sin(x * 6.2832 * 7 / 256 + 2) +
                                               (hash32(static_cast<uint32_t>(x) / 3) % 3));
        for (int y = top; y < 160; ++y) {
            const int q = (y - 110) * 4 * 12 / 50;
            const int noise = static_cast<int>(hash32(static_cast<uint32_t>(x * 977 + y * 131)) % 3) - 1;
            c.set(x, y, static_cast<uint8_t>(c_rock + std::max(0, std::min(11, q / 4 + noise))));
        }
    }
    // Seaweed: strands swaying up from the rocks.
    for (int k = 0; k < 14; ++k) {
        const int x0 = 8 + k * 18 + static_cast<int>(hash32(static_cast<uint32_t>(k)) % 9);
        const int height = 30 + static_cast<int>(hash32(static_cast<uint32_t>(k) + 50u) % 40);
        for (int j = 0; j < height; ++j) {
            const int y = 130 - j;
            const int x = x0 + static_cast<int>(3 * std::sin(j * 0.25 + k));
            c.set(x & 255, y, static_cast<uint8_t>(c_weed + j * 6 / height));
            c.set((x + 1) & 255, y, static_cast<uint8_t>(c_weed + j * 6 / height));
        }
    }
    // Corals.
    for (int k = 0; k < 7; ++k) {
        const int x = 20 + k * 36, y = 128 + static_cast<int>(hash32(static_cast<uint32_t>(k) + 9u) % 12);
        c.disc(x, y, 7, static_cast<uint8_t>(c_coral + k % 3));
        c.disc(x - 2, y - 2, 3, static_cast<uint8_t>(c_coral + 3 + k % 3));
    }
    return c;
}

canvas glass() {
    canvas c(256, 160);
    // Shafts of light from the surface.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 256; ++x) {
            const int p = ((x + y / 2) % 64 + 64) % 64;
            if (p < 10 && y < 100 - p * 4) c.set(x, y, static_cast<uint8_t>(c_glass + 3 + p / 3));
        }
    // The pane: a rounded rectangle with a rim and a caption.
    const int x0 = 48, y0 = 36, w = 160, h = 52, r = 8;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int dx = std::max({r - x, x - (w - 1 - r), 0}), dy = std::max({r - y, y - (h - 1 - r), 0});
            const int d2 = dx * dx + dy * dy;
            if (d2 > r * r) continue;
            const bool rim = d2 > (r - 2) * (r - 2) || (dx == 0 && dy == 0 && (x < 2 || y < 2 || x >= w - 2 || y >= h - 2));
            c.set(x0 + x, y0 + y, static_cast<uint8_t>(rim ? c_glass + 1 : c_glass));
        }
    c.text(x0 + (w - text_width("ALPHA", 3)) / 2, y0 + 6, "ALPHA", 3, c_glass + 2);
    c.text(x0 + (w - text_width("BLENDING", 1)) / 2, y0 + 36, "BLENDING", 1, c_glass + 2);
    return c;
}

void start(const memory_block& mem) {
    bg_ramp(mem, 16 * water_bank, 12, rgb(6, 20, 26), rgb(1, 4, 12));
    mem.bg_colour(16 * water_bank + 14, rgb(2, 7, 14));
    bg_ramp(mem, c_rock, 12, rgb(18, 12, 16), rgb(5, 3, 8));
    bg_ramp(mem, c_weed, 6, rgb(2, 12, 4), rgb(10, 26, 8));
    const uint16_t coral[6] = {rgb(31, 10, 14), rgb(31, 18, 6), rgb(24, 8, 24),
                               rgb(31, 20, 22), rgb(31, 26, 14), rgb(30, 18, 30)};
    for (int i = 0; i < 6; ++i) mem.bg_colour(c_coral + i, coral[i]);
    mem.bg_colour(c_glass, rgb(24, 30, 31));
    mem.bg_colour(c_glass + 1, rgb(31, 31, 31));
    mem.bg_colour(c_glass + 2, rgb(2, 6, 16));
    bg_ramp(mem, c_glass + 3, 4, rgb(31, 31, 24), rgb(18, 26, 28));
    load_sprite_palette(mem);

    canvas w = water();
    opaque_colour0(mem, w, water_bank, 12);
    tile_set t16 = tiles16();
    load_background(mem, t16, map_offset(3), w);
    tile_set t256 = tiles256();
    load_background(mem, t256, map_offset(2), reef());
    load_background(mem, t256, map_offset(1), glass());
    mem.io16(bgcnt(3), tiled_control(3, 3, false));
    mem.io16(bgcnt(2), tiled_control(2, 2, true));
    mem.io16(bgcnt(1), tiled_control(1, 1, true));
    mem.io16(dispcnt, mode(0) | bg_on(1) | bg_on(2) | bg_on(3) | obj_on | mem.sprite_mapping());
    // BG1 over BG2, the background drawn just before it: the classic
    // plug-in blends BG1 with whatever shows through BG2, the hardware with
    // the layer right below it if that is a second target, so BG3 is one
    // too.
    mem.io16(bldcnt, effect_alpha | blend_first(layer_bit(1)) |
                         blend_second(layer_bit(2) | (mem.hardware ? layer_bit(3) : 0)));
    art = load_sprite_art(mem, "");
}

void vblank(const memory_block& mem, int t) {
    mem.io16(bghofs(2), static_cast<uint16_t>((t / 2) & 0x1FF));
    mem.io16(bghofs(1), static_cast<uint16_t>((-t) & 0x1FF));
    // The pane's weight swings between 4/16 and 10/16; the reef takes the rest.
    const int eva = 7 + sin256(t * 3) * 3 / 256;
    mem.io16(bldalpha, static_cast<uint16_t>(eva | ((16 - eva) << 8)));

    int n = 0;
    for (int k = 0; k < 6; ++k) {
        const int span = 232, speed = 1 + k % 2;
        const int p = (t * speed + k * 71) % (2 * span);
        const bool back = p >= span;
        sprite s;
        s.x = back ? 2 * span - p : p;
        s.y = 96 + k * 9 + sin256(t * 4 + k * 50) * 3 / 256;
        s.tile = art.fish;
        s.colours256 = true;
        s.hflip = back;
        put_sprite(mem, n++, s);
    }
    for (int k = 0; k < 16; ++k) {
        const uint32_t h = hash32(static_cast<uint32_t>(k) + 77u);
        const int rise = 1 + static_cast<int>(h % 2);
        sprite s;
        s.tile = art.bubble;
        s.bank = bank_bubble;
        s.y = 152 - static_cast<int>((static_cast<uint32_t>(t * rise) + (h >> 8)) % 152);
        s.x = static_cast<int>((h >> 16) % 224) + sin256(t * 6 + k * 30) * 3 / 256 + 4;
        put_sprite(mem, n++, s);
    }
}

} // namespace

const scene blend_scene = {"Alpha blend", start, vblank, nullptr, nullptr, false};

} // namespace demo
