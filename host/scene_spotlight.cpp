// Window spotlight: a landscape of mountains, pines and a lake on a map 512
// pixels wide (two screen blocks side by side), built from a handful of
// 16-colour tiles: each falling slope and the right half of each pine is a
// rising slope or a left half flipped horizontally, and the lake mirrors the
// mountains with the same tiles flipped vertically in a darker palette bank.
// The map scrolls through its whole width, a 256-colour cloud layer drifts
// the other way over it, and WIN0, a rectangle gliding over the picture, is
// the spotlight: inside it every layer shows as it is; outside it the
// clouds are hidden and the rest is darkened (WINOUT's effect bit with
// BLDCNT's brightness decrease).
#include "complete_art.h"
#include "scenes.h"

namespace demo {

namespace {

constexpr uint32_t land_tiles = 0x0000;  // character base block 0
constexpr uint32_t cloud_tiles = 0x4000; // character base block 1
constexpr int land_map_block = 28;       // 28 and 29: 512 x 256
constexpr int cloud_map_block = 30;
constexpr int land_bank = 1, lake_bank = 2, cloud_bank = 4;

// Land tiles and their colours (1-10 of the land and lake banks).
enum { t_empty, t_rock, t_slope, t_snow_slope, t_snow, t_grass, t_pine_top, t_pine_foot };
enum { c_rock_dark = 1, c_rock, c_rock_edge, c_snow, c_snow_shade, c_grass, c_grass_light, c_trunk, c_pine, c_pine_light };

constexpr int ground_row = 13; // the grass; the mountains stand on it, the lake lies below
constexpr int snow_line = 8;   // rows above it are snow

constexpr int spot_w = 80, spot_h = 56;

void tile_pixels(int kind, uint8_t* p) {
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const uint32_t h = hash32(static_cast<uint32_t>(kind * 64 + y * 8 + x));
            uint8_t v = 0;
            switch (kind) {
            case t_rock: v = h % 3 == 0 ? c_rock_dark : c_rock; break;
            case t_snow: v = h % 4 == 0 ? c_snow_shade : c_snow; break;
            case t_slope:
            case t_snow_slope: {
                // Rising from the lower left corner to the upper right one.
                const int d = x + y - 7;
                const bool snow = kind == t_snow_slope;
                v = d < 0 ? 0 : d < 2 ? (snow ? c_snow : c_rock_edge) : snow ? (h % 4 == 0 ? c_snow_shade : c_snow)
                                                                              : (h % 3 == 0 ? c_rock_dark : c_rock);
                break;
            }
            case t_grass: v = y < 2 ? c_grass_light : (h % 5 == 0 ? c_grass_light : c_grass); break;
            case t_pine_top:
                // The left half of a pine's crown: the centre line is x = 8.
                v = x >= 7 - y / 2 ? (x >= 6 ? c_pine_light : c_pine) : 0;
                break;
            case t_pine_foot:
                v = y < 5 ? (x >= 4 - y / 2 ? c_pine : 0) : (x >= 6 ? c_trunk : 0);
                break;
            default: break;
            }
            p[8 * y + x] = v;
        }
}

// Mountain heights (in tiles above the ground) and whether the top tile of a
// column rises to the right or falls.
struct column {
    int height = 0;
    bool falling = false;
};

void build_land(const memory_block& mem) {
    uint8_t p[64];
    for (int kind = t_empty; kind <= t_pine_foot; ++kind) {
        tile_pixels(kind, p);
        write_tile(mem, PIXTREL_VRAM + land_tiles, kind, p, false);
    }
    // Mountains across the 64 columns: a peak between column `at` and the
    // next, `height` tiles high, slopes of one tile a column.
    column cols[64];
    const int peaks[][2] = {{6, 4}, {17, 7}, {33, 5}, {47, 6}, {58, 3}};
    for (const auto& pk : peaks)
        for (int k = 0; k < pk[1]; ++k) {
            column& rise = cols[(pk[0] - k) & 63];
            column& fall = cols[(pk[0] + 1 + k) & 63];
            if (pk[1] - k > rise.height) rise = {pk[1] - k, false};
            if (pk[1] - k > fall.height) fall = {pk[1] - k, true};
        }
    const uint32_t map = 0x800u * land_map_block;
    const auto put = [&](int c, int r, int tile, bool hflip, bool vflip, int bank) {
        put_text_entry(mem, map, text_512x256, c, r, map_entry(tile, hflip, vflip, bank));
    };
    for (int c = 0; c < 64; ++c) {
        const column& col = cols[c];
        for (int r = 0; r < 32; ++r) put(c, r, t_empty, false, false, land_bank);
        for (int r = ground_row - col.height; r < ground_row; ++r) {
            const bool top = r == ground_row - col.height, snow = r < snow_line;
            const int tile = top ? (snow ? t_snow_slope : t_slope) : (snow ? t_snow : t_rock);
            put(c, r, tile, top && col.falling, false, land_bank);
        }
        put(c, ground_row, t_grass, false, false, land_bank);
    }
    // Pines on the meadows between the mountains, two columns wide, the
    // right half mirrored, a column apart.
    for (int c = 0; c < 63; ++c) {
        if (cols[c].height != 0 || cols[c + 1].height != 0) continue;
        put(c, ground_row - 2, t_pine_top, false, false, land_bank);
        put(c + 1, ground_row - 2, t_pine_top, true, false, land_bank);
        put(c, ground_row - 1, t_pine_foot, false, false, land_bank);
        put(c + 1, ground_row - 1, t_pine_foot, true, false, land_bank);
        c += 2;
    }
    // The lake: rows below the grass mirror the rows above it, each tile
    // flipped vertically (the horizontal flip kept), in the lake's bank.
    for (int k = 0; k < 6; ++k)
        for (int c = 0; c < 64; ++c) {
            const int r = ground_row - 1 - k;
            const column& col = cols[c];
            const bool rock = r >= ground_row - col.height;
            const bool top = r == ground_row - col.height;
            int tile = t_empty;
            bool hflip = false;
            if (rock) {
                tile = top ? (r < snow_line ? t_snow_slope : t_slope) : (r < snow_line ? t_snow : t_rock);
                hflip = top && col.falling;
            } else {
                const uint16_t above = mem.get16(PIXTREL_VRAM + map + 0x800u * static_cast<uint32_t>(c / 32) +
                                                 2u * static_cast<uint32_t>(r * 32 + c % 32));
                tile = above & 0x3FF;
                hflip = (above & (1u << 10)) != 0;
            }
            put(c, ground_row + 1 + k, tile, hflip, true, lake_bank);
        }
}

canvas clouds() {
    canvas c(256, 256);
    const int puffs[][3] = {{30, 20, 9}, {44, 16, 12}, {58, 22, 8}, {120, 40, 10}, {134, 34, 13}, {150, 42, 9},
                            {200, 14, 8}, {214, 10, 11}, {228, 16, 7}, {80, 70, 7}, {92, 66, 9}};
    for (const auto& p : puffs) {
        c.disc(p[0], p[1] + 2, p[2], 16 * cloud_bank + 2);
        c.disc(p[0] - 1, p[1], p[2] - 1, 16 * cloud_bank + 1);
    }
    c.text(12, 96, "WIN0", 2, 16 * cloud_bank + 3, 16 * cloud_bank + 2);
    return c;
}

void build_palette(const memory_block& mem) {
    // The sky is the backdrop; colour 0 of the land's banks, which a plug-in
    // that draws 16-colour layers whole shows, is the sky too.
    const uint16_t sky = rgb(14, 22, 31);
    mem.bg_colour(0, sky);
    mem.bg_colour(16 * land_bank, sky);
    mem.bg_colour(16 * lake_bank, sky);
    const uint16_t land[11] = {0,
                               rgb(8, 7, 9),   rgb(13, 11, 13), rgb(20, 18, 20), rgb(31, 31, 31), rgb(22, 25, 30),
                               rgb(6, 18, 5),  rgb(12, 25, 8),  rgb(11, 7, 3),   rgb(2, 10, 5),   rgb(5, 16, 8)};
    for (int i = 1; i < 11; ++i) {
        mem.bg_colour(16 * land_bank + i, land[i]);
        mem.bg_colour(16 * lake_bank + i, mix(land[i], rgb(2, 6, 16), 150));
    }
    mem.bg_colour(16 * cloud_bank + 1, rgb(31, 31, 31));
    mem.bg_colour(16 * cloud_bank + 2, rgb(22, 24, 28));
    mem.bg_colour(16 * cloud_bank + 3, rgb(31, 28, 8));
}

void start(const memory_block& mem) {
    build_palette(mem);
    build_land(mem);
    tile_set cloud_set = make_tile_set(cloud_tiles, 0, 256, true);
    load_background(mem, cloud_set, 0x800u * cloud_map_block, clouds());
    mem.io16(bgcnt(0), bg_control(0, 1, cloud_map_block, true));
    mem.io16(bgcnt(1), static_cast<uint16_t>(bg_control(1, 0, land_map_block, false) | bg_size(text_512x256)));
    // Inside WIN0 both layers, no effect; outside the land alone, darkened.
    mem.io16(winin, window_pair(window_layers(layer_bit(0) | layer_bit(1), false), 0));
    mem.io16(winout, window_pair(window_layers(layer_bit(1), true), 0));
    mem.io16(bldcnt, effect_darken | blend_first(layer_bit(0) | layer_bit(1) | backdrop_layer));
    mem.io16(bldy, 10);
    mem.io16(dispcnt, mode(0) | bg_on(0) | bg_on(1) | win0_on);
}

void vblank(const memory_block& mem, int t) {
    // The land scrolls through its 512 pixels, the clouds the other way.
    mem.io16(bghofs(1), static_cast<uint16_t>(t & 0x1FF));
    mem.io16(bghofs(0), static_cast<uint16_t>((-t / 2) & 0x1FF));
    mem.io16(bgvofs(0), static_cast<uint16_t>((sin256(t * 2) * 6 / 256) & 0x1FF));
    // The spotlight glides on a Lissajous figure, always whole on the screen.
    const int x = (240 - spot_w) / 2 + sin256(t * 3) * (240 - spot_w) / 2 / 256;
    const int y = (160 - spot_h) / 2 + sin256(t * 2 + 64) * (160 - spot_h) / 2 / 256;
    mem.io16(win0h, window_span(x, x + spot_w));
    mem.io16(win0v, window_span(y, y + spot_h));
}

} // namespace

const scene spotlight_scene = {"Window spotlight", start, vblank, nullptr, nullptr, true};

} // namespace demo
