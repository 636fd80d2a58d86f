// The sprite line buffer of a line, filled as the hardware fills it during
// the line before: the sprites in OAM order, each one's pixels on the line
// merged into the buffer by the rules of complete_line.h.
//
// Each sprite's part of the line is first made into a row of its own
// (`sprite_pixels`: each screen column's palette index and whether it is
// inside the sprite), then merged.  A plain sprite's texel row is read a tile
// at a time and looked up per column, flips and mosaic by index; an affine
// sprite's texels are found pixel by pixel from its transform.
#include <cstdint>
#include <cstring>

#include "render_complete/complete_rows.h"
#include "render_complete/object_merge.h"

namespace {

constexpr int32_t widths[16] = {8, 16, 32, 64, 16, 32, 32, 64, 8, 8, 16, 32, 0, 0, 0, 0};
constexpr int32_t heights[16] = {8, 16, 32, 64, 8, 8, 16, 32, 16, 32, 32, 64, 0, 0, 0, 0};
constexpr uint32_t tile_mask = complete_regs::obj_tiles_size - 1;

// What a line's sprites are read with.
struct fill_state {
    const uint8_t* block;
    const uint8_t* tiles;
    int32_t line;
    bool bitmap_mode;
    bool one_dimensional;
    int32_t mosaic_w, mosaic_h;
};

// One sprite, decoded.
struct sprite {
    int32_t x, y, w, h, box_w, box_h;
    uint32_t tile, bank;
    uint32_t attr0, attr1;
    int32_t priority;
    bool colours256, affine, mosaic;
    uint32_t stride; // tile units from one tile row of the sprite to the next
};

// The texel (tx, ty) of the sprite, 0 <= tx < w, 0 <= ty < h: its palette
// index, 0 when transparent.
inline uint32_t texel(const fill_state& f, const sprite& s, int32_t tx, int32_t ty) {
    const uint32_t row_units = s.tile + static_cast<uint32_t>(ty >> 3) * s.stride;
    if (s.colours256) {
        const uint32_t a = ((row_units + static_cast<uint32_t>(tx >> 3) * 2) * 32 + static_cast<uint32_t>(ty & 7) * 8 +
                            static_cast<uint32_t>(tx & 7)) & tile_mask;
        return f.tiles[a];
    }
    const uint32_t a = ((row_units + static_cast<uint32_t>(tx >> 3)) * 32 + static_cast<uint32_t>(ty & 7) * 4 +
                        static_cast<uint32_t>((tx & 7) >> 1)) & tile_mask;
    const uint32_t c = (f.tiles[a] >> ((tx & 1) * 4)) & 15u;
    return c == 0 ? 0 : s.bank + c;
}

// Texel row ty of a plain sprite, all w texels, a tile at a time.
void texel_row(const fill_state& f, const sprite& s, int32_t ty, uint8_t* out) {
    const uint32_t row_units = s.tile + static_cast<uint32_t>(ty >> 3) * s.stride;
    const int32_t tiles = s.w >> 3;
    if (s.colours256) {
        for (int32_t t = 0; t < tiles; ++t) {
            const uint32_t a = ((row_units + static_cast<uint32_t>(t) * 2) * 32 + static_cast<uint32_t>(ty & 7) * 8) & tile_mask;
            std::memcpy(out + 8 * t, f.tiles + a, 8); // a row never crosses the end: 8-aligned
        }
        return;
    }
    for (int32_t t = 0; t < tiles; ++t) {
        const uint32_t a = ((row_units + static_cast<uint32_t>(t)) * 32 + static_cast<uint32_t>(ty & 7) * 4) & tile_mask;
        for (int32_t i = 0; i < 4; ++i) {
            const uint32_t b = f.tiles[a + static_cast<uint32_t>(i)];
            const uint32_t lo = b & 15u, hi = b >> 4;
            out[8 * t + 2 * i] = static_cast<uint8_t>(lo == 0 ? 0 : s.bank + lo);
            out[8 * t + 2 * i + 1] = static_cast<uint8_t>(hi == 0 ? 0 : s.bank + hi);
        }
    }
}

// The screen column a pixel takes its colour from: its mosaic block's first.
inline int32_t sample_column(const fill_state& f, const sprite& s, int32_t x) {
    return s.mosaic ? x - x % f.mosaic_w : x;
}

void plain_pixels(const fill_state& f, const sprite& s, int32_t row, int32_t x0, int32_t x1, sprite_pixels& p) {
    const int32_t ty = (s.attr1 & (1u << 13)) ? s.h - 1 - row : row;
    uint8_t texels[64];
    texel_row(f, s, ty, texels);
    const bool hflip = (s.attr1 & (1u << 12)) != 0;
    for (int32_t x = x0; x < x1; ++x) {
        const int32_t sx = sample_column(f, s, x) - s.x;
        if (sx < 0) {
            p.state[x] = pixel_outside;
            continue;
        }
        const uint8_t c = texels[hflip ? s.w - 1 - sx : sx];
        p.index[x] = c;
        p.state[x] = c == 0 ? pixel_transparent : pixel_opaque;
    }
}

void affine_pixels(const fill_state& f, const sprite& s, int32_t row, int32_t x0, int32_t x1, sprite_pixels& p) {
    const uint32_t group = complete_regs::oam + ((s.attr1 >> 9) & 31u) * 32;
    const int32_t pa = static_cast<int16_t>(block_read16(f.block, group + 6));
    const int32_t pb = static_cast<int16_t>(block_read16(f.block, group + 14));
    const int32_t pc = static_cast<int16_t>(block_read16(f.block, group + 22));
    const int32_t pd = static_cast<int16_t>(block_read16(f.block, group + 30));
    const int32_t iy = row - s.box_h / 2;
    const int32_t centre = s.x + s.box_w / 2;
    for (int32_t x = x0; x < x1; ++x) {
        const int32_t sx = sample_column(f, s, x);
        if (sx < s.x) {
            p.state[x] = pixel_outside;
            continue;
        }
        const int32_t ix = sx - centre;
        const int32_t tx = ((pa * ix + pb * iy) >> 8) + s.w / 2;
        const int32_t ty = ((pc * ix + pd * iy) >> 8) + s.h / 2;
        if (static_cast<uint32_t>(tx) >= static_cast<uint32_t>(s.w) || static_cast<uint32_t>(ty) >= static_cast<uint32_t>(s.h)) {
            p.state[x] = pixel_outside;
            continue;
        }
        const uint32_t c = texel(f, s, tx, ty);
        p.index[x] = static_cast<uint8_t>(c);
        p.state[x] = c == 0 ? pixel_transparent : pixel_opaque;
    }
}

// Decodes OAM entry n; false when it shows nothing on the line.  `row` is
// the sprite's line (within its box) the pixels come from.
bool decode(const fill_state& f, uint32_t n, sprite& s, int32_t& row) {
    const uint8_t* e = f.block + complete_regs::oam + 8 * n;
    s.attr0 = block_read16(e, 0);
    s.attr1 = block_read16(e, 2);
    const uint32_t attr2 = block_read16(e, 4);
    s.affine = (s.attr0 & (1u << 8)) != 0;
    const bool double_size = s.affine && (s.attr0 & (1u << 9));
    if (!s.affine && (s.attr0 & (1u << 9))) return false;    // disabled
    if (((s.attr0 >> 10) & 3u) == 3) return false;             // OBJ mode 3
    const uint32_t kind = (s.attr0 >> 14) * 4 + (s.attr1 >> 14);
    s.w = widths[kind];
    if (s.w == 0) return false;                                // shape 3
    s.h = heights[kind];
    s.box_w = double_size ? 2 * s.w : s.w;
    s.box_h = double_size ? 2 * s.h : s.h;
    s.y = static_cast<int32_t>(s.attr0 & 0xFF);
    row = (f.line - s.y) & 255;
    if (row >= s.box_h) return false;
    s.tile = attr2 & 0x3FFu;
    if (f.bitmap_mode && s.tile < 512) return false;
    s.mosaic = (s.attr0 & (1u << 12)) != 0;
    if (s.mosaic) {
        row = (f.line - f.line % f.mosaic_h - s.y) & 255;
        if (row >= s.box_h) return false;                      // the block's line lies outside
    }
    const int32_t x = static_cast<int32_t>(s.attr1 & 0x1FF);
    s.x = x >= 256 ? x - 512 : x;
    s.colours256 = (s.attr0 & (1u << 13)) != 0;
    s.bank = s.colours256 ? 0u : (attr2 >> 12) * 16u;
    s.priority = static_cast<int32_t>((attr2 >> 10) & 3u);
    if (f.one_dimensional) {
        s.stride = static_cast<uint32_t>(s.w >> 3) * (s.colours256 ? 2u : 1u);
    } else {
        s.stride = 32;
        if (s.colours256) s.tile &= ~1u;
    }
    return true;
}

} // namespace

