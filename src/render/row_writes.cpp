// The selector rows' plain operations: clearing, the uncovered test, and the
// single palette lookup per pixel that turns a resolved row into colours.
#include <array>
#include <cstring>

#include "plugin/memory_map.h"
#include "plugin/state.h"
#include "render/effect_kernels.h"
#include "render/line_rows.h"

namespace {

// Entries 0-767 hold colours; the table is 1024 long so that a selector
// masked to 10 bits (sel_uncovered among them) is always a valid index.
constexpr uint32_t table_mask = 0x3FF;
alignas(16) std::array<uint16_t, 1024> effect_line_table;
bool effect_table_valid = false;
int32_t effect_table_evy = 0;
bool effect_table_increase = false;

// Four selectors a word: a lane equal to sel_uncovered is a zero lane of ~w.
constexpr uint64_t lane_ones = 0x0001000100010001ull;
constexpr uint64_t lane_highs = 0x8000800080008000ull;

} // namespace

void clear_selectors(uint16_t* sel) {
    // Word stores rather than memset: the 32-bit build's memset is the C
    // runtime's, a call and a byte loop on some systems.
    const uint64_t all_uncovered = ~0ull;
    for (int32_t i = 0; i < row_pixels; i += 4) std::memcpy(sel + i, &all_uncovered, sizeof all_uncovered);
}

namespace {

// The same for palette RAM against the table's copy of it: a word loop, not
// the C runtime's memcmp.
bool palettes_equal(const uint16_t* a, const uint16_t* b) {
    uint64_t differ = 0;
    for (int32_t i = 0; i < 512; i += 4) {
        uint64_t x, y;
        std::memcpy(&x, a + i, sizeof x);
        std::memcpy(&y, b + i, sizeof y);
        differ |= x ^ y;
    }
    return differ == 0;
}

} // namespace

bool row_has_uncovered(const uint16_t* sel) {
    uint64_t found = 0;
    for (int32_t i = 0; i < row_pixels; i += 4) {
        uint64_t w;
        std::memcpy(&w, sel + i, sizeof w);
        const uint64_t inverted = ~w;
        found |= (inverted - lane_ones) & w & lane_highs;
    }
    return found != 0;
}

void write_selected_scalar(const uint16_t* table, const uint16_t* sel, uint16_t* dest) {
    for (int32_t i = 0; i < row_pixels; ++i) {
        // A select, not a branch: covered and uncovered pixels alternate
        // freely where sprites lie over an empty row, and a plain select
        // becomes a branch around the store here.
        const uint16_t colour = table[sel[i] & table_mask];
        const uint16_t covered = static_cast<uint16_t>(0u - static_cast<uint32_t>(sel[i] != sel_uncovered));
        dest[i] = static_cast<uint16_t>(dest[i] ^ ((dest[i] ^ colour) & covered));
    }
}

void write_selected(const uint16_t* table, const uint16_t* sel, uint16_t* dest) {
    if (cpu_features.sse2) {
        write_selected_sse2(table, sel, dest);
    } else {
        write_selected_scalar(table, sel, dest);
    }
}

void write_over_scalar(const uint16_t* palette, const uint8_t* indices, const uint16_t* below, uint16_t* dest) {
    for (int32_t i = 0; i < row_pixels; ++i) {
        // A select, not a branch: index 0 comes and goes within a row.
        const uint16_t colour = palette[indices[i]];
        const uint16_t opaque = static_cast<uint16_t>(0u - static_cast<uint32_t>(indices[i] != 0));
        dest[i] = static_cast<uint16_t>(below[i] ^ ((below[i] ^ colour) & opaque));
    }
}

void write_over(const uint16_t* palette, const uint8_t* indices, const uint16_t* below, uint16_t* dest) {
    if (cpu_features.sse2) {
        write_over_sse2(palette, indices, below, dest);
    } else {
        write_over_scalar(palette, indices, below, dest);
    }
}

void write_all_selected(const uint16_t* table, const uint16_t* sel, uint16_t* dest) {
    for (int32_t i = 0; i < row_pixels; ++i) dest[i] = table[sel[i]];
}

void write_selected_over(const uint16_t* table, const uint16_t* sel, const uint8_t* indices, uint16_t* dest) {
    for (int32_t i = 0; i < row_pixels; ++i) {
        // The table's first 256 entries are the BG palette.
        const uint32_t s = sel[i] == sel_uncovered ? indices[i] : sel[i];
        dest[i] = table[s];
    }
}

void write_indexed(const uint16_t* palette, const uint8_t* indices, uint16_t* dest) {
    for (int32_t i = 0; i < row_pixels; ++i) dest[i] = palette[indices[i]];
}

const uint16_t* line_colour_table(bool brightness, int32_t evy, bool increase) {
    if (!brightness) return bg_palette();
    // The cached table holds palette RAM as it was when the table was built.
    const bool same = effect_table_valid && effect_table_evy == evy && effect_table_increase == increase &&
                      palettes_equal(effect_line_table.data(), bg_palette());
    if (!same) {
        std::memcpy(effect_line_table.data(), bg_palette(), 512 * sizeof(uint16_t));
        const brightness_direction direction = increase ? brightness_direction::increase : brightness_direction::decrease;
        uint16_t* target = effect_line_table.data() + sel_effect;
        if (cpu_features.sse2) {
            brighten_palette_sse2(bg_palette(), target, 256, evy, direction);
        } else if (cpu_features.mmx) {
            brighten_palette_mmx(bg_palette(), target, 256, evy, direction);
        } else {
            brighten_palette_scalar(bg_palette(), target, 256, evy, direction);
        }
        effect_table_valid = true;
        effect_table_evy = evy;
        effect_table_increase = increase;
    }
    return effect_line_table.data();
}
