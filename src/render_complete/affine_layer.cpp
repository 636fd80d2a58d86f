// The rows of the backgrounds drawn through a transform: the affine
// backgrounds of modes 1 and 2 and BG2's bitmaps of modes 3-5 (palette
// indices; the direct colours of modes 3 and 5).  Pixel i of
// the line shows the texel at (ref_x + PA i, ref_y + PC i), 8 fraction bits;
// outside the layer it is transparent, or an affine background with the
// wrap bit wraps round.  These loops are the scalar forms; with SSE2 the
// forms of affine_layer_sse2.cpp draw the same rows.
#include <cstdint>
#include <cstring>

#include "plugin/state.h"
#include "render_complete/affine_pixels.h"
#include "render_complete/complete_rows.h"
#include "render_complete/layer_pixels.h"

namespace {

struct affine_steps {
    int32_t pa, pc;
};

affine_steps steps_of(const uint8_t* block, int32_t layer) {
    const uint32_t bg = layer == 3 ? bg3_affine_offset : 0u;
    return {static_cast<int16_t>(io_reg(block, reg_bg2pa + bg)), static_cast<int16_t>(io_reg(block, reg_bg2pc + bg))};
}

} // namespace

bg_mosaic bg_mosaic_of(const uint8_t* block, int32_t layer, int32_t line) {
    const uint16_t cnt = io_reg(block, bgcnt_offset(layer));
    if ((cnt & bgcnt_mosaic) == 0) return {1, line};
    const uint16_t m = io_reg(block, reg_mosaic);
    const int32_t h = (m >> 4 & 15) + 1;
    return {(m & 15) + 1, line - line % h};
}

namespace {

// The texels of an affine background's row; `checked`: outside the layer a
// pixel is transparent (needless with wrap-around, or when both ends of the
// row lie inside); `covered`: pixels the layers in front decide are passed
// over.
struct affine_layer {
    const uint8_t* block;
    uint32_t char_base, screen_base;
    int32_t size_shift;
    bool wrap;
};

template <bool checked, bool covered>
void affine_pixels(const affine_layer& l, int32_t x, int32_t y, affine_steps s, row_cover cover, uint16_t* row) {
    const int32_t size = 1 << l.size_shift;
    const uint8_t* block = l.block;
    for (int32_t i = 0; i < complete_width; ++i, x += s.pa, y += s.pc) {
        if (covered && cover.decided(i)) {
            row[i] = row_transparent;
            continue;
        }
        int32_t tx = x >> 8, ty = y >> 8;
        if (checked && (static_cast<uint32_t>(tx) >= static_cast<uint32_t>(size) ||
                        static_cast<uint32_t>(ty) >= static_cast<uint32_t>(size))) {
            row[i] = row_transparent;
            continue;
        }
        tx &= size - 1; // wrap-around (the identity when inside)
        ty &= size - 1;
        const uint32_t map_address =
            l.screen_base + (static_cast<uint32_t>(ty >> 3) << (l.size_shift - 3)) + static_cast<uint32_t>(tx >> 3);
        const uint32_t tile = map_address < bg_vram_size ? block[map_address] : 0u;
        // At most 0xC000 + 255 * 64 + 63: always below 0x10000.
        const uint32_t c = block[l.char_base + tile * 64 + static_cast<uint32_t>(ty & 7) * 8 + static_cast<uint32_t>(tx & 7)];
        row[i] = pixel_index(c, c);
    }
}

} // namespace

