// The bitmap modes: BG2 shows a picture held in video RAM.  Mode 3 is a
// 240 x 160 picture of 16-bit colours, mode 4 two 240 x 160 frames of
// palette indices, mode 5 two 160 x 128 frames of 16-bit colours.  Modes 6
// and 7 have no background.
#include <cstdint>
#include <cstring>

#include "plugin/memory_map.h"
#include "plugin/state.h"
#include "render/render_state.h"
#include "render/wrapping.h"
#include "render_reference/reference.h"

namespace reference {

namespace {

constexpr uint32_t second_frame_offset = 0xA000;
constexpr int32_t mode4_width = 240;
constexpr int32_t mode4_pixels = 240 * 160;
constexpr int32_t mode5_width = 160;
constexpr int32_t mode5_height = 128;
constexpr int32_t mode5_pixels = 160 * 128;

void draw_mode3(int32_t row, uint16_t* dest) {
    std::memcpy(dest, gpu_memory + vram_offset + row * 480, 480);
}

void draw_mode4_plain(const uint8_t* frame, int32_t row, uint16_t* dest) {
    const uint16_t* palette = bg_palette();
    const uint8_t* src = frame + row * mode4_width;
    for (int32_t j = 0; j < 240; ++j) dest[j] = palette[src[j]];
}

// Every pixel of a mosaic block shows the source pixel at its top-left corner.
void draw_mode4_mosaic(const uint8_t* frame, int32_t row, uint16_t* dest) {
    const uint16_t* palette = bg_palette();
    const int32_t block_w = (bg_mosaic_h & 15) + 1;
    const int32_t block_h = (bg_mosaic_v & 15) + 1;
    const uint8_t* src = frame + (row / block_h) * block_h * mode4_width;
    for (int32_t j = 0; j < 240; j += block_w) {
        const uint16_t colour = palette[src[j]];
        const int32_t end = j + block_w < 240 ? j + block_w : 240;
        for (int32_t k = j; k < end; ++k) dest[k] = colour;
    }
}

void draw_mode5_plain(const uint8_t* frame, int32_t row, uint16_t* dest) {
    if (row >= mode5_height) {
        std::memset(dest, 0, 480);
        return;
    }
    std::memcpy(dest, frame + row * (mode5_width * 2), mode5_width * 2);
    std::memset(dest + mode5_width, 0, (240 - mode5_width) * 2);
}

// The source of screen pixel (i, row) is column (XA >> 8) + i of linear
// row position (YA >> 8) + row * W, with XA and YA stepped by one addition
// each per pixel; positions outside the bitmap take the fill value.
void draw_mode4_affine(const uint8_t* frame, int32_t row, uint16_t* dest) {
    const uint16_t* palette = bg_palette();
    const uint16_t fill = palette[0];
    int32_t xa = bg2_ref_x;
    int32_t ya = wrapping_mul(bg2_ref_y, mode4_width);
    const int32_t ys = wrapping_mul(bg2_pc, mode4_width);
    const int32_t pa = bg2_pa;
    const int32_t row_start = row * mode4_width;
    for (int32_t i = 0; i < 240; ++i) {
        const int32_t u = (xa >> 8) + i;
        const int32_t l = (ya >> 8) + row_start;
        if (static_cast<uint32_t>(u) < static_cast<uint32_t>(mode4_width) &&
            static_cast<uint32_t>(l) < static_cast<uint32_t>(mode4_pixels)) {
            dest[i] = palette[frame[row_base_240[l] + u]];
        } else {
            dest[i] = fill;
        }
        xa = wrapping_add(xa, pa);
        ya = wrapping_add(ya, ys);
    }
}

void draw_mode5_affine(const uint8_t* frame, int32_t row, uint16_t* dest) {
    int32_t xa = bg2_ref_x;
    int32_t ya = wrapping_mul(bg2_ref_y, mode5_width);
    const int32_t ys = wrapping_mul(bg2_pc, mode5_width);
    const int32_t pa = bg2_pa;
    const int32_t row_start = row * mode5_width;
    for (int32_t i = 0; i < 240; ++i) {
        const int32_t u = (xa >> 8) + i;
        const int32_t l = (ya >> 8) + row_start;
        if (static_cast<uint32_t>(u) < static_cast<uint32_t>(mode5_width) &&
            static_cast<uint32_t>(l) < static_cast<uint32_t>(mode5_pixels)) {
            dest[i] = read16(frame + row_base_160[l] + 2 * u);
        } else {
            dest[i] = 0;
        }
        xa = wrapping_add(xa, pa);
        ya = wrapping_add(ya, ys);
    }
}

bool affine_identity() {
    return bg2_ref_x == 0 && bg2_ref_y == 0 && bg2_pa == 0 && bg2_pb == 0 && bg2_pc == 0;
}

} // namespace

void gpu_draw_bitmap() {
    // BG2 is the bitmap: shown whatever the game wrote into its enable bit.
    io_write8(reg_dispcnt + 1, io_read8(reg_dispcnt + 1) | (dispcnt_bg2_on >> 8));

    const uint16_t dispcnt = io_read16(reg_dispcnt);
    const int32_t row = current_line - 1;
    const uint8_t* frame = gpu_memory + vram_offset + ((dispcnt & dispcnt_frame_select) ? second_frame_offset : 0);
    uint16_t* dest = frame_buffer + row * screen_width;

    switch (dispcnt & dispcnt_mode_mask) {
    case 3:
        draw_mode3(row, dest);
        break;
    case 4:
        if (bg_mosaic_h != 0 || bg_mosaic_v != 0) {
            draw_mode4_mosaic(frame, row, dest);
        } else if (affine_identity()) {
            draw_mode4_plain(frame, row, dest);
        } else {
            draw_mode4_affine(frame, row, dest);
        }
        break;
    case 5:
        if (affine_identity()) {
            draw_mode5_plain(frame, row, dest);
        } else {
            draw_mode5_affine(frame, row, dest);
        }
        break;
    default:
        // Modes 6 and 7: no background; the row keeps what it held.
        break;
    }
}

} // namespace reference
