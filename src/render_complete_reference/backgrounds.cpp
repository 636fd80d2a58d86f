// The backgrounds, one pixel at a time: text (modes 0 and 1), affine (BG2 in
// mode 1, BG2 and BG3 in mode 2) and the bitmaps of modes 3-5 seen through
// BG2's transform.  Each function answers what its layer shows at one screen
// pixel, mosaic included; whether the layer is on is the caller's question.
#include <cstdint>

#include "render_complete_reference/block_reads.h"
#include "render_complete_reference/parts.h"

namespace complete_reference {

namespace {

constexpr uint16_t bgcnt_mosaic = 1u << 6;
constexpr uint16_t bgcnt_256_colours = 1u << 7;
constexpr uint16_t bgcnt_wrap = 1u << 13;
constexpr uint16_t dispcnt_frame_select = 1u << 4;

uint16_t bg_control(const uint8_t* block, int32_t bg) {
    return io16(block, reg_bg0cnt + 2 * static_cast<uint32_t>(bg & 3));
}
uint32_t char_base(uint16_t control) { return ((control >> 2) & 3) * 0x4000u; }
uint32_t screen_base(uint16_t control) { return ((control >> 8) & 31) * 0x800u; }
uint32_t size_code(uint16_t control) { return (control >> 14) & 3; }

// The screen column a pixel takes its colour from: with mosaic, the first
// column of its block (blocks start at x = 0, w, 2w, ...).
int32_t mosaic_column(const complete_line_input& input, uint16_t control, int32_t x) {
    if (!(control & bgcnt_mosaic)) return x;
    return x - x % bg_mosaic(input.block).width;
}

// The texel an affine layer shows at column x: the reference point plus x
// steps of (PA, PC), integer part (arithmetic shift: the coordinates are
// signed).
struct texel {
    int32_t x;
    int32_t y;
};
texel affine_texel(const complete_line_input& input, int32_t bg, int32_t x) {
    const int32_t i = bg == 3 ? 1 : 0;
    const uint32_t step = 0x10u * static_cast<uint32_t>(i);
    const int32_t pa = static_cast<int16_t>(io16(input.block, reg_bg2pa + step));
    const int32_t pc = static_cast<int16_t>(io16(input.block, reg_bg2pc + step));
    // 64-bit sums: a counter of any value (not only 28 bits) gives no overflow.
    const int64_t u = (static_cast<int64_t>(input.affine_x[i]) + static_cast<int64_t>(x) * pa) >> 8;
    const int64_t v = (static_cast<int64_t>(input.affine_y[i]) + static_cast<int64_t>(x) * pc) >> 8;
    return {static_cast<int32_t>(u), static_cast<int32_t>(v)};
}

} // namespace

mosaic_sizes bg_mosaic(const uint8_t* block) {
    const uint16_t m = io16(block, reg_mosaic);
    return {(m & 15) + 1, ((m >> 4) & 15) + 1};
}

mosaic_sizes sprite_mosaic(const uint8_t* block) {
    const uint16_t m = io16(block, reg_mosaic);
    return {((m >> 8) & 15) + 1, ((m >> 12) & 15) + 1};
}

bg_pixel text_bg_pixel(const complete_line_input& input, int32_t bg, int32_t x) {
    const uint8_t* block = input.block;
    const uint16_t control = bg_control(block, bg);
    const uint32_t hofs = io16(block, reg_bg0hofs + 4 * static_cast<uint32_t>(bg)) & 0x1FF;
    const uint32_t vofs = io16(block, reg_bg0vofs + 4 * static_cast<uint32_t>(bg)) & 0x1FF;

    int32_t line = input.line;
    if (control & bgcnt_mosaic) line -= line % bg_mosaic(block).height;
    const int32_t column = mosaic_column(input, control, x);

    // The point of the background's whole picture (256 or 512 each way).
    const uint32_t size = size_code(control);
    const uint32_t width_mask = (size & 1) ? 511 : 255;
    const uint32_t height_mask = (size & 2) ? 511 : 255;
    const uint32_t px = (static_cast<uint32_t>(column) + hofs) & width_mask;
    const uint32_t py = (static_cast<uint32_t>(line) + vofs) & height_mask;

    // Its 256 x 256 screen block: SC0 | SC1 side by side for 512 wide, SC0
    // over SC1 for 512 high, SC0 SC1 over SC2 SC3 for both.
    const uint32_t right = px >> 8, lower = py >> 8;
    uint32_t screen_block = 0;
    if (size == 1) screen_block = right;
    if (size == 2) screen_block = lower;
    if (size == 3) screen_block = lower * 2 + right;

    const uint32_t entry_offset =
        screen_base(control) + screen_block * 0x800 + ((py & 255) >> 3) * 64 + ((px & 255) >> 3) * 2;
    const uint16_t entry = bg_vram16(block, entry_offset);
    const uint32_t tile = entry & 0x3FF;
    uint32_t tx = px & 7, ty = py & 7;
    if (entry & (1u << 10)) tx = 7 - tx;
    if (entry & (1u << 11)) ty = 7 - ty;

    if (control & bgcnt_256_colours) {
        const uint8_t index = bg_vram8(block, char_base(control) + tile * 64 + ty * 8 + tx);
        return {index != 0, bg_colour(block, index)};
    }
    const uint8_t pair = bg_vram8(block, char_base(control) + tile * 32 + ty * 4 + tx / 2);
    const uint32_t colour = (tx & 1) ? pair >> 4 : pair & 15;
    return {colour != 0, bg_colour(block, (entry >> 12) * 16 + colour)};
}

bg_pixel affine_bg_pixel(const complete_line_input& input, int32_t bg, int32_t x) {
    const uint8_t* block = input.block;
    const uint16_t control = bg_control(block, bg);
    const int32_t size = 128 << size_code(control); // pixels each way
    texel t = affine_texel(input, bg, mosaic_column(input, control, x));

    if (control & bgcnt_wrap) {
        t.x &= size - 1;
        t.y &= size - 1;
    } else if (t.x < 0 || t.x >= size || t.y < 0 || t.y >= size) {
        return {false, 0};
    }

    // One byte a map entry, size / 8 entries a row; 256-colour tiles.
    const uint32_t map_offset =
        screen_base(control) + static_cast<uint32_t>((t.y >> 3) * (size >> 3) + (t.x >> 3));
    const uint32_t tile = bg_vram8(block, map_offset);
    const uint8_t index =
        bg_vram8(block, char_base(control) + tile * 64 + static_cast<uint32_t>((t.y & 7) * 8 + (t.x & 7)));
    return {index != 0, bg_colour(block, index)};
}

bg_pixel bitmap_bg_pixel(const complete_line_input& input, int32_t x) {
    const uint8_t* block = input.block;
    const int32_t mode = input.dispcnt & 7;
    const texel t = affine_texel(input, 2, mosaic_column(input, bg_control(block, 2), x));
    const int32_t width = mode == 5 ? 160 : 240;
    const int32_t height = mode == 5 ? 128 : 160;
    if (t.x < 0 || t.x >= width || t.y < 0 || t.y >= height) return {false, 0};

    const uint32_t pixel = static_cast<uint32_t>(t.y * width + t.x);
    // Modes 4 and 5 have two frames; mode 3 has one.
    const uint32_t frame = (mode != 3 && (input.dispcnt & dispcnt_frame_select)) ? 0xA000 : 0;
    if (mode == 4) {
        const uint8_t index = bitmap8(block, frame + pixel);
        return {index != 0, bg_colour(block, index)};
    }
    return {true, static_cast<uint16_t>(bitmap16(block, frame + pixel * 2) & 0x7FFF)};
}

} // namespace complete_reference
