// Text background rows: where a background's row lies, its palette indices,
// and the scalar form of the resolving walk (tile_walk.h).
#include <cstring>

#include "plugin/memory_map.h"
#include "plugin/state.h"
#include "render/line_rows.h"
#include "render/row_kernels.h"
#include "render/tile_walk.h"

namespace {

// Nine bits are kept, but tile_walk::map_entry masks the column to 0-31, so a horizontal scroll of
// 261 reads the same tiles as 5.
constexpr uint32_t scroll_mask = 0x1FF;
constexpr uint32_t map_block_bytes = 0x800;
constexpr uint32_t char_block_bytes = 0x4000;
constexpr uint32_t map_row_bytes = 64;

} // namespace

// Finds the map row and the tile pixel row that a screen row shows. With row 150 and a vertical
// scroll of 200, v is 350 & 255 = 94: map row 11, pixel row 6 of its tiles.
text_row text_row_of(int32_t layer, int32_t row) {
    const uint16_t control = io_read16(bgcnt_offset(layer));
    const uint32_t hofs = io_read32(bghofs_offset(layer)) & scroll_mask;
    const uint32_t vofs = io_read32(bgvofs_offset(layer)) & scroll_mask;
    const uint32_t v = (static_cast<uint32_t>(row) + vofs) & 255;
    const uint8_t* map_row =
        gpu_memory + vram_offset + ((control >> 8) & 0x1F) * map_block_bytes + map_row_bytes * (v >> 3);
    const uint8_t* char_base = gpu_memory + vram_offset + ((control >> 2) & 3) * char_block_bytes;
    const bool colours256 = (control & bgcnt_256_colours) != 0;
    // The pointer is already moved down to pixel row v & 7 (8 or 4 bytes a row), so the readers
    // add only whole tiles, 64 or 32 bytes each.
    return {map_row, char_base + (colours256 ? 8 : 4) * (v & 7), hofs, colours256};
}

bool resolve_text_row_scalar(const text_row& t, uint16_t base, bool whole, uint16_t* sel) {
    return tile_walk::walk<scalar_kernels>(t, base, whole, sel);
}

bool resolve_text_row(const text_row& t, uint16_t base, bool whole, uint16_t* sel) {
    return cpu_features.sse2 ? resolve_text_row_sse2(t, base, whole, sel) : resolve_text_row_scalar(t, base, whole, sel);
}

// Fills row_pixels indices. For 16 colours the bank is merged into each index, so pixel 0 of bank
// 3 comes out as 48: a test for index 0 no longer finds the transparent pixels of banks above 0.
void fetch_text_row(const text_row& t, uint8_t* indices) {
    auto map_entry = [&](uint32_t column) { return tile_walk::map_entry(t.map_row, column); };
    if (!t.colours256) {
        for (uint32_t k = 0; k < 30; ++k, indices += 8) {
            const uint16_t entry = map_entry(k);
            const uint8_t* pixels = t.tile_rows + 32 * (entry & tile_number_mask);
            const uint32_t bank = 16u * (entry >> 12);
            for (int32_t b = 0; b < 4; ++b) {
                indices[2 * b] = static_cast<uint8_t>(bank | (pixels[b] & 0x0F));
                indices[2 * b + 1] = static_cast<uint8_t>(bank | (pixels[b] >> 4));
            }
        }
        return;
    }
    auto tile_row = [&](uint32_t column) { return t.tile_rows + 64 * (map_entry(column) & tile_number_mask); };
    const uint32_t fine = t.hofs & 7;
    uint32_t column = t.hofs >> 3;
    // With a scroll of 13, fine is 5 and column 1: 3 bytes here, 232 from the whole tiles and 5
    // from the last make 240.
    std::memcpy(indices, tile_row(column) + fine, 8 - fine);
    indices += 8 - fine;
    for (int32_t k = 0; k < 29; ++k, indices += 8) std::memcpy(indices, tile_row(++column), 8);
    // When fine is 0 the first copy took a full tile and the row is complete.
    if (fine != 0) std::memcpy(indices, tile_row(++column), fine);
}

// Overwrites all of dest, index 0 included, without a selector row, so nothing drawn there before
// survives. The palette passed in must already include the plan's base.
void draw_text_row_whole(const text_row& t, const uint16_t* palette, uint16_t* dest) {
    auto map_entry = [&](uint32_t column) { return tile_walk::map_entry(t.map_row, column); };
    if (!t.colours256) {
        // tile_rows points at pixel row y of tile 0; tile n's row is 32 n
        // further: one word of 8 nibbles, low nibble first.
        for (uint32_t k = 0; k < 30; ++k, dest += 8) {
            const uint16_t entry = map_entry(k);
            const uint32_t pixels = load_word32(t.tile_rows + 32 * (entry & tile_number_mask));
            const uint16_t* bank = palette + 16 * (entry >> 12);
#pragma GCC unroll 8
            for (uint32_t p = 0; p < 8; ++p) dest[p] = bank[(pixels >> (4 * p)) & 0x0F];
        }
        return;
    }
    // The first tile from pixel (scroll mod 8), 29 whole tiles, then the
    // first pixels of one more; tile n's row is 64 n further.
    auto tile_row = [&](uint32_t column) { return t.tile_rows + 64 * (map_entry(column) & tile_number_mask); };
    const uint32_t fine = t.hofs & 7;
    uint32_t column = t.hofs >> 3;
    const uint8_t* src = tile_row(column);
    for (uint32_t p = fine; p < 8; ++p) *dest++ = palette[src[p]];
    for (int32_t k = 0; k < 29; ++k, dest += 8) {
        src = tile_row(++column);
        for (int32_t p = 0; p < 8; ++p) dest[p] = palette[src[p]];
    }
    if (fine != 0) {
        // dest has moved past the whole tiles, so dest[0] is screen column 240 - fine.
        src = tile_row(++column);
        for (uint32_t p = 0; p < fine; ++p) dest[p] = palette[src[p]];
    }
}
