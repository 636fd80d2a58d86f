// The sprite line buffer of a line, filled as the hardware fills it during
// the line before: the sprites in OAM order, each one's pixels on the line
// merged into the buffer by the rules of complete_line.h.
//
// Each sprite's part of the line is first made into a row of its own
// (sprite_pixels: each column's colour number), then merged (SSE2 when the
// processor has it) over the columns it covers.  A plain sprite's texel row
// is read a tile at a time (mirrored when flipped) and merged from there.
// An affine sprite shows its texture on one run of columns (the texel
// position moves along a straight line, so it enters the texture and leaves
// it once): the run is worked out from the transform, and its texels found
// 8 columns at a time (SSE2 when the processor has it), passing over blocks
// of columns where the buffer already holds a colour in front of the sprite
// (nothing the sprite has there would change them).  A sprite with mosaic
// takes its line from its vertical block's first and marks the columns it
// sets with obj_mosaic (its horizontal blocks are made where the buffer is
// read out, complete_line.cpp); an affine one covers its whole box, with
// transparent pixels outside its texture.  An OBJ-window sprite with mosaic
// takes each column from its block's first, and a row of whether each column
// lies inside the sprite goes with the colours.
#include <cstdint>
#include <cstring>

#include "plugin/state.h"
#include "render_complete/complete_rows.h"
#include "render_complete/object_lists.h"
#include "render_complete/object_merge.h"

namespace {

constexpr uint32_t tile_mask = obj_tiles_size - 1;

// The cycles a line has for its sprites (fewer with the H-blank left free).
constexpr int32_t line_cycles = 1210;
constexpr int32_t line_cycles_hblank_free = 954;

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
    int32_t x, w, h, box_w, box_h;
    uint32_t tile, attributes; // attributes 0 and 1 as one word
    bool colours256, affine, mosaic;
    uint32_t stride; // tile units from one tile row of the sprite to the next
    uint32_t row_shift; // log2(stride * 32): bytes from one tile row to the next
};

// The colour number of texel (tx, ty), 0 <= tx < w, 0 <= ty < h.
inline uint8_t texel(const fill_state& f, const sprite& s, int32_t tx, int32_t ty) {
    const uint32_t row_units = s.tile + static_cast<uint32_t>(ty >> 3) * s.stride;
    if (s.colours256) {
        return f.tiles[((row_units + static_cast<uint32_t>(tx >> 3) * 2) * 32 + static_cast<uint32_t>(ty & 7) * 8 +
                        static_cast<uint32_t>(tx & 7)) & tile_mask];
    }
    const uint32_t a = ((row_units + static_cast<uint32_t>(tx >> 3)) * 32 + static_cast<uint32_t>(ty & 7) * 4 +
                        static_cast<uint32_t>((tx & 7) >> 1)) & tile_mask;
    return static_cast<uint8_t>((f.tiles[a] >> ((tx & 1) * 4)) & 15u);
}

// Texel row ty of a plain sprite, all w texels, a tile at a time (8 texels
// as the 8 bytes of a little-endian word), mirrored when `hflip`.  A tile
// row (8 or 4 bytes, as aligned) never runs past the end of the tiles.
void texel_row(const fill_state& f, const sprite& s, int32_t ty, bool hflip, uint8_t* out) {
    const uint32_t row_units = s.tile + static_cast<uint32_t>(ty >> 3) * s.stride;
    const int32_t tiles = s.w >> 3;
    for (int32_t t = 0; t < tiles; ++t) {
        uint64_t texels;
        if (s.colours256) {
            const uint32_t a = ((row_units + static_cast<uint32_t>(t) * 2) * 32 + static_cast<uint32_t>(ty & 7) * 8) & tile_mask;
            std::memcpy(&texels, f.tiles + a, 8);
        } else {
            const uint32_t a = ((row_units + static_cast<uint32_t>(t)) * 32 + static_cast<uint32_t>(ty & 7) * 4) & tile_mask;
            uint32_t pairs;
            std::memcpy(&pairs, f.tiles + a, 4);
            // Byte i to bytes 2i (its low half) and 2i + 1 (its high half).
            uint64_t spread = pairs;
            spread = (spread | spread << 16) & 0x0000FFFF0000FFFFull;
            spread = (spread | spread << 8) & 0x00FF00FF00FF00FFull;
            texels = (spread & 0x000F000F000F000Full) | ((spread >> 4) & 0x000F000F000F000Full) << 8;
        }
        if (hflip) {
            texels = __builtin_bswap64(texels);
            std::memcpy(out + 8 * (tiles - 1 - t), &texels, 8);
        } else {
            std::memcpy(out + 8 * t, &texels, 8);
        }
    }
}

