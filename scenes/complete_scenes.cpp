#include "complete_scenes.h"

#include <cstring>

#include "scene_kit.h"

namespace complete_scenes {
namespace {

using scene_kit::put16;
using scene_kit::put32;
using scene_kit::scene_rng;

constexpr uint32_t io = PIXTREL_IO;
constexpr uint32_t oam = PIXTREL_OAM;

enum : uint32_t {
    r_dispcnt = 0x00, r_bg0cnt = 0x08, r_bg0hofs = 0x10, r_bg0vofs = 0x12,
    r_bg2pa = 0x20, r_bg2pb = 0x22, r_bg2pc = 0x24, r_bg2pd = 0x26, r_bg2x = 0x28, r_bg2y = 0x2C,
    r_win0h = 0x40, r_win1h = 0x42, r_win0v = 0x44, r_win1v = 0x46, r_winin = 0x48, r_winout = 0x4A,
    r_mosaic = 0x4C, r_bldcnt = 0x50, r_bldalpha = 0x52, r_bldy = 0x54
};

void reg(uint8_t* b, uint32_t r, uint16_t v) { put16(b, io + r, v); }
void reg32(uint8_t* b, uint32_t r, uint32_t v) { put32(b, io + r, v); }

// Background n's affine registers (n = 2 or 3).
void affine(uint8_t* b, int32_t n, int16_t pa, int16_t pb, int16_t pc, int16_t pd, int32_t x, int32_t y) {
    const uint32_t base = n == 3 ? 0x10u : 0u;
    reg(b, r_bg2pa + base, static_cast<uint16_t>(pa));
    reg(b, r_bg2pb + base, static_cast<uint16_t>(pb));
    reg(b, r_bg2pc + base, static_cast<uint16_t>(pc));
    reg(b, r_bg2pd + base, static_cast<uint16_t>(pd));
    reg32(b, r_bg2x + base, static_cast<uint32_t>(x) & 0x0FFFFFFF);
    reg32(b, r_bg2y + base, static_cast<uint32_t>(y) & 0x0FFFFFFF);
}

void window(uint8_t* b, int32_t n, uint32_t x1, uint32_t x2, uint32_t y1, uint32_t y2) {
    reg(b, r_win0h + 2 * static_cast<uint32_t>(n), static_cast<uint16_t>(x1 << 8 | x2));
    reg(b, r_win0v + 2 * static_cast<uint32_t>(n), static_cast<uint16_t>(y1 << 8 | y2));
}

// `count` bytes of random map from `offset`: affine map entries below `limit`.
void byte_map(uint8_t* b, uint32_t offset, uint32_t count, uint32_t limit, uint32_t seed) {
    scene_rng rng{seed};
    for (uint32_t i = 0; i < count; ++i) b[offset + i] = static_cast<uint8_t>(rng.below(limit));
}

void oam_entry(uint8_t* b, uint32_t n, uint16_t a0, uint16_t a1, uint16_t a2) {
    put16(b, oam + 8 * n, a0);
    put16(b, oam + 8 * n + 2, a1);
    put16(b, oam + 8 * n + 4, a2);
}

// The 32 affine parameter groups: rotations and zooms of every kind, a few
// mirrored.
void parameter_groups(uint8_t* b, uint32_t seed) {
    scene_rng rng{seed};
    for (uint32_t g = 0; g < 32; ++g) {
        const int32_t pa = static_cast<int32_t>(rng.below(512)) - 256, pb = static_cast<int32_t>(rng.below(512)) - 256;
        const int32_t pc = static_cast<int32_t>(rng.below(512)) - 256, pd = static_cast<int32_t>(rng.below(512)) - 256;
        const int32_t values[4] = {g == 0 ? 256 : pa, g == 0 ? 0 : pb, g == 0 ? 0 : pc, g == 0 ? 256 : pd};
        for (uint32_t k = 0; k < 4; ++k) put16(b, oam + g * 32 + 6 + 8 * k, static_cast<uint16_t>(values[k]));
    }
}

// Sprite palette and sprite tiles (one byte in four 0).
void sprite_art(scene_kit::memory_sink& s, uint32_t seed) {
    s.palette(true, seed);
    s.tile_bytes(PIXTREL_OBJ_TILES, 0x8000, seed + 1, 4);
}

// 128 sprites, every shape and size, each `kind` of attributes chosen by its
// number: priorities cycle, one in three semi-transparent, one in seven an
// OBJ-window sprite, 16 and 256 colours alternately, flips.
void mixed_sprites(uint8_t* b, uint32_t seed, uint32_t tile_floor, bool affine_ones) {
    static constexpr int32_t widths[12] = {8, 16, 32, 64, 16, 32, 32, 64, 8, 8, 16, 32};
    static constexpr int32_t heights[12] = {8, 16, 32, 64, 8, 8, 16, 32, 16, 32, 32, 64};
    scene_rng rng{seed};
    for (uint32_t n = 0; n < 128; ++n) {
        const uint32_t kind = n % 12;
        const uint32_t x = rng.below(static_cast<uint32_t>(240 + widths[kind])) - static_cast<uint32_t>(widths[kind] / 2);
        const uint32_t y = rng.below(static_cast<uint32_t>(160 + heights[kind])) - static_cast<uint32_t>(heights[kind] / 2);
        const uint32_t mode = n % 7 == 3 ? 2u : n % 3 == 1 ? 1u : 0u;
        const bool c256 = n % 2 == 1;
        uint32_t a0 = (y & 0xFF) | mode << 10 | (c256 ? 1u << 13 : 0u) | (kind / 4) << 14;
        uint32_t a1 = (x & 0x1FF) | (kind % 4) << 14;
        if (affine_ones && n % 5 == 0) {
            a0 |= 1u << 8 | (n % 10 == 0 ? 1u << 9 : 0u);
            a1 |= (n % 32) << 9;
        } else {
            a1 |= (n % 4) << 12; // the flips
        }
        const uint32_t a2 = (tile_floor + rng.below(1024 - tile_floor)) | (n % 4) << 10 | rng.below(16) << 12;
        oam_entry(b, n, static_cast<uint16_t>(a0), static_cast<uint16_t>(a1), static_cast<uint16_t>(a2));
    }
}

// ------------------------------------------------------- the hardware scenes

// Mode 1: BG0 (16 colours, priority 2), BG1 (256 colours, priority 0), BG2
// affine and wrapping (priority 1) under WIN0, a WIN1 that wraps round both
// edges and the OBJ window; 128 sprites of all priorities, a third of them
// semi-transparent; BG1 and the sprites blended over BG0, BG2 and the
// backdrop.
void windows_affine_semi(uint8_t* b) {
    scene_kit::memory_sink s{b};
    s.palette(false, 0x1111);
    s.tile_bytes(0x0000, 0x4000, 0x1112, 3);  // BG0's 16-colour tiles
    s.tile_bytes(0x4000, 0x8000, 0x1113, 4);  // BG1's and BG2's 256-colour tiles
    s.map(24, 512, 0x1114);
    s.map(25, 384, 0x1115);
    byte_map(b, 26 * 0x800, 32 * 32, 256, 0x1116);
    reg(b, r_bg0cnt, 2 | 0 << 2 | 24 << 8);
    reg(b, r_bg0cnt + 2, 0 | 1 << 2 | 1 << 7 | 25 << 8);
    reg(b, r_bg0cnt + 4, 1 | 2 << 2 | 26 << 8 | 1 << 13 | 1 << 14);
    reg(b, r_bg0hofs, 37);
    reg(b, r_bg0vofs, 300);
    reg(b, r_bg0hofs + 4, 5);
    reg(b, r_bg0vofs + 4, 91);
    affine(b, 2, 0xF0, 0x40, -0x40, 0xF0, 30 << 8, -(20 << 8));
    sprite_art(s, 0x1117);
    mixed_sprites(b, 0x1118, 0, false);
    window(b, 0, 40, 120, 20, 100);
    window(b, 1, 200, 60, 120, 30);
    reg(b, r_winin, 0x3F | 0x15 << 8);
    reg(b, r_winout, 0x2B | 0x37 << 8);
    reg(b, r_bldcnt, 0x02 | 0x10 | 1 << 6 | (0x01 | 0x04 | 0x20) << 8);
    reg(b, r_bldalpha, 9 | 8 << 8);
    reg(b, r_dispcnt, 1 | 1 << 6 | 0x0700 | 0x1000 | 0xE000);
}

// Mode 2: BG2 512 x 512 wrapping, zoomed out, and BG3 1024 x 1024 rotated
// and transparent outside, in front; sprites; BG2 darkened.
void mode2_two_affine(uint8_t* b) {
    scene_kit::memory_sink s{b};
    s.palette(false, 0x2221);
    s.tile_bytes(0x0000, 0x8000, 0x2222, 5);
    byte_map(b, 16 * 0x800, 64 * 64, 256, 0x2223);
    byte_map(b, 20 * 0x800, 128 * 128, 256, 0x2224);
    reg(b, r_bg0cnt + 4, 1 | 0 << 2 | 16 << 8 | 1 << 13 | 2 << 14);
    reg(b, r_bg0cnt + 6, 0 | 1 << 2 | 20 << 8 | 3 << 14);
    affine(b, 2, 0x180, 0x20, -0x10, 0x170, -(100 << 8), 50 << 8);
    affine(b, 3, 0xDD, -0x80, 0x80, 0xDD, 300 << 8, 200 << 8);
    sprite_art(s, 0x2225);
    mixed_sprites(b, 0x2226, 0, true);
    reg(b, r_bldcnt, 0x04 | 3 << 6);
    reg(b, r_bldy, 6);
    reg(b, r_dispcnt, 2 | 1 << 6 | 0x0C00 | 0x1000);
}

// Mode 0: one text background under 128 affine sprites of every shape and
// size, one in two double-size, the 32 parameter groups; semi-transparent
// ones blended over BG0.
void affine_sprites_128(uint8_t* b) {
    scene_kit::memory_sink s{b};
    s.palette(false, 0x3331);
    s.tile_bytes(0x0000, 0x8000, 0x3332, 0);
    s.map(28, 512, 0x3333);
    reg(b, r_bg0cnt, 3 | 1 << 7 | 28 << 8);
    sprite_art(s, 0x3334);
    parameter_groups(b, 0x3335);
    scene_rng rng{0x3336};
    for (uint32_t n = 0; n < 128; ++n) {
        const uint32_t kind = n % 12;
        const uint32_t x = rng.below(240 + 64) - 32, y = rng.below(160 + 32) - 16;
        const uint32_t a0 = (y & 0xFF) | 1u << 8 | (n % 2 == 0 ? 1u << 9 : 0u) | (n % 3 == 0 ? 1u << 10 : 0u) |
                            (n % 4 == 1 ? 1u << 13 : 0u) | (kind / 4) << 14;
        const uint32_t a1 = (x & 0x1FF) | (n % 32) << 9 | (kind % 4) << 14;
        oam_entry(b, n, static_cast<uint16_t>(a0), static_cast<uint16_t>(a1),
                  static_cast<uint16_t>(rng.below(1024) | (n % 3) << 10 | rng.below(16) << 12));
    }
    reg(b, r_bldcnt, 0x10 | 1 << 6 | 0x01 << 8);
    reg(b, r_bldalpha, 12 | 4 << 8);
    reg(b, r_dispcnt, 0 | 1 << 6 | 0x0100 | 0x1000);
}

// --------------------------------------------------------- the feature scenes

// Mode 1: BG0 text and BG2 affine with mosaic, sprites with mosaic (plain
// and affine), blocks of 3 x 5 on the backgrounds and 4 x 3 on the sprites.
void mosaic_every_layer(uint8_t* b) {
    windows_affine_semi(b);
    reg(b, r_bg0cnt, static_cast<uint16_t>(2 | 24 << 8 | 1 << 6));
    reg(b, r_bg0cnt + 4, static_cast<uint16_t>(1 | 2 << 2 | 26 << 8 | 1 << 13 | 1 << 14 | 1 << 6));
    for (uint32_t n = 0; n < 128; n += 2) b[oam + 8 * n + 1] |= 1u << 4; // attribute 0 bit 12
    parameter_groups(b, 0x4441);
    for (uint32_t n = 0; n < 128; n += 5) b[oam + 8 * n + 1] = static_cast<uint8_t>((b[oam + 8 * n + 1] & 0xFC) | 0x01);
    reg(b, r_mosaic, 2 | 4 << 4 | 3 << 8 | 2 << 12);
    reg(b, r_dispcnt, 1 | 1 << 6 | 0x0500 | 0x1000);
}

// Mode 3 rotated, sprites from tiles 512 and up shown and below 512 hidden,
// semi-transparent ones blended over the bitmap.
void bitmap_mode3_sprites(uint8_t* b) {
    scene_kit::memory_sink s{b};
    s.colours(0, 240 * 160, 0x5551);
    affine(b, 2, 0xE0, -0x30, 0x30, 0xE0, 10 << 8, -(5 << 8));
    sprite_art(s, 0x5552);
    mixed_sprites(b, 0x5553, 256, true);
    reg(b, r_bldcnt, 0x10 | 1 << 6 | 0x04 << 8);
    reg(b, r_bldalpha, 7 | 9 << 8);
    reg(b, r_dispcnt, 3 | 1 << 6 | 0x0400 | 0x1000);
}

// Mode 4's second frame with mosaic and brightness up inside WIN0, WIN1's
// edges past the screen.
void bitmap_mode4_mosaic(uint8_t* b) {
    scene_kit::memory_sink s{b};
    s.palette(false, 0x6661);
    s.tile_bytes(0, 0x14000, 0x6662, 6);
    affine(b, 2, 0x100, 0, 0, 0x100, 0, 0);
    reg(b, r_bg0cnt + 4, 1 << 6);
    reg(b, r_mosaic, 5 | 2 << 4);
    window(b, 0, 10, 230, 10, 150);
    window(b, 1, 245, 250, 250, 200);
    reg(b, r_winin, 0x24 | 0x04 << 8);
    reg(b, r_winout, 0x04);
    reg(b, r_bldcnt, 0x24 | 2 << 6);
    reg(b, r_bldy, 11);
    reg(b, r_dispcnt, 4 | 0x10 | 0x0400 | 0x6000);
}

// Mode 5's second frame rotated and scaled, transparent round it; sprites.
void bitmap_mode5_affine(uint8_t* b) {
    scene_kit::memory_sink s{b};
    s.colours(0, 2 * 160 * 128, 0x7771);
    affine(b, 2, 0xC0, 0x28, -0x28, 0xC0, -(8 << 8), 12 << 8);
    sprite_art(s, 0x7772);
    mixed_sprites(b, 0x7773, 512, false);
    reg(b, r_bldcnt, 0x20 | 3 << 6);
    reg(b, r_bldy, 9);
    reg(b, r_dispcnt, 5 | 0x10 | 0x0400 | 0x1000);
}

// Mode 0, 2D mapping: sprites of 16 and 256 colours with odd tile numbers,
// every flip, over two backgrounds.
void mapping_2d(uint8_t* b) {
    scene_kit::memory_sink s{b};
    s.palette(false, 0x8881);
    s.tile_bytes(0x0000, 0x8000, 0x8882, 4);
    s.map(28, 512, 0x8883);
    s.map(29, 1024, 0x8884);
    reg(b, r_bg0cnt, 1 | 1 << 7 | 28 << 8);
    reg(b, r_bg0cnt + 2, 2 | 29 << 8);
    sprite_art(s, 0x8885);
    mixed_sprites(b, 0x8886, 0, true);
    parameter_groups(b, 0x8887);
    reg(b, r_dispcnt, 0 | 0x0300 | 0x1000);
}

// Mode 0: the four screen sizes, 9-bit scrolls, char base 3 with tile numbers
// that reach past video RAM, a screen base whose later blocks lie past it.
void text_sizes_and_edges(uint8_t* b) {
    scene_kit::memory_sink s{b};
    s.palette(false, 0x9991);
    s.tile_bytes(0x0000, 0x10000, 0x9992, 5);
    for (uint32_t block = 20; block < 32; ++block) s.map(block, 1024, 0x9993 + block);
    reg(b, r_bg0cnt, static_cast<uint16_t>(3 | 0 << 2 | 20 << 8 | 0 << 14));
    reg(b, r_bg0cnt + 2, static_cast<uint16_t>(2 | 3 << 2 | 1 << 7 | 22 << 8 | 1 << 14));
    reg(b, r_bg0cnt + 4, static_cast<uint16_t>(1 | 3 << 2 | 24 << 8 | 2 << 14));
    reg(b, r_bg0cnt + 6, static_cast<uint16_t>(0 | 2 << 2 | 1 << 7 | 30 << 8 | 3 << 14));
    static constexpr uint16_t hofs[4] = {511, 300, 129, 7}, vofs[4] = {255, 480, 301, 509};
    for (uint32_t n = 0; n < 4; ++n) {
        reg(b, r_bg0hofs + 4 * n, hofs[n]);
        reg(b, r_bg0vofs + 4 * n, vofs[n]);
    }
    reg(b, r_bldcnt, 0x01 | 1 << 6 | 0x0E << 8);
    reg(b, r_bldalpha, 20 | 3 << 8);
    reg(b, r_dispcnt, 0 | 0x0F00);
}

// Sprites of the OBJ window and WIN0 with brightness down inside, the
// others' pixels outside; WIN1 with edges of 0 and past 240.
void objwin_brightness(uint8_t* b) {
    mapping_2d(b);
    for (uint32_t n = 0; n < 128; n += 3) b[oam + 8 * n + 1] = static_cast<uint8_t>((b[oam + 8 * n + 1] & 0xF3) | 0x08);
    window(b, 0, 60, 180, 40, 120);
    window(b, 1, 0, 255, 0, 255);
    reg(b, r_winin, 0x21 | 0x12 << 8);
    reg(b, r_winout, 0x03 | 0x31 << 8);
    reg(b, r_bldcnt, 0x3F | 3 << 6);
    reg(b, r_bldy, 10);
    reg(b, r_dispcnt, 0 | 0x0300 | 0x1000 | 0xA000);
}

// 64 x 64 double-size sprites across the edges: Y wrapping past 255, X
// negative, 128-line boxes across line 128 and past the bottom.
void double_size_edges(uint8_t* b) {
    scene_kit::memory_sink s{b};
    s.palette(false, 0xAAA1);
    sprite_art(s, 0xAAA2);
    parameter_groups(b, 0xAAA3);
    static constexpr uint16_t ys[8] = {200, 150, 100, 0, 255, 129, 60, 30};
    static constexpr uint16_t xs[8] = {400, 200, 500, 100, 20, 150, 230, 300};
    for (uint32_t n = 0; n < 8; ++n) {
        oam_entry(b, n, static_cast<uint16_t>(ys[n] | 3u << 8 | (n % 2) << 13 | (n == 6 ? 2u << 14 : 0u)),
                  static_cast<uint16_t>(xs[n] | (n % 32) << 9 | 3u << 14), static_cast<uint16_t>(n * 64 | n % 4 << 10));
    }
    b[PIXTREL_BG_PALETTE] = 0x12;
    reg(b, r_dispcnt, 0 | 1 << 6 | 0x1000);
}

// Forced blank over a loaded scene; modes 6 and 7 over it.
void forced_blank(uint8_t* b) {
    windows_affine_semi(b);
    reg(b, r_dispcnt, static_cast<uint16_t>(scene_kit::get16(b, io) | 0x80));
}
void mode6(uint8_t* b) {
    windows_affine_semi(b);
    reg(b, r_dispcnt, static_cast<uint16_t>((scene_kit::get16(b, io) & ~7u) | 6));
}
void mode7_brightness(uint8_t* b) {
    windows_affine_semi(b);
    reg(b, r_bldcnt, 0x20 | 2 << 6);
    reg(b, r_bldy, 7);
    reg(b, r_dispcnt, static_cast<uint16_t>((scene_kit::get16(b, io) & ~7u) | 7));
}

// The scene kit's recipes on a block as gpu_reset leaves it.
template <void (*recipe)(uint8_t*)>
void classic(uint8_t* b) {
    for (uint32_t n = 0; n < 128; ++n) b[oam + 8 * n] = 160;
    recipe(b);
}

// Random blocks of fixed seeds, as the feature list's last entries.
template <uint32_t seed>
void random_scene(uint8_t* b) {
    random_block(b, seed);
}

} // namespace

const scene hardware_scenes[] = {
    {"windows_affine_semi", windows_affine_semi},
    {"mode2_two_affine", mode2_two_affine},
    {"affine_sprites_128", affine_sprites_128},
};
const uint32_t hardware_scene_count = sizeof hardware_scenes / sizeof hardware_scenes[0];

const scene feature_scenes[] = {
    {"windows_affine_semi", windows_affine_semi},
    {"mode2_two_affine", mode2_two_affine},
    {"affine_sprites_128", affine_sprites_128},
    {"mosaic_every_layer", mosaic_every_layer},
    {"bitmap_mode3_sprites", bitmap_mode3_sprites},
    {"bitmap_mode4_mosaic", bitmap_mode4_mosaic},
    {"bitmap_mode5_affine", bitmap_mode5_affine},
    {"mapping_2d", mapping_2d},
    {"text_sizes_and_edges", text_sizes_and_edges},
    {"objwin_brightness", objwin_brightness},
    {"double_size_edges", double_size_edges},
    {"forced_blank", forced_blank},
    {"mode6", mode6},
    {"mode7_brightness", mode7_brightness},
    {"random_1", random_scene<1>},
    {"random_2", random_scene<2>},
    {"random_3", random_scene<3>},
    {"random_4", random_scene<4>},
};
const uint32_t feature_scene_count = sizeof feature_scenes / sizeof feature_scenes[0];

const scene classic_scenes[] = {
    {"loaded_tiled", classic<scene_kit::build_in_memory<scene_kit::loaded_tiled<scene_kit::memory_sink>>>},
    {"brightness_fade", classic<scene_kit::build_in_memory<scene_kit::brightness_fade<scene_kit::memory_sink>>>},
    {"tiled_16", classic<scene_kit::build_in_memory<scene_kit::tiled_16<scene_kit::memory_sink>>>},
    {"mode3", classic<scene_kit::build_in_memory<scene_kit::mode3<scene_kit::memory_sink>>>},
    {"mode4_affine", classic<scene_kit::build_in_memory<scene_kit::mode4_affine<scene_kit::memory_sink>>>},
    {"mode4_mosaic", classic<scene_kit::build_in_memory<scene_kit::mode4_mosaic<scene_kit::memory_sink>>>},
    {"mode5_affine", classic<scene_kit::build_in_memory<scene_kit::mode5_affine<scene_kit::memory_sink>>>},
};
const uint32_t classic_scene_count = sizeof classic_scenes / sizeof classic_scenes[0];

void build_scene(const scene& s, uint8_t* block) {
    std::memset(block, 0, block_size);
    s.build(block);
}

void random_block(uint8_t* block, uint32_t seed) {
    scene_rng rng{seed * 2654435761u | 1u};
    for (uint32_t i = 0; i < block_size; i += 4) put32(block, i, rng.next());
    // The registers: a mode of 0-5 mostly, forced blank rarely; the affine
    // steps and reference points near the screen's scale mostly; windows'
    // edges on the screen mostly.
    const uint32_t blank = rng.below(16) == 0 ? 0x80u : 0u;
    const uint32_t mode = rng.below(8) == 0 ? 6 + rng.below(2) : rng.below(6);
    reg(block, r_dispcnt, static_cast<uint16_t>((rng.next() & ~0x87u) | blank | mode));
    for (int32_t n = 2; n < 4; ++n) {
        if (rng.below(4) == 0) continue;
        auto step = [&] { return static_cast<int16_t>(static_cast<int32_t>(rng.below(768)) - 384); };
        const int16_t pa = step(), pb = step(), pc = step(), pd = step();
        affine(block, n, pa, pb, pc, pd, static_cast<int32_t>(rng.below(512 << 8)) - (256 << 8),
               static_cast<int32_t>(rng.below(512 << 8)) - (256 << 8));
    }
    if (rng.below(2) == 0) {
        window(block, 0, rng.below(241), rng.below(241), rng.below(161), rng.below(161));
        window(block, 1, rng.below(241), rng.below(241), rng.below(161), rng.below(161));
    }
    // Half the sprites on the screen's lines.
    for (uint32_t n = 0; n < 128; n += 2) block[oam + 8 * n] = static_cast<uint8_t>(rng.below(200) - 20);
}

} // namespace complete_scenes
