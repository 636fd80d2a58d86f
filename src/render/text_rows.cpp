// Text background rows: where a background's row lies, its palette indices,
// and the scalar form of the resolving walk (tile_walk.h).
#include <cstring>

#include "plugin/memory_map.h"
#include "plugin/state.h"
#include "render/line_rows.h"
#include "render/row_kernels.h"
#include "render/tile_walk.h"

namespace {

constexpr uint32_t scroll_mask = 0x1FF;
constexpr uint32_t map_block_bytes = 0x800;
constexpr uint32_t char_block_bytes = 0x4000;
constexpr uint32_t map_row_bytes = 64;

} // namespace

text_row text_row_of(int32_t layer, int32_t row) {
    const uint16_t control = io_read16(bgcnt_offset(layer));
    const uint32_t hofs = io_read32(bghofs_offset(layer)) & scroll_mask;
    const uint32_t vofs = io_read32(bgvofs_offset(layer)) & scroll_mask;
    const uint32_t v = (static_cast<uint32_t>(row) + vofs) & 255;
    const uint8_t* map_row =
        gpu_memory + vram_offset + ((control >> 8) & 0x1F) * map_block_bytes + map_row_bytes * (v >> 3);
    const uint8_t* char_base = gpu_memory + vram_offset + ((control >> 2) & 3) * char_block_bytes;
    const bool colours256 = (control & bgcnt_256_colours) != 0;
    return {map_row, char_base + (colours256 ? 8 : 4) * (v & 7), hofs, colours256};
}

void resolve_text_row_scalar(const text_row& t, uint16_t base, bool whole, uint16_t* sel) {
    tile_walk::walk<scalar_kernels>(t, base, whole, sel);
}

void resolve_text_row(const text_row& t, uint16_t base, bool whole, uint16_t* sel) {
    if (cpu_features.sse2) {
        resolve_text_row_sse2(t, base, whole, sel);
    } else {
        resolve_text_row_scalar(t, base, whole, sel);
    }
}

void fetch_text_row(const text_row& t, uint8_t* indices) {
    // Resolving over an uncovered row with base 0 and every pixel written
    // gives the indices themselves.
    alignas(16) uint16_t sel[row_pixels];
    clear_selectors(sel);
    resolve_text_row(t, sel_bg, true, sel);
    for (int32_t i = 0; i < row_pixels; ++i) indices[i] = static_cast<uint8_t>(sel[i]);
}