// `window`: an OBJ-window sprite, which takes its horizontal mosaic here
// (the other sprites' is the read-out's matter).
void plain_pixels(const fill_state& f, const sprite& s, int32_t row, bool window, sprite_pixels& p, sprite_merge& m) {
    // texels[i]: the sprite's column i counted from its left edge on the
    // screen (mirrored already when flipped).
    uint8_t* texels = p.texels + texels_pad;
    texel_row(f, s, (s.attributes & attr_vflip) ? s.h - 1 - row : row, (s.attributes & attr_hflip) != 0, texels);
    if (s.mosaic && window) {
        for (int32_t x = m.x0; x < m.x1; ++x) {
            const int32_t sx = x - x % f.mosaic_w - s.x;
            p.inside[x] = sx >= 0;
            if (sx >= 0) p.colour[x] = texels[sx];
        }
        m.colours = p.colour;
        m.first_column = 0;
        m.inside = p.inside;
        return;
    }
    // Merged from where they are.
    m.colours = p.texels;
    m.first_column = s.x - texels_pad;
    m.inside = nullptr;
}

// floor(a / b), b > 0.
inline int32_t floor_div(int32_t a, int32_t b) { return a >= 0 ? a / b : -((b - 1 - a) / b); }

// The steps k in [0, n) where 0 <= start + k * step < limit, as [first, end)
// (first >= end: none), narrowing the [first, end) given, which lies within
// [0, n].  A bound is divided for only where the run can reach it: the sums
// start below 0 (above limit - 1), or step k = n - 1 lies past the other end.
inline void steps_within(int32_t start, int32_t step, int32_t limit, int32_t n, int32_t& first, int32_t& end) {
    int32_t lo = 0, hi = n;
    const int32_t last = start + (n - 1) * step;
    if (step > 0) {
        if (start < 0) lo = -floor_div(start, step);
        if (last >= limit) hi = floor_div(limit - 1 - start, step) + 1;
    } else if (step < 0) {
        if (start >= limit) lo = -floor_div(limit - 1 - start, -step);
        if (last < 0) hi = floor_div(start, -step) + 1;
    } else {
        const bool within = start >= 0 && start < limit;
        lo = within ? 0 : n;
        hi = within ? n : 0;
    }
    first = lo > first ? lo : first;
    end = hi < end ? hi : end;
}