void complete_affine_row(const uint8_t* block, int32_t layer, int32_t ref_x, int32_t ref_y, int32_t mosaic_width,
                         row_cover cover, uint16_t* row) {
    if (mosaic_width > 1) cover.depth = nullptr; // a mosaic block shows its first pixel
    const uint16_t cnt = io_reg(block, bgcnt_offset(layer));
    const affine_layer l{block, ((cnt >> 2) & 3u) * 0x4000, ((cnt >> 8) & 31u) * 0x800, 7 + (cnt >> 14),
                         (cnt & bgcnt_wrap) != 0};
    const affine_steps s = steps_of(block, layer);
    const int32_t size = 1 << l.size_shift;
    auto inside = [size](int32_t px, int32_t py) {
        return static_cast<uint32_t>(px >> 8) < static_cast<uint32_t>(size) &&
               static_cast<uint32_t>(py >> 8) < static_cast<uint32_t>(size);
    };
    const int32_t last = complete_width - 1;
    const bool checked = !l.wrap && !(inside(ref_x, ref_y) && inside(ref_x + last * s.pa, ref_y + last * s.pc));
    // The SSE2 form takes a map that lies wholly in the backgrounds' video RAM.
    const uint32_t map_bytes = 1u << (2 * (l.size_shift - 3));
    if (cpu_features.sse2 && l.screen_base + map_bytes <= bg_vram_size) {
        affine_pixels_sse2({block, l.char_base, l.screen_base, l.size_shift, checked}, ref_x, ref_y, s.pa, s.pc, cover,
                           row);
    } else if (cover.depth == nullptr) {
        (checked ? affine_pixels<true, false> : affine_pixels<false, false>)(l, ref_x, ref_y, s, cover, row);
    } else {
        (checked ? affine_pixels<true, true> : affine_pixels<false, true>)(l, ref_x, ref_y, s, cover, row);
    }
    if (mosaic_width > 1) apply_mosaic(row, mosaic_width);
}