void complete_fill_objects(const uint8_t* block, int32_t line, complete_obj_line* objects) {
    std::memset(objects->index, 0, sizeof objects->index);
    std::memset(objects->attr, 3, sizeof objects->attr);
    const uint16_t dispcnt = io_reg(block, 0);
    const int32_t mode = dispcnt & 7;
    if (mode >= 6) return; // modes 6 and 7 show no sprite
    const uint16_t mosaic = io_reg(block, complete_regs::mosaic);
    const fill_state f{block,        block + complete_regs::obj_tiles, line, mode >= 3 && mode <= 5, (dispcnt & (1u << 6)) != 0,
                       (mosaic >> 8 & 15) + 1, (mosaic >> 12 & 15) + 1};
    alignas(16) static sprite_pixels pixels;
    for (uint32_t n = 0; n < 128; ++n) {
        sprite s;
        int32_t row;
        if (!decode(f, n, s, row)) continue;
        const int32_t x0 = s.x < 0 ? 0 : s.x;
        const int32_t x1 = s.x + s.box_w > complete_width ? complete_width : s.x + s.box_w;
        if (x0 >= x1) continue;
        if (s.affine) {
            affine_pixels(f, s, row, x0, x1, pixels);
        } else {
            plain_pixels(f, s, row, x0, x1, pixels);
        }
        const uint32_t obj_mode = (s.attr0 >> 10) & 3u;
        if (obj_mode == 2) {
            merge_window_pixels(pixels, x0, x1, objects);
        } else {
            merge_sprite_pixels(pixels, x0, x1, static_cast<uint8_t>(s.priority | (obj_mode == 1 ? obj_semi : 0)),
                                objects);
        }
    }
}
