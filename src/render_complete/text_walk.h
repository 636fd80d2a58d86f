// The walk over a text background's row, shared by its scalar and SSE2
// translation units: `K` supplies the tile-row kernels.  A tile at a time
// from the horizontal scroll's fine offset (31 tiles cover the 240 pixels),
// each tile's map entry giving its tile, flips and bank; a tile whose screen
// pixels the layers in front all decide is passed over unread.  Map and tile
// reads at offsets of 0x10000 and above (out of the backgrounds' video RAM)
// give 0.
//
// The row holds palette indices (row_transparent where colour 0).
//   K::row16(word, bank, hflip, out)   8 pixels from 4 bytes of nibbles
//                                      (low first), bank * 16 added
//   K::row256(bytes, hflip, out)       8 pixels from 8 bytes
#pragma once

#include <cstdint>
#include <cstring>

#include "render_complete/complete_rows.h"
#include "render_complete/layer_pixels.h"

namespace text_walk {
// Internal linkage: each translation unit keeps its own copy, compiled for
// its own instruction set.
namespace {

constexpr int32_t tiles_per_line = 31;

// The pixels [start, start + 8) are all decided (the depth row's margins
// count as decided).
inline bool tile_decided(row_cover cover, int32_t start) {
    if (cover.depth == nullptr) return false;
    uint64_t eight;
    std::memcpy(&eight, cover.depth + start, 8);
    return eight == cover.need * 0x0101010101010101ull;
}

// `row` has 8 writable pixels before and after the line's 240: the first
// and last tiles are written whole.
template <class K>
void walk(const uint8_t* block, int32_t layer, int32_t line, row_cover cover, uint16_t* row) {
    static const uint8_t zeros[8] = {};
    const uint16_t cnt = io_reg(block, complete_regs::bgcnt + 2 * static_cast<uint32_t>(layer));
    const uint32_t hofs = io_reg(block, complete_regs::bghofs + 4 * static_cast<uint32_t>(layer)) & 0x1FF;
    const uint32_t vofs = io_reg(block, complete_regs::bgvofs + 4 * static_cast<uint32_t>(layer)) & 0x1FF;
    const uint32_t char_base = ((cnt >> 2) & 3u) * 0x4000;
    const uint32_t screen_base = ((cnt >> 8) & 31u) * 0x800;
    const bool colours256 = (cnt & (1u << 7)) != 0;
    const uint32_t size = cnt >> 14;
    const bool wide = (size & 1) != 0;
    const bool tall = (size & 2) != 0;
    const bg_mosaic m = bg_mosaic_of(block, layer, line);
    // A mosaic block shows its first pixel: every pixel is read.
    if (m.width > 1) cover.depth = nullptr;

    const uint32_t y = (static_cast<uint32_t>(m.line) + vofs) & (tall ? 511u : 255u);
    // The screen block of the line's half, and the map row within it.
    const uint32_t row_blocks = screen_base + (y >= 256 ? (wide ? 2u : 1u) * 0x800 : 0u) + ((y >> 3) & 31u) * 64;
    const uint32_t x_mask = wide ? 511u : 255u;

    uint32_t x = hofs & x_mask;
    const int32_t fine = static_cast<int32_t>(x & 7);
    uint16_t* out = row - fine;
    for (int32_t k = 0; k < tiles_per_line; ++k, out += 8, x = (x + 8) & x_mask) {
        if (tile_decided(cover, 8 * k - fine)) {
            for (int32_t i = 0; i < 8; ++i) out[i] = row_transparent;
            continue;
        }
        const uint32_t entry_address = row_blocks + (x >= 256 ? 0x800u : 0u) + ((x >> 3) & 31u) * 2;
        const uint16_t entry = entry_address < complete_regs::bg_vram_end ? block_read16(block, entry_address) : 0;
        const uint32_t tile = entry & 0x3FFu;
        const uint32_t tile_y = (entry & (1u << 11)) ? 7 - (y & 7) : (y & 7);
        const bool hflip = (entry & (1u << 10)) != 0;
        if (colours256) {
            const uint32_t address = char_base + tile * 64 + tile_y * 8;
            K::row256(address < complete_regs::bg_vram_end ? block + address : zeros, hflip, out);
        } else {
            const uint32_t address = char_base + tile * 32 + tile_y * 4;
            uint32_t word = 0;
            if (address < complete_regs::bg_vram_end) std::memcpy(&word, block + address, 4);
            K::row16(word, (entry >> 12) * 16u, hflip, out);
        }
    }
    if (m.width > 1) apply_mosaic(row, m.width);
}

} // namespace
} // namespace text_walk