namespace {

// Texels (x >> 8, y >> 8) of the bitmap for the row, stepping by the
// transform; `checked`: outside pixels are transparent (needless when both
// ends of the row lie inside, since the row is a straight line).
template <int32_t mode, bool checked, bool covered>
void bitmap_pixels(const uint8_t* block, uint32_t frame, int32_t x, int32_t y, affine_steps s, row_cover cover,
                   uint16_t* row) {
    constexpr int32_t width = mode == 5 ? 160 : 240;
    constexpr int32_t height = mode == 5 ? 128 : 160;
    for (int32_t i = 0; i < complete_width; ++i, x += s.pa, y += s.pc) {
        if (covered && cover.decided(i)) {
            row[i] = row_transparent;
            continue;
        }
        const int32_t tx = x >> 8, ty = y >> 8;
        if (checked && (static_cast<uint32_t>(tx) >= static_cast<uint32_t>(width) ||
                        static_cast<uint32_t>(ty) >= static_cast<uint32_t>(height))) {
            row[i] = row_transparent;
            continue;
        }
        const uint32_t pixel = static_cast<uint32_t>(ty * width + tx);
        if (mode == 4) {
            const uint32_t c = block[frame + pixel];
            row[i] = pixel_index(c, c);
        } else {
            row[i] = colour_at(block + frame + 2 * pixel);
        }
    }
}

// Pixels [first, end) of a row set to v, four at a time between the ends.
void fill_pixels(uint16_t* row, int32_t first, int32_t end, uint16_t v) {
    const uint64_t four = v * 0x0001000100010001ull;
    int32_t i = first;
    for (; i < end && (i & 3) != 0; ++i) row[i] = v;
    for (; i + 4 <= end; i += 4) std::memcpy(row + i, &four, 8);
    for (; i < end; ++i) row[i] = v;
}

// A row along one texel row of the bitmap (PC = 0) with no step (PA = 0:
// one texel across the line) or a step of one texel (PA = 256: a run of the
// texel row, (x + 256 i) >> 8 being (x >> 8) + i); false for other steps.
// Every pixel is written, those the layers in front decide too.
template <int32_t mode>
bool straight_bitmap_row(const uint8_t* block, uint32_t frame, int32_t x, int32_t y, affine_steps s, uint16_t* row) {
    const bool sse2 = cpu_features.sse2 != 0;
    auto fill = sse2 ? fill_pixels_sse2 : fill_pixels;
    constexpr int32_t width = mode == 5 ? 160 : 240;
    constexpr int32_t height = mode == 5 ? 128 : 160;
    if (s.pc != 0 || (s.pa != 0 && s.pa != 256)) return false;
    const int32_t ty = y >> 8, tx = x >> 8;
    const bool on_bitmap = static_cast<uint32_t>(ty) < static_cast<uint32_t>(height);
    const uint8_t* texels = block + frame + (on_bitmap ? static_cast<uint32_t>(ty) * width * (mode == 4 ? 1u : 2u) : 0u);
    auto texel = [texels](int32_t i) {
        if (mode == 4) return pixel_index(texels[i], texels[i]);
        return colour_at(texels + 2 * i);
    };
    // The run [first, end) of the line lies inside the bitmap.
    int32_t first = 0, end = 0;
    if (on_bitmap) {
        first = s.pa == 0 ? (static_cast<uint32_t>(tx) < width ? 0 : complete_width) : (tx < 0 ? -tx : 0);
        end = s.pa == 0 ? complete_width : (width - tx < complete_width ? width - tx : complete_width);
        if (first > complete_width) first = complete_width;
        if (end < first) end = first;
    }
    fill(row, 0, first, row_transparent);
    if (s.pa == 0) {
        if (first < end) fill(row, first, end, texel(tx));
    } else if (sse2) {
        bitmap_run_sse2(texels, mode == 4, tx, first, end, row);
    } else if (mode == 4) {
        for (int32_t i = first; i < end; ++i) row[i] = texel(tx + i);
    } else {
        // Direct colours four at a time, bit 15 dropped.
        int32_t i = first;
        for (; i + 4 <= end; i += 4) {
            uint64_t four;
            std::memcpy(&four, texels + 2 * (tx + i), 8);
            four &= 0x7FFF7FFF7FFF7FFFull;
            std::memcpy(row + i, &four, 8);
        }
        for (; i < end; ++i) row[i] = texel(tx + i);
    }
    fill(row, end, complete_width, row_transparent);
    return true;
}

template <int32_t mode>
void bitmap_row(const uint8_t* block, uint32_t frame, int32_t x, int32_t y, affine_steps s, row_cover cover,
                uint16_t* row) {
    constexpr int32_t width = mode == 5 ? 160 : 240;
    constexpr int32_t height = mode == 5 ? 128 : 160;
    auto inside = [](int32_t px, int32_t py) {
        return static_cast<uint32_t>(px >> 8) < static_cast<uint32_t>(width) &&
               static_cast<uint32_t>(py >> 8) < static_cast<uint32_t>(height);
    };
    if (straight_bitmap_row<mode>(block, frame, x, y, s, row)) return;
    const int32_t last = complete_width - 1;
    const bool all_inside = inside(x, y) && inside(x + last * s.pa, y + last * s.pc);
    if (cpu_features.sse2) {
        bitmap_pixels_sse2(block, mode, frame, !all_inside, x, y, s.pa, s.pc, cover, row);
    } else if (cover.depth == nullptr) {
        (all_inside ? bitmap_pixels<mode, false, false> : bitmap_pixels<mode, true, false>)(block, frame, x, y, s, cover, row);
    } else {
        (all_inside ? bitmap_pixels<mode, false, true> : bitmap_pixels<mode, true, true>)(block, frame, x, y, s, cover, row);
    }
}

} // namespace

void complete_bitmap_row(const uint8_t* block, uint16_t dispcnt, int32_t ref_x, int32_t ref_y, int32_t mosaic_width,
                         row_cover cover, uint16_t* row) {
    if (mosaic_width > 1) cover.depth = nullptr; // a mosaic block shows its first pixel
    const int32_t mode = dispcnt & 7;
    const uint32_t frame = (mode != 3 && (dispcnt & (1u << 4))) ? 0xA000u : 0u;
    const affine_steps s = steps_of(block, 2);
    if (mode == 3) {
        bitmap_row<3>(block, frame, ref_x, ref_y, s, cover, row);
    } else if (mode == 4) {
        bitmap_row<4>(block, frame, ref_x, ref_y, s, cover, row);
    } else {
        bitmap_row<5>(block, frame, ref_x, ref_y, s, cover, row);
    }
    // Without steps the row is one value throughout: mosaic leaves it.
    if (mosaic_width > 1 && (s.pa != 0 || s.pc != 0)) apply_mosaic(row, mosaic_width);
}
