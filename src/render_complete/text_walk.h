// The walk over a text background's row, shared by its scalar and SSE2
// translation units: `K` supplies the tile-row kernels.  A tile at a time
// from the horizontal scroll's fine offset (31 tiles cover the 240 pixels,
// 30 when the offset is 0), each tile's map entry giving its tile, flips and
// bank; a tile whose screen pixels the layers in front all decide is passed
// over unread.  Map and tile reads at offsets of 0x10000 and above (out of
// the backgrounds' video RAM) give 0.
//
// The row holds palette indices (row_transparent where colour 0).
//   K::row16(word, bank, hflip, out)   8 pixels from 4 bytes of nibbles
//                                      (low first), bank (0-15) * 16 added
//   K::row256(bytes, hflip, out)       8 pixels from 8 bytes
//   K::transparent(out)                8 pixels of row_transparent
//
// A tile's pixels [8 k - fine, 8 k - fine + 8) are passed over when the
// depth row says all are decided (its margins count as decided).
#pragma once

#include <cstdint>
#include <cstring>

#include "render_complete/complete_rows.h"
#include "render_complete/layer_pixels.h"

namespace text_walk {
// Internal linkage: each translation unit keeps its own copy, compiled for
// its own instruction set.
namespace {

// 31 tiles cover the 240 pixels from a fine offset; 30 without one.
constexpr int32_t tiles_per_line = 31;

// What the tile loop needs of the line.
struct line_setup {
    const uint8_t* block;
    uint32_t char_base;
    uint32_t row_blocks;  // the map row of the line's half, in its first screen block
    uint32_t x_mask;      // 255, or 511 for a wide map
    uint32_t x;           // the first tile's map column in pixels
    uint32_t row_offset;  // the tile row's offset within a tile
};

// The tiles of the line, 16- or 256-colour; `covered`: tiles the layers in
// front decide are passed over (`depth` from the first tile's first pixel);
// `checked`: some tiles of the character base reach past the backgrounds'
// video RAM.
template <class K, bool colours256, bool covered, bool checked>
void walk_tiles(const line_setup& w, const uint8_t* depth, uint64_t all_decided, uint16_t* out) {
    static const uint8_t zeros[8] = {};
    static const uint8_t zeros_map[64] = {};
    // A tile flipped vertically reads row 7 - r: (7 - r) * 4 == (r * 4) ^ 28
    // and (7 - r) * 8 == (r * 8) ^ 56.
    constexpr uint32_t tile_bytes = colours256 ? 64u : 32u;
    constexpr uint32_t vflip_offset = colours256 ? 56u : 28u;
    const uint8_t* block = w.block;
    const uint32_t tile_base = w.char_base + w.row_offset;
    uint32_t x = w.x;
    const int32_t tiles = (x & 7) != 0 ? tiles_per_line : tiles_per_line - 1;
    int32_t k = 0;
    while (k < tiles) {
        // A run of tiles within one screen block: its map row lies wholly
        // inside or wholly outside the backgrounds' video RAM (it starts at a
        // multiple of 64).
        const uint32_t map_row = w.row_blocks + (x >= 256 ? 0x800u : 0u);
        const uint8_t* map = (map_row < bg_vram_size ? block + map_row : zeros_map) + 2 * ((x >> 3) & 31u);
        const int32_t left = tiles - k;
        const int32_t to_edge = static_cast<int32_t>(32 - ((x >> 3) & 31u));
        const int32_t run = to_edge < left ? to_edge : left;
        x = (x + 8 * static_cast<uint32_t>(run)) & w.x_mask;
        for (const int32_t end = k + run; k < end; ++k, map += 2, out += 8) {
            if (covered) {
                uint64_t eight;
                std::memcpy(&eight, depth + 8 * k, 8);
                if (eight == all_decided) {
                    K::transparent(out);
                    continue;
                }
            }
            uint16_t entry;
            std::memcpy(&entry, map, 2);
            // The flip's bits lie in the row's offset alone: an exclusive or
            // of the sum.
            const uint32_t address =
                (tile_base + (entry & 0x3FFu) * tile_bytes) ^ ((entry & (1u << 11)) ? vflip_offset : 0u);
            const uint8_t* bytes = !checked || address < bg_vram_size ? block + address : zeros;
            const bool hflip = (entry & (1u << 10)) != 0;
            if (colours256) {
                K::row256(bytes, hflip, out);
            } else {
                uint32_t word;
                std::memcpy(&word, bytes, 4);
                K::row16(word, static_cast<uint32_t>(entry >> 12), hflip, out);
            }
        }
    }
}

// The form of walk_tiles for the line.
template <class K, bool colours256>
void walk_form(const line_setup& w, const uint8_t* depth, uint64_t all_decided, bool checked, uint16_t* out) {
    if (depth == nullptr) {
        (checked ? walk_tiles<K, colours256, false, true> : walk_tiles<K, colours256, false, false>)(w, nullptr, 0, out);
    } else {
        (checked ? walk_tiles<K, colours256, true, true> : walk_tiles<K, colours256, true, false>)(w, depth, all_decided,
                                                                                                  out);
    }
}

// `row` has 8 writable pixels before and after the line's 240: the first
// and last tiles are written whole.
template <class K>
void walk(const uint8_t* block, int32_t layer, int32_t line, row_cover cover, uint16_t* row) {
    const uint16_t cnt = io_reg(block, bgcnt_offset(layer));
    const uint32_t hofs = io_reg(block, bghofs_offset(layer)) & 0x1FF;
    const uint32_t vofs = io_reg(block, bgvofs_offset(layer)) & 0x1FF;
    const uint32_t screen_base = ((cnt >> 8) & 31u) * 0x800;
    const bool colours256 = (cnt & bgcnt_256_colours) != 0;
    const uint32_t size = cnt >> 14;
    const bool wide = (size & 1) != 0;
    const bool tall = (size & 2) != 0;
    const bg_mosaic m = bg_mosaic_of(block, layer, line);
    // A mosaic block shows its first pixel: every pixel is read.
    if (m.width > 1) cover.depth = nullptr;

    const uint32_t y = (static_cast<uint32_t>(m.line) + vofs) & (tall ? 511u : 255u);
    line_setup w;
    w.block = block;
    w.char_base = ((cnt >> 2) & 3u) * 0x4000;
    // The screen block of the line's half, and the map row within it.
    w.row_blocks = screen_base + (y >= 256 ? (wide ? 2u : 1u) * 0x800 : 0u) + ((y >> 3) & 31u) * 64;
    w.x_mask = wide ? 511u : 255u;
    w.x = hofs & w.x_mask;
    w.row_offset = (y & 7) * (colours256 ? 8u : 4u);
    const int32_t fine = static_cast<int32_t>(w.x & 7);
    uint16_t* out = row - fine;
    // The 1024 tiles of the character base, 32 or 64 bytes each.
    const bool checked = w.char_base + 1024 * (colours256 ? 64u : 32u) > bg_vram_size;
    const uint8_t* depth = cover.depth != nullptr ? cover.depth - fine : nullptr;
    const uint64_t all_decided = cover.need * 0x0101010101010101ull;
    if (colours256) {
        walk_form<K, true>(w, depth, all_decided, checked, out);
    } else {
        walk_form<K, false>(w, depth, all_decided, checked, out);
    }
    if (m.width > 1) apply_mosaic(row, m.width);
}

} // namespace
} // namespace text_walk
