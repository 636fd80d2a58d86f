// The sprite renderer: every OAM entry that crosses the row, at its natural
// size, in index order over whatever the backgrounds left in the row.
#include <array>
#include <cstdint>

#include "plugin/memory_map.h"
#include "plugin/state.h"
#include "render_reference/reference.h"
#include "ui/settings.h"

namespace reference {

namespace {

// `colour` where the pixel's index is not 0, else `below`, without a branch:
// transparent pixels come and go within a sprite row, and in these loops the
// compiler turns a plain select into a branch around the store at -O3.
inline uint16_t opaque_or_below(uint32_t index, uint16_t colour, uint16_t below) {
    const uint16_t opaque = static_cast<uint16_t>(0u - static_cast<uint32_t>(index != 0));
    return static_cast<uint16_t>(below ^ ((below ^ colour) & opaque));
}

// A row of `count` visible pixels (count <= the sprite's width w), source
// bytes consecutive from src.  Index or nibble 0 leaves the pixel alone.
void draw_256(const uint8_t* src, int32_t count, const uint16_t* palette, uint16_t* dest) {
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t v = src[i];
        dest[i] = opaque_or_below(v, palette[v], dest[i]);
    }
}

void draw_256_flipped(const uint8_t* src, int32_t w, int32_t count, const uint16_t* palette, uint16_t* dest) {
    const uint8_t* last = src + w - 1;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t v = last[-i];
        dest[i] = opaque_or_below(v, palette[v], dest[i]);
    }
}

void draw_16(const uint8_t* src, int32_t count, const uint16_t* bank, uint16_t* dest) {
    // Low nibble first.
    int32_t i = 0;
    for (; i + 1 < count; i += 2) {
        const uint8_t pair = src[i >> 1];
        const uint8_t left = pair & 0x0F, right = pair >> 4;
        dest[i] = opaque_or_below(left, bank[left], dest[i]);
        dest[i + 1] = opaque_or_below(right, bank[right], dest[i + 1]);
    }
    if (i < count) {
        const uint8_t left = src[i >> 1] & 0x0F;
        if (left) dest[i] = bank[left];
    }
}

// The unflipped row mirrored: column i shows pixel w - 1 - i, so each byte
// from the right end gives its high nibble first.
void draw_16_flipped(const uint8_t* src, int32_t w, int32_t count, const uint16_t* bank, uint16_t* dest) {
    const uint8_t* last = src + w / 2 - 1;
    int32_t i = 0;
    for (; i + 1 < count; i += 2) {
        const uint8_t pair = last[-(i >> 1)];
        const uint8_t left = pair >> 4, right = pair & 0x0F;
        dest[i] = opaque_or_below(left, bank[left], dest[i]);
        dest[i + 1] = opaque_or_below(right, bank[right], dest[i + 1]);
    }
    if (i < count) {
        const uint8_t right = last[-(i >> 1)] >> 4;
        if (right) dest[i] = bank[right];
    }
}

} // namespace

void gpu_draw_objects() {
    if (!(io_read16(reg_dispcnt) & dispcnt_obj_on) || !gpu_settings.obj_enabled) return;

    const int32_t row = current_line - 1;
    uint16_t* dest_row = frame_buffer + row * screen_width;
    const uint8_t* oam = gpu_memory + oam_offset;
    const uint8_t* tiles = gpu_memory + obj_tile_offset;
    const uint16_t* palette = obj_palette();

    for (uint32_t k = 0; k < oam_entries; ++k, oam += oam_entry_size) {
        const uint32_t attrs = read32(oam);
        const uint32_t shape_size = ((attrs >> attr_shape_shift) & 3) * 4 + (attrs >> attr_size_shift);
        const int32_t w = obj_widths[shape_size];
        const int32_t h = obj_heights[shape_size];

        // Rows Y to Y + H - 1, no wrap past 255; columns from X below 240.
        const int32_t s = row - static_cast<int32_t>(attrs & attr_y_mask);
        if (s < 0 || s >= h) continue;
        const int32_t x = static_cast<int32_t>((attrs >> attr_x_shift) & attr_x_mask);
        if (x >= 240) continue;

        const uint16_t attr2 = read16(oam + 4);
        const uint8_t* first_tile = tiles + 32 * (attr2 & tile_number_mask);
        // Pixels past column 239 are clipped.
        const int32_t count = x + w <= 240 ? w : 240 - x;
        uint16_t* dest = dest_row + x;

        if (attrs & attr_256_colours) {
            const uint8_t* src = first_tile + 8 * s;
            if (attrs & attr_hflip) {
                draw_256_flipped(src, w, count, palette, dest);
            } else {
                draw_256(src, count, palette, dest);
            }
        } else {
            const uint8_t* src = first_tile + 4 * s;
            const uint16_t* bank = palette + 16 * (attr2 >> 12);
            if (attrs & attr_hflip) {
                draw_16_flipped(src, w, count, bank, dest);
            } else {
                draw_16(src, count, bank, dest);
            }
        }
    }
}

} // namespace reference
