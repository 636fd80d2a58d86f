// Sprites: every OAM entry that crosses the row, at its natural size, the
// higher entries in front, over whatever lies below.
//
// Which entries cross each row is kept in per-row lists, rebuilt only when
// the sprites' positions, shapes or sizes change.  The host may rewrite OAM
// between any two lines, so every line that shows sprites first compares
// attributes 0 and 1 of all 128 entries with the copy the lists were built
// from (a few dozen vector compares); the rest of each entry is read when it
// is drawn.
#include <emmintrin.h>

#include <array>
#include <cstdint>
#include <cstring>

#include "plugin/memory_map.h"
#include "plugin/state.h"
#include "render/line_rows.h"
#include "render/render.h"
#include "render/row_kernels.h"
#include "render/sprite_walk.h"
#include "ui/settings.h"

namespace {

constexpr int32_t screen_rows = 160;

// Attributes 0 and 1 of each entry as the lists were built from them, in
// OAM's own layout (the other four bytes of each entry kept 0).
alignas(16) std::array<uint32_t, 2 * oam_entries> listed_positions;
bool lists_valid = false;
std::array<uint8_t, screen_rows> row_counts;
std::array<std::array<uint8_t, oam_entries>, screen_rows> row_entries;

constexpr uint64_t position_mask = 0x00000000FFFFFFFFull;

bool positions_changed_scalar(const uint8_t* oam) {
    uint64_t changed = 0;
    for (uint32_t k = 0; k < oam_entries; ++k) {
        uint64_t entry, listed;
        std::memcpy(&entry, oam + oam_entry_size * k, sizeof entry);
        std::memcpy(&listed, &listed_positions[2 * k], sizeof listed);
        changed |= (entry & position_mask) ^ listed;
    }
    return changed != 0;
}

__attribute__((target("sse2"))) bool positions_changed_sse2(const uint8_t* oam) {
    const __m128i mask = _mm_set_epi32(0, -1, 0, -1);
    __m128i changed = _mm_setzero_si128();
    for (uint32_t k = 0; k < oam_entries; k += 2) {
        const __m128i entries = _mm_loadu_si128(reinterpret_cast<const __m128i*>(oam + oam_entry_size * k));
        const __m128i listed = _mm_load_si128(reinterpret_cast<const __m128i*>(&listed_positions[2 * k]));
        changed = _mm_or_si128(changed, _mm_xor_si128(_mm_and_si128(entries, mask), listed));
    }
    return _mm_movemask_epi8(_mm_cmpeq_epi8(changed, _mm_setzero_si128())) != 0xFFFF;
}

void rebuild_lists(const uint8_t* oam) {
    row_counts.fill(0);
    for (uint32_t k = 0; k < oam_entries; ++k) {
        const uint32_t attrs = read32(oam + oam_entry_size * k);
        listed_positions[2 * k] = attrs;
        listed_positions[2 * k + 1] = 0;
        const uint32_t shape_size = ((attrs >> attr_shape_shift) & 3) * 4 + (attrs >> attr_size_shift);
        const int32_t h = obj_heights[shape_size];
        const int32_t x = static_cast<int32_t>((attrs >> attr_x_shift) & attr_x_mask);
        if (h == 0 || x >= 240) continue;
        // Rows Y to Y + H - 1, no wrap past 255.
        const int32_t y = static_cast<int32_t>(attrs & attr_y_mask);
        const int32_t end = y + h < screen_rows ? y + h : screen_rows;
        for (int32_t r = y; r < end; ++r) row_entries[r][row_counts[r]++] = static_cast<uint8_t>(k);
    }
    lists_valid = true;
}

void refresh_lists(const uint8_t* oam) {
    const bool changed = !lists_valid || (cpu_features.sse2 ? positions_changed_sse2(oam) : positions_changed_scalar(oam));
    if (changed) rebuild_lists(oam);
}

} // namespace

bool sprites_shown() { return (io_read16(reg_dispcnt) & dispcnt_obj_on) && gpu_settings.obj_enabled; }

bool resolve_sprite_row(int32_t row, uint16_t* sel) {
    refresh_lists(gpu_memory + oam_offset);
    const int32_t count = row_counts[row];
    if (cpu_features.sse2) {
        claim_sprites_sse2(row_entries[row].data(), count, row, sel);
    } else {
        sprite_walk::claim_sprites<scalar_kernels>(row_entries[row].data(), count, row, sel);
    }
    return count != 0;
}

#ifdef PIXTREL_RENDERER_SEAM
void gpu_draw_objects() {
    if (!sprites_shown()) return;
    const int32_t row = current_line - 1;
    alignas(16) uint16_t sel[row_pixels];
    clear_selectors(sel);
    if (resolve_sprite_row(row, sel)) write_selected(bg_palette(), sel, frame_buffer + row * screen_width);
}
#endif
