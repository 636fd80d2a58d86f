// The text background renderer: one tiled background into one row.
//
// A 256-colour background is walked a tile at a time with its horizontal
// scroll: the first tile from pixel (scroll mod 8), 29 whole tiles, then the
// first pixels of one more tile.  How each pixel is written (opaque,
// transparent, or into the aux_buffer row for the blend pass) is decided once
// per call.  A 16-colour background ignores the horizontal scroll and covers
// its whole row, two pixels from each tile byte.
#include <cstdint>
#include <cstring>

#include "plugin/memory_map.h"
#include "plugin/state.h"
#include "render/render_state.h"
#include "render_reference/effects.h"
#include "render_reference/reference.h"

namespace reference {

namespace {

constexpr uint32_t scroll_mask = 0x1FF;
constexpr uint32_t map_block_bytes = 0x800;
constexpr uint32_t char_block_bytes = 0x4000;
constexpr uint32_t map_row_bytes = 64;
constexpr int32_t tiles_per_row = 30;

enum class write_case { opaque, transparent, into_aux };

// `colour` where the pixel's index is not 0, else `below`: a select (a
// conditional move here, at -O2 and -O3 alike), not a branch, since
// transparent pixels come and go within a tile row.
inline uint16_t opaque_or_below(uint32_t index, uint16_t colour, uint16_t below) {
    return index != 0 ? colour : below;
}

// Writes one pixel.
template <write_case how>
inline void write_pixel(uint8_t index, const uint16_t* palette, uint16_t* frame, uint16_t* aux) {
    const uint16_t colour = palette[index];
    if constexpr (how == write_case::opaque) {
        *frame = colour;
    } else if constexpr (how == write_case::transparent) {
        *frame = opaque_or_below(index, colour, *frame);
    } else {
        *aux = opaque_or_below(index, colour, *frame);
    }
}

// Tile pixels [first, last) of one 8-pixel tile row to dest[0 ..].
template <write_case how>
inline void write_span(const uint8_t* pixels, uint32_t first, uint32_t last, const uint16_t* palette,
                       uint16_t* frame, uint16_t* aux) {
    for (uint32_t p = first; p < last; ++p, ++frame, ++aux) write_pixel<how>(pixels[p], palette, frame, aux);
}

// A whole tile row: a fixed count the compiler unrolls.
template <write_case how>
inline void write_tile(const uint8_t* pixels, const uint16_t* palette, uint16_t* frame, uint16_t* aux) {
#pragma GCC unroll 8
    for (uint32_t p = 0; p < 8; ++p) write_pixel<how>(pixels[p], palette, frame + p, aux + p);
}

template <write_case how>
void draw_row_256(const uint8_t* map_row, const uint8_t* tile_rows, uint32_t hofs, const uint16_t* palette,
                  uint16_t* frame, uint16_t* aux) {
    // tile_rows points at pixel row y of tile 0; tile n's row is 64 n further.
    auto tile_row = [&](uint32_t column) {
        return tile_rows + 64 * (read16(map_row + 2 * (column & 31)) & tile_number_mask);
    };
    const uint32_t fine = hofs & 7;
    uint32_t column = hofs >> 3;

    write_span<how>(tile_row(column), fine, 8, palette, frame, aux);
    uint32_t x = 8 - fine;
    for (int32_t k = 0; k < tiles_per_row - 1; ++k) {
        ++column;
        write_tile<how>(tile_row(column), palette, frame + x, aux + x);
        x += 8;
    }
    if (fine != 0) {
        ++column;
        write_span<how>(tile_row(column), 0, fine, palette, frame + x, aux + x);
    }
}

void draw_row_16(const uint8_t* map_row, const uint8_t* tile_rows, const uint16_t* palette, uint16_t* dest) {
    // tile_rows points at pixel row y of tile 0; tile n's row is 32 n further.
    for (int32_t k = 0; k < tiles_per_row; ++k) {
        const uint16_t entry = read16(map_row + 2 * k);
        const uint8_t* pixels = tile_rows + 32 * (entry & tile_number_mask);
        const uint16_t* bank = palette + 16 * (entry >> 12);
        for (int32_t b = 0; b < 4; ++b, dest += 2) {
            const uint8_t pair = pixels[b];
            // Left pixel in the low nibble; both stored with one write.
            const uint32_t both = static_cast<uint32_t>(bank[pair & 0x0F]) |
                                  static_cast<uint32_t>(bank[pair >> 4]) << 16;
            std::memcpy(dest, &both, sizeof both);
        }
    }
}

} // namespace

void gpu_draw_text_bg(int32_t layer) {
    layer &= 3;
    const uint16_t control = io_read16(bgcnt_offset(layer));
    const uint32_t hofs = io_read32(bghofs_offset(layer)) & scroll_mask;
    const uint32_t vofs = io_read32(bgvofs_offset(layer)) & scroll_mask;

    const effect_choice choice = gpu_select_effect(layer);

    const int32_t row = current_line - 1;
    const uint32_t v = (static_cast<uint32_t>(row) + vofs) & 255;
    const uint8_t* map_row =
        gpu_memory + vram_offset + ((control >> 8) & 0x1F) * map_block_bytes + map_row_bytes * (v >> 3);
    const uint8_t* char_base = gpu_memory + vram_offset + ((control >> 2) & 3) * char_block_bytes;
    uint16_t* frame = frame_buffer + row * screen_width;
    uint16_t* aux = aux_buffer + row * screen_width;

    if (control & bgcnt_256_colours) {
        const uint8_t* tile_rows = char_base + 8 * (v & 7);
        if ((layers_drawn & 3) == 0) {
            draw_row_256<write_case::opaque>(map_row, tile_rows, hofs, choice.palette, frame, aux);
        } else if (!choice.alpha) {
            draw_row_256<write_case::transparent>(map_row, tile_rows, hofs, choice.palette, frame, aux);
        } else {
            draw_row_256<write_case::into_aux>(map_row, tile_rows, hofs, choice.palette, frame, aux);
        }
    } else {
        // Under alpha blending the row goes to the aux_buffer row, which the
        // blend pass then combines with the frame row below it.
        const uint8_t* tile_rows = char_base + 4 * (v & 7);
        draw_row_16(map_row, tile_rows, choice.palette, choice.alpha ? aux : frame);
    }

    if (choice.alpha) gpu_blend_row(choice.eva, choice.evb);
    layers_drawn += 1;
}

} // namespace reference
