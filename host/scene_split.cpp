// V-counter split screen: a playfield above, a status panel below, split by
// the V-counter match interrupt.  The scene keeps the split line in
// DISPSTAT's high byte (bit 5 and IE bit 2 enable the interrupt); the
// handler, run when the line counter reaches it and before that line is
// drawn, changes the mode (0 to 1), the layers, their scroll and the
// backdrop colour, and starts BG2's rotation at that line.  The V-blank
// handler puts the playfield's settings back for the next frame.
//
//   above: mode 0, BG0 the scrolling hills; BG1 and BG2 are on but point at
//          an empty map
//   below: mode 1, BG1 the panel's text (its scroll set so that its first
//          row is the split line), BG2 an affine emblem turning at the
//          panel's right, BG0 off, a dark backdrop
#include "complete_art.h"
#include "scenes.h"

namespace demo {

namespace {

constexpr uint32_t hills_tiles = 0x4000;   // character base block 1, 16 colours
constexpr uint32_t panel_tiles = 0x8000;   // character base block 2, 256 colours
constexpr uint32_t emblem_tiles = 0x0000;  // character base block 0, 256 colours; tile 0 empty
constexpr int hills_map_block = 28, panel_map_block = 29, emblem_map_block = 30, empty_map_block = 31;
constexpr int hills_bank = 1, panel_bank = 2;
constexpr int c_emblem = 64; // 64-71

constexpr uint16_t sky = rgb(12, 20, 31), panel = rgb(2, 2, 8);

int split_line(int t) { return 112 + sin256(t) * 8 / 256; }

canvas hills() {
    canvas c(256, 160);
    for (int x = 0; x < 256; ++x) {
        const int ridge = 90 + sin256(x * 2) * 14 / 256 + sin256(x * 5 + 30) * 6 / 256;
        for (int y = ridge; y < 160; ++y) c.set(x, y, static_cast<uint8_t>(16 * hills_bank + 1 + std::min(5, (y - ridge) / 6)));
        const int far = 70 + sin256(x + 100) * 10 / 256;
        for (int y = far; y < ridge; ++y) c.set(x, y, static_cast<uint8_t>(16 * hills_bank + 8));
    }
    const int clouds[][3] = {{30, 24, 8}, {42, 20, 10}, {130, 36, 9}, {144, 32, 7}, {210, 18, 8}};
    for (const auto& cl : clouds) c.disc(cl[0], cl[1], cl[2], 16 * hills_bank + 9);
    return c;
}

canvas panel_text() {
    canvas c(256, 64);
    c.rect(0, 0, 240, 2, 16 * panel_bank + 3);
    c.text(8, 10, "SCORE 004200", 1, 16 * panel_bank + 1);
    c.text(8, 22, "LIVES 3", 1, 16 * panel_bank + 1);
    c.text(8, 34, "V-COUNT SPLIT", 1, 16 * panel_bank + 2);
    return c;
}

canvas emblem() {
    canvas c(128, 128);
    c.disc(64, 64, 30, c_emblem + 1);
    c.disc(64, 64, 26, c_emblem + 2);
    for (int k = 0; k < 5; ++k) {
        const int a = k * 256 / 5;
        for (int r = 0; r < 24; ++r)
            c.disc(64 + sin256(a) * r / 256, 64 - cos256(a) * r / 256, (24 - r) / 6 + 1, c_emblem + 3);
    }
    c.disc(64, 64, 4, c_emblem + 4);
    return c;
}

// The playfield's settings: mode 0, BG1 and BG2 (256-colour text backgrounds
// here) on an empty map, all of it tile 0 of block 0 (the emblem's empty
// corner), so that they show nothing until the split.
void playfield(const memory_block& mem, int t) {
    mem.bg_colour(0, sky);
    mem.io16(bgcnt(0), bg_control(2, 1, hills_map_block, false));
    mem.io16(bgcnt(1), bg_control(1, 0, empty_map_block, true));
    mem.io16(bgcnt(2), bg_control(0, 0, empty_map_block, true));
    mem.io16(bghofs(0), static_cast<uint16_t>(t & 0x1FF));
    mem.io16(bgvofs(1), 0);
    // A reference point the split never writes (the most negative one), so
    // that the split's is a change and BG2's counters are loaded from it
    // there.
    mem.reference_point(bg2x, -0x8000000);
    mem.reference_point(bg2y, -0x8000000);
    mem.io16(dispcnt, mode(0) | bg_on(0) | bg_on(1) | bg_on(2));
}

void start(const memory_block& mem) {
    bg_ramp(mem, 16 * hills_bank + 1, 6, rgb(10, 24, 6), rgb(3, 10, 3));
    mem.bg_colour(16 * hills_bank + 8, rgb(14, 16, 26));
    // Colour 0 of the bank, for a plug-in that draws 16-colour layers whole.
    mem.bg_colour(16 * hills_bank, sky);
    mem.bg_colour(16 * hills_bank + 9, rgb(31, 31, 31));
    mem.bg_colour(16 * panel_bank + 1, rgb(31, 31, 31));
    mem.bg_colour(16 * panel_bank + 2, rgb(31, 26, 6));
    mem.bg_colour(16 * panel_bank + 3, rgb(10, 12, 24));
    mem.bg_colour(c_emblem + 1, rgb(31, 24, 4));
    mem.bg_colour(c_emblem + 2, rgb(20, 6, 4));
    mem.bg_colour(c_emblem + 3, rgb(31, 31, 20));
    mem.bg_colour(c_emblem + 4, rgb(31, 31, 31));
    tile_set hills_set = make_tile_set(hills_tiles, 0, 512, false);
    load_background(mem, hills_set, 0x800u * hills_map_block, hills());
    tile_set panel_set = make_tile_set(panel_tiles, 0, 256, true);
    load_background(mem, panel_set, 0x800u * panel_map_block, panel_text());
    std::memset(mem.vram(0x800u * empty_map_block), 0, 0x800);
    load_affine_background(mem, emblem_tiles, 0x800u * emblem_map_block, emblem());
    playfield(mem, 0);
}

void vblank(const memory_block& mem, int t) {
    playfield(mem, t);
    // The line of the next frame's split: DISPSTAT's high byte.
    mem.vcount_setting(split_line(t));
}

void split(const memory_block& mem, int line, int t) {
    mem.io16(dispcnt, mode(1) | bg_on(1) | bg_on(2));
    mem.bg_colour(0, panel);
    mem.io16(bgcnt(1), bg_control(1, 2, panel_map_block, true));
    mem.io16(bghofs(1), 0);
    mem.io16(bgvofs(1), static_cast<uint16_t>(-line & 0x1FF));
    // BG2 is an affine 128 x 128 emblem now, transparent outside, turned
    // about the middle of the panel's right part from this line on.
    mem.io16(bgcnt(2), static_cast<uint16_t>(bg_control(0, 0, emblem_map_block, true) | bg_size(affine_128)));
    put_bg_transform(mem, bg2pa, rotation(t * 2, 320), 64, 64, 196, line + (160 - line) / 2, line);
}

} // namespace

const scene split_scene = {"V-count split", start, vblank, nullptr, split, true};

} // namespace demo
