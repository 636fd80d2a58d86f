// The bitmap modes: BG2 shows a picture held in video RAM.  Mode 3 is a
// 240 x 160 picture of 16-bit colours, mode 4 two 240 x 160 frames of
// palette indices, mode 5 two 160 x 128 frames of 16-bit colours.  Modes 6
// and 7 have no background.  Sprites are resolved into a selector row first;
// mode 4 then looks up each pixel once, from the sprite or from the frame,
// and the direct-colour modes copy their row and put the sprite pixels over it.
#include <cstdint>
#include <cstring>

#include "plugin/memory_map.h"
#include "plugin/state.h"
#include "render/affine_rows.h"
#include "render/line_rows.h"
#include "render/render.h"
#include "render/render_state.h"

namespace {

constexpr uint32_t second_frame_offset = 0xA000;
constexpr uint32_t mode4_width = 240;
constexpr uint32_t mode4_pixels = 240 * 160;
constexpr uint32_t mode5_width = 160;
constexpr int32_t mode5_height = 128;
constexpr uint32_t mode5_pixels = 160 * 128;

// Every pixel of a mosaic block shows the source pixel at its top-left
// corner: one lookup a block.
const uint8_t* mosaic_source_row(const uint8_t* frame, int32_t row) {
    const int32_t block_h = (bg_mosaic_v & 15) + 1;
    return frame + (row / block_h) * block_h * static_cast<int32_t>(mode4_width);
}

void mode4_mosaic(const uint8_t* frame, int32_t row, const uint16_t* palette, uint16_t* dest) {
    const int32_t block_w = (bg_mosaic_h & 15) + 1;
    const uint8_t* src = mosaic_source_row(frame, row);
    for (int32_t j = 0; j < row_pixels; j += block_w) {
        const uint16_t colour = palette[src[j]];
        const int32_t end = j + block_w < row_pixels ? j + block_w : row_pixels;
        for (int32_t k = j; k < end; ++k) dest[k] = colour;
    }
}

// The same as indices, for a row with sprites over it.
void mode4_mosaic_indices(const uint8_t* frame, int32_t row, uint8_t* indices) {
    const int32_t block_w = (bg_mosaic_h & 15) + 1;
    const uint8_t* src = mosaic_source_row(frame, row);
    for (int32_t j = 0; j < row_pixels; j += block_w) {
        const int32_t end = j + block_w < row_pixels ? j + block_w : row_pixels;
        std::memset(indices + j, src[j], static_cast<size_t>(end - j));
    }
}

constexpr affine_bitmap mode4_bitmap = {mode4_width, mode4_pixels, 1};
constexpr affine_bitmap mode5_bitmap = {mode5_width, mode5_pixels, 2};

// A rotated or scaled mode 4 row (affine_rows.h): `emit(i, index)` gets each
// pixel's palette index, 0 (the fill) outside the bitmap.  Every offset,
// outside_bitmap too, lies inside the memory block, so the byte is read
// either way and the fill chosen after.
template <class Emit>
inline void mode4_affine_walk(const uint8_t* frame, int32_t row, Emit emit) {
    alignas(16) uint16_t offsets[row_pixels];
    affine_offsets(mode4_bitmap, row, offsets);
    for (int32_t i = 0; i < row_pixels; ++i) {
        const uint32_t index = frame[offsets[i]];
        emit(i, offsets[i] != outside_bitmap ? index : 0);
    }
}

// The same looked up in `palette`: each byte's colour is looked up either
// way and the fill chosen after, a select the compiler keeps branch-free.
void mode4_affine(const uint8_t* frame, int32_t row, const uint16_t* palette, uint16_t* dest) {
    alignas(16) uint16_t offsets[row_pixels];
    affine_offsets(mode4_bitmap, row, offsets);
    const uint16_t fill = palette[0];
    for (int32_t i = 0; i < row_pixels; ++i) {
        const uint32_t at = offsets[i];
        const uint16_t colour = palette[frame[at]];
        dest[i] = at != outside_bitmap ? colour : fill;
    }
}

void mode5_plain(const uint8_t* frame, int32_t row, uint16_t* dest) {
    if (row >= mode5_height) {
        std::memset(dest, 0, 480);
        return;
    }
    std::memcpy(dest, frame + row * static_cast<int32_t>(mode5_width * 2), mode5_width * 2);
    std::memset(dest + mode5_width, 0, (240 - mode5_width) * 2);
}

void mode5_affine(const uint8_t* frame, int32_t row, uint16_t* dest) {
    alignas(16) uint16_t offsets[row_pixels];
    affine_offsets(mode5_bitmap, row, offsets);
    for (int32_t i = 0; i < row_pixels; ++i) {
        const uint16_t colour = read16(frame + offsets[i]);
        dest[i] = offsets[i] != outside_bitmap ? colour : 0;
    }
}

bool affine_identity() {
    return bg2_ref_x == 0 && bg2_ref_y == 0 && bg2_pa == 0 && bg2_pb == 0 && bg2_pc == 0;
}

bool mosaic_on() { return bg_mosaic_h != 0 || bg_mosaic_v != 0; }

// A row without sprites, each mode in its own function: on the 32-bit
// build the loops keep every register (no aligned arrays in their frame).
__attribute__((noinline)) void draw_row(uint32_t mode, const uint8_t* frame, int32_t row, uint16_t* dest) {
    const uint16_t* palette = bg_palette();
    switch (mode) {
    case 3:
        std::memcpy(dest, gpu_memory + vram_offset + row * 480, 480);
        break;
    case 4:
        if (mosaic_on()) {
            mode4_mosaic(frame, row, palette, dest);
        } else if (affine_identity()) {
            write_indexed(palette, frame + row * static_cast<int32_t>(mode4_width), dest);
        } else {
            mode4_affine(frame, row, palette, dest);
        }
        break;
    case 5:
        if (affine_identity()) {
            mode5_plain(frame, row, dest);
        } else {
            mode5_affine(frame, row, dest);
        }
        break;
    default:
        // Modes 6 and 7: no background; the row keeps what it held.
        break;
    }
}

// A row with the sprites resolved into `sel`: mode 4 looks up each pixel once,
// from the sprite or from the frame; the direct-colour modes draw their row
// and the sprite pixels go over it.
__attribute__((noinline)) void draw_row_with_sprites(uint32_t mode, const uint8_t* frame, int32_t row,
                                                     const uint16_t* sel, uint16_t* dest) {
    const uint16_t* table = bg_palette();
    if (mode != 4) {
        draw_row(mode, frame, row, dest);
        write_selected(table, sel, dest);
        return;
    }
    alignas(16) uint8_t computed[row_pixels];
    const uint8_t* indices = computed;
    if (mosaic_on()) {
        mode4_mosaic_indices(frame, row, computed);
    } else if (affine_identity()) {
        indices = frame + row * static_cast<int32_t>(mode4_width);
    } else {
        mode4_affine_walk(frame, row, [&](int32_t i, uint32_t index) { computed[i] = static_cast<uint8_t>(index); });
    }
    write_selected_over(table, sel, indices, dest);
}

// Resolves the row's sprites and draws the row under them; false, with
// nothing drawn, when no sprite crosses the row.
__attribute__((noinline)) bool draw_row_under_sprites(uint32_t mode, const uint8_t* frame, int32_t row,
                                                      uint16_t* dest) {
    alignas(16) uint16_t sel[row_pixels];
    clear_selectors(sel);
    if (!resolve_sprite_row(row, sel)) return false;
    draw_row_with_sprites(mode, frame, row, sel, dest);
    return true;
}

// The row of a bitmap mode, with the sprites when `with_sprites`.
void compose_bitmap_row(bool with_sprites) {
    // BG2 is the bitmap: shown whatever the game wrote into its enable bit.
    io_write8(reg_dispcnt + 1, io_read8(reg_dispcnt + 1) | (dispcnt_bg2_on >> 8));

    const uint16_t dispcnt = io_read16(reg_dispcnt);
    const uint32_t mode = dispcnt & dispcnt_mode_mask;
    const int32_t row = current_line - 1;
    const uint8_t* frame = gpu_memory + vram_offset + ((dispcnt & dispcnt_frame_select) ? second_frame_offset : 0);
    uint16_t* dest = frame_buffer + row * screen_width;
    if (with_sprites && sprites_shown() && draw_row_under_sprites(mode, frame, row, dest)) return;
    draw_row(mode, frame, row, dest);
}

} // namespace

#ifdef PIXTREL_RENDERER_SEAM
void gpu_draw_bitmap() { compose_bitmap_row(false); }
#endif

void compose_bitmap_line() { compose_bitmap_row(true); }