// An affine sprite's colours on the line; false when none of its columns
// shows its texture.  The merge's span becomes the run of columns inside the
// texture (with mosaic it stays the box's columns, and the row of inside
// flags tells which take a pixel).  `in_front`: for a normal or
// semi-transparent sprite of `priority`, the buffer's attributes, by which
// the columns the buffer keeps are passed over; null for an OBJ-window
// sprite.
template <bool colours256>
bool affine_texels(const fill_state& f, const sprite& s, int32_t row, const uint8_t* in_front, uint32_t priority,
                   bool sse2, sprite_pixels& p, sprite_merge& m) {
    const int32_t x0 = m.x0, x1 = m.x1;
    const uint8_t* group = f.block + oam_offset + ((s.attributes >> attr_group_shift) & 31u) * obj_group_size;
    const int32_t pa = static_cast<int16_t>(read16(group + obj_group_pa));
    const int32_t pb = static_cast<int16_t>(read16(group + obj_group_pb));
    const int32_t pc = static_cast<int16_t>(read16(group + obj_group_pc));
    const int32_t pd = static_cast<int16_t>(read16(group + obj_group_pd));
    const int32_t dy = row - s.box_h / 2;
    const int32_t centre = s.x + s.box_w / 2;
    const uint32_t w = static_cast<uint32_t>(s.w), h = static_cast<uint32_t>(s.h);
    if (s.mosaic && in_front != nullptr) {
        // Every column of the box takes a pixel: outside the texture a
        // transparent one, which carries the mosaic flag.
        for (int32_t x = x0; x < x1; ++x) {
            const int32_t dx = x - centre;
            const int32_t tx = ((pa * dx + pb * dy) >> 8) + s.w / 2;
            const int32_t ty = ((pc * dx + pd * dy) >> 8) + s.h / 2;
            const bool inside = static_cast<uint32_t>(tx) < w && static_cast<uint32_t>(ty) < h;
            p.colour[x] = inside ? texel(f, s, tx, ty) : 0;
        }
        m.colours = p.colour;
        m.first_column = 0;
        m.inside = nullptr;
        return true;
    }
    if (s.mosaic) {
        // An OBJ-window sprite: each column the texel at its block's first.
        for (int32_t x = x0; x < x1; ++x) {
            const int32_t sx = x - x % f.mosaic_w;
            const int32_t dx = sx - centre;
            const int32_t tx = ((pa * dx + pb * dy) >> 8) + s.w / 2;
            const int32_t ty = ((pc * dx + pd * dy) >> 8) + s.h / 2;
            // A mosaic block's first column left of the box: outside.
            const bool inside = sx >= s.x && static_cast<uint32_t>(tx) < w && static_cast<uint32_t>(ty) < h;
            p.inside[x] = inside;
            if (inside) p.colour[x] = texel(f, s, tx, ty);
        }
        m.colours = p.colour;
        m.first_column = 0;
        m.inside = p.inside;
        return true;
    }
    // The transform's sums at column x: u = PA * dx + PB * dy + w / 2 * 256
    // (v likewise), stepping by PA (PC) a column; inside the texture where
    // 0 <= u < w * 256 and 0 <= v < h * 256, one run of columns.
    const int32_t u0 = pa * (x0 - centre) + pb * dy + (s.w / 2) * 256;
    const int32_t v0 = pc * (x0 - centre) + pd * dy + (s.h / 2) * 256;
    int32_t first = 0, end = x1 - x0;
    steps_within(u0, pa, s.w * 256, x1 - x0, first, end);
    steps_within(v0, pc, s.h * 256, x1 - x0, first, end);
    if (first >= end) return false;
    m.x0 = x0 + first;
    m.x1 = x0 + end;
    m.colours = p.colour;
    m.first_column = 0;
    m.inside = nullptr;
    const affine_run run{f.tiles, s.tile * 32, s.row_shift, colours256, u0 + first * pa, v0 + first * pc,
                         pa,      pc,          m.x0,        m.x1,       in_front,        priority};
    (sse2 ? affine_run_sse2 : affine_run_scalar)(run, p.colour);
    return true;
}

bool affine_pixels(const fill_state& f, const sprite& s, int32_t row, const uint8_t* in_front, uint32_t priority,
                   bool sse2, sprite_pixels& p, sprite_merge& m) {
    return (s.colours256 ? affine_texels<true> : affine_texels<false>)(f, s, row, in_front, priority, sse2, p, m);
}

// Places OAM entry n's box (attributes a0, a1; it covers the line) on the
// screen's columns: false when it reaches none.
bool place(uint32_t a0, uint32_t a1, sprite& s, sprite_merge& merge) {
    const uint32_t kind = (a0 >> attr_shape_shift) * 4 + (a1 >> (attr_size_shift - 16));
    s.attributes = a0 | a1 << 16;
    s.affine = (a0 & attr_affine) != 0;
    s.w = obj_widths[kind];
    s.h = obj_heights[kind];
    const bool double_size = (a0 & (attr_affine | attr_double_size)) == (attr_affine | attr_double_size);
    s.box_w = double_size ? 2 * s.w : s.w;
    s.box_h = double_size ? 2 * s.h : s.h;
    const int32_t x = static_cast<int32_t>(a1 & attr_x_mask);
    s.x = x >= 256 ? x - 512 : x;
    merge.x0 = s.x < 0 ? 0 : s.x;
    merge.x1 = s.x + s.box_w > complete_width ? complete_width : s.x + s.box_w;
    return merge.x0 < merge.x1;
}

// Decodes the rest of a placed entry (e: its attributes); false when it
// shows nothing.  `row` becomes the sprite's line (within its box) the
// pixels come from, `merge` what the merge needs.
bool decode(const fill_state& f, const uint8_t* e, uint32_t a0, sprite& s, int32_t& row, sprite_merge& merge) {
    if (((a0 >> attr_obj_mode_shift) & 3u) == 3) return false; // OBJ mode 3
    const uint32_t attr2 = read16(e + 4);
    s.tile = attr2 & 0x3FFu;
    if (f.bitmap_mode && s.tile < 512) return false;
    s.mosaic = (a0 & attr_mosaic) != 0;
    if (s.mosaic) {
        row = (f.line - f.line % f.mosaic_h - static_cast<int32_t>(a0 & attr_y_mask)) & 255;
        if (row >= s.box_h) return false; // the block's first line lies outside
    }
    s.colours256 = (a0 & attr_256_colours) != 0;
    merge.bank = static_cast<uint8_t>(s.colours256 ? 0u : (attr2 >> 12) * 16u);
    merge.bits = static_cast<uint8_t>(((attr2 >> 10) & 3u) | (((a0 >> attr_obj_mode_shift) & 3u) == 1 ? obj_semi : 0u) |
                                      (s.mosaic ? obj_mosaic : 0u));
    if (f.one_dimensional) {
        s.stride = static_cast<uint32_t>(s.w >> 3) * (s.colours256 ? 2u : 1u);
    } else {
        s.stride = 32;
        if (s.colours256) s.tile &= ~1u;
    }
    s.row_shift = static_cast<uint32_t>(__builtin_ctz(s.stride)) + 5;
    return true;
}

