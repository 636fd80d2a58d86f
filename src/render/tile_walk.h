// The walk over one text background's row that resolve_text_row makes, in a
// form shared by its scalar and SSE2 translation units: `K` supplies the
// pixel kernels.  A 256-colour background is walked a tile at a time with its
// horizontal scroll: the first tile from pixel (scroll mod 8), 29 whole
// tiles, then the first pixels of one more.  A 16-colour background ignores
// the horizontal scroll: 30 tiles of 8 pixels, two from each tile byte.
// Before a tile's map entry is read, its screen pixels are checked: when all
// are covered the tile is passed over.  The walk tells whether it left any
// pixel uncovered, from the tiles it resolved: the tiles passed over were
// covered already.
//
// K is one of the kernel sets of row_kernels.h.
#pragma once

#include <cstdint>
#include <cstring>

#include "plugin/memory_map.h"
#include "render/line_rows.h"
#include "render/row_kernels.h"

namespace tile_walk {
// Internal linkage: each translation unit keeps its own copies, compiled
// for its own instruction set.
namespace {

constexpr int32_t tiles_per_row = 30;

inline uint16_t map_entry(const uint8_t* map_row, uint32_t column) {
    uint16_t v;
    std::memcpy(&v, map_row + 2 * (column & 31), sizeof v);
    return v;
}

inline bool any_uncovered_span(const uint16_t* sel, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (sel[i] == sel_uncovered) return true;
    return false;
}

inline bool resolve_span(uint16_t* sel, const uint8_t* indices, int32_t count, uint16_t base, bool whole) {
    for (int32_t i = 0; i < count; ++i) {
        if (sel[i] == sel_uncovered && (whole || indices[i] != 0)) sel[i] = static_cast<uint16_t>(base + indices[i]);
    }
    return any_uncovered_span(sel, count);
}

template <class K>
inline bool walk_256(const text_row& t, uint16_t base, bool whole, uint16_t* sel) {
    // tile_rows points at pixel row y of tile 0; tile n's row is 64 n further.
    auto tile_row = [&](uint32_t column) { return t.tile_rows + 64 * (map_entry(t.map_row, column) & tile_number_mask); };
    const uint32_t fine = t.hofs & 7;
    uint32_t column = t.hofs >> 3;
    const int32_t head = static_cast<int32_t>(8 - fine);

    bool left = false;
    if (any_uncovered_span(sel, head)) left |= resolve_span(sel, tile_row(column) + fine, head, base, whole);
    int32_t x = head;
    for (int32_t k = 0; k < tiles_per_row - 1; ++k, x += 8) {
        ++column;
        if (K::any_uncovered8(sel + x)) left |= K::resolve8(sel + x, tile_row(column), base, whole);
    }
    if (fine != 0) {
        ++column;
        if (any_uncovered_span(sel + x, static_cast<int32_t>(fine)))
            left |= resolve_span(sel + x, tile_row(column), static_cast<int32_t>(fine), base, whole);
    }
    return left;
}

// Every pixel is written: nothing is left uncovered.
template <class K>
inline bool walk_16(const text_row& t, uint16_t base, uint16_t* sel) {
    // tile_rows points at pixel row y of tile 0; tile n's row is 32 n further.
    for (int32_t k = 0; k < tiles_per_row; ++k, sel += 8) {
        if (!K::any_uncovered8(sel)) continue;
        const uint16_t entry = map_entry(t.map_row, static_cast<uint32_t>(k));
        // The bank goes into the base: every pixel is written, index 0 too.
        K::resolve8_nibbles(sel, t.tile_rows + 32 * (entry & tile_number_mask),
                            static_cast<uint16_t>(base + (entry >> 12) * 16u));
    }
    return false;
}

template <class K>
inline bool walk(const text_row& t, uint16_t base, bool whole, uint16_t* sel) {
    return t.colours256 ? walk_256<K>(t, base, whole, sel) : walk_16<K>(t, base, sel);
}

} // namespace
} // namespace tile_walk
