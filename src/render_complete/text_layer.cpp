// A text background's row: a tile at a time, from the map entry of each tile
// the line crosses, its flips and palette bank, into colours.  Reads of the
// maps and tiles at offsets of 0x10000 and above (out of the backgrounds'
// video RAM) give 0.
#include <cstdint>
#include <cstring>

#include "render_complete/complete_rows.h"
#include "render_complete/layer_pixels.h"

namespace {

constexpr int32_t slack = 8;
constexpr int32_t tiles_per_line = 31; // 248 pixels, from the scroll's fine offset

// The 8 colours of a tile row, from 4 bytes of nibbles (low first) with the
// bank added or from 8 bytes; an index 0 is transparent.
inline void tile_row_16(const uint8_t* block, uint32_t address, uint32_t bank, bool hflip, uint16_t* out,
                        const uint8_t* palette) {
    uint32_t nibbles = 0;
    if (address < complete_regs::bg_vram_end) std::memcpy(&nibbles, block + address, 4);
    if (hflip) {
#pragma GCC unroll 8
        for (int32_t i = 0; i < 8; ++i) {
            const uint32_t c = (nibbles >> (28 - 4 * i)) & 15u;
            out[i] = pixel_colour(palette, bank + c, c);
        }
    } else {
#pragma GCC unroll 8
        for (int32_t i = 0; i < 8; ++i) {
            const uint32_t c = (nibbles >> (4 * i)) & 15u;
            out[i] = pixel_colour(palette, bank + c, c);
        }
    }
}

inline void tile_row_256(const uint8_t* block, uint32_t address, bool hflip, uint16_t* out, const uint8_t* palette) {
    if (address >= complete_regs::bg_vram_end) {
        for (int32_t i = 0; i < 8; ++i) out[i] = row_transparent;
        return;
    }
    const uint8_t* bytes = block + address;
    if (hflip) {
#pragma GCC unroll 8
        for (int32_t i = 0; i < 8; ++i) out[i] = pixel_colour(palette, bytes[7 - i], bytes[7 - i]);
    } else {
#pragma GCC unroll 8
        for (int32_t i = 0; i < 8; ++i) out[i] = pixel_colour(palette, bytes[i], bytes[i]);
    }
}

// The pixels [start, start + 8) are all decided (the depth row's margins
// count as decided).
inline bool tile_decided(row_cover cover, int32_t start) {
    if (cover.depth == nullptr) return false;
    uint64_t eight;
    std::memcpy(&eight, cover.depth + start, 8);
    return eight == cover.need * 0x0101010101010101ull;
}

} // namespace

void complete_text_row(const uint8_t* block, int32_t layer, int32_t line, row_cover cover, uint16_t* row) {
    alignas(16) static uint16_t padded[slack + complete_width + slack];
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
    const uint8_t* palette = block + complete_regs::bg_palette;

    uint32_t x = hofs & (wide ? 511u : 255u);
    const int32_t fine = static_cast<int32_t>(x & 7);
    uint16_t* out = padded + slack - fine;
    for (int32_t k = 0; k < tiles_per_line; ++k, out += 8, x = (x + 8) & (wide ? 511u : 255u)) {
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
            tile_row_256(block, char_base + tile * 64 + tile_y * 8, hflip, out, palette);
        } else {
            tile_row_16(block, char_base + tile * 32 + tile_y * 4, (entry >> 12) * 16u, hflip, out, palette);
        }
    }
    std::memcpy(row, padded + slack, complete_width * sizeof(uint16_t));
    if (m.width > 1) apply_mosaic(row, m.width);
}