// Entry n (its box covers the line) merged into the line buffer, within
// the line's sprite time: `cycles`, the time the entries before it took,
// is less than `budget` or it is not drawn, and it adds its own (its width,
// an affine one 10 + 2 x its box's width) where its box reaches a screen
// column, shown or not.  False once the time is spent: no later entry is
// drawn.
bool fill_entry(const fill_state& f, uint32_t n, bool sse2, sprite_pixels& pixels, complete_obj_line* objects,
                int32_t budget, int32_t& cycles) {
    const uint8_t* e = f.block + oam_offset + oam_entry_size * n;
    uint32_t attributes;
    std::memcpy(&attributes, e, 4); // little-endian: attribute 0, then 1
    const uint32_t a0 = attributes & 0xFFFF, a1 = attributes >> 16;
    sprite s;
    sprite_merge merge;
    if (!place(a0, a1, s, merge)) return true; // no screen column: no time
    if (cycles >= budget) return false;
    cycles += s.affine ? 10 + 2 * s.box_w : s.box_w;
    int32_t row = (f.line - static_cast<int32_t>(a0 & attr_y_mask)) & 255;
    if (!decode(f, e, a0, s, row, merge)) return true;
    const bool window = ((a0 >> attr_obj_mode_shift) & 3u) == 2;
    if (s.affine) {
        if (!affine_pixels(f, s, row, window ? nullptr : objects->attr, merge.bits & obj_priority_mask, sse2, pixels,
                           merge))
            return true;
    } else {
        plain_pixels(f, s, row, window, pixels, merge);
    }
    if (sse2) {
        (window ? merge_window_pixels_sse2 : merge_sprite_pixels_sse2)(merge, objects);
    } else {
        (window ? merge_window_pixels_scalar : merge_sprite_pixels_scalar)(merge, objects);
    }
    // `inside` stays 0 outside the span being merged.
    if (merge.inside != nullptr) std::memset(pixels.inside + merge.x0, 0, static_cast<size_t>(merge.x1 - merge.x0));
    return true;
}

} // namespace

void complete_fill_objects(const uint8_t* block, int32_t line, complete_obj_line* objects) {
    const bool sse2 = cpu_features.sse2 != 0;
    if (sse2) {
        clear_line_sse2(objects);
    } else {
        std::memset(objects->index, 0, sizeof objects->index);
        std::memset(objects->attr, 3, sizeof objects->attr);
    }
    const uint16_t dispcnt = io_reg(block, reg_dispcnt);
    const int32_t mode = dispcnt & 7;
    if (mode >= 6) return; // modes 6 and 7 show no sprite
    const covering_entries covering = entries_covering(block + oam_offset, line);
    if ((covering.words[0] | covering.words[1] | covering.words[2] | covering.words[3]) == 0) return;
    const uint16_t mosaic = io_reg(block, reg_mosaic);
    const fill_state f{block,        block + obj_tile_offset, line, mode >= 3, (dispcnt & dispcnt_obj_1d) != 0,
                       (mosaic >> 8 & 15) + 1, (mosaic >> 12 & 15) + 1};
    // `inside` stays 0 outside the span being merged.
    alignas(16) static sprite_pixels pixels;
    const int32_t budget = (dispcnt & dispcnt_hblank_free) ? line_cycles_hblank_free : line_cycles;
    int32_t cycles = 0; // taken by the entries before
    // In OAM order: entry 0 first.
    for (uint32_t word = 0; word < 4; ++word) {
        for (uint32_t bits = covering.words[word]; bits != 0; bits &= bits - 1) {
            if (!fill_entry(f, 32 * word + static_cast<uint32_t>(__builtin_ctz(bits)), sse2, pixels, objects, budget,
                            cycles))
                return;
        }
    }
}
