// The window area and the backgrounds of a complete renderer pixel's story,
// each told as the complete reference finds it (windows.cpp,
// backgrounds.cpp): every register, map entry, tile byte and palette entry
// the pixel was read from.
#include <string>

#include "render_complete_reference/parts.h"
#include "story_complete_parts.h"

namespace complete_story {

// Works out, for one screen pixel, which window area it falls in and what a background shows
// there, and writes the values used on the way into story objects. area_at picks the area that
// window_story then describes; text_pixel, affine_pixel and bitmap_pixel go from the screen column
// through mosaic and scroll or affine steps to a memory read, and return opacity and colour beside
// the story. Nothing is kept between calls. The caller picks the function that fits the background
// and mode.
std::string layer_list(uint32_t bits) {
    std::string s;
    for (int32_t k = 0; k < 5; ++k) {
        if (!(bits & (1u << k))) continue;
        if (!s.empty()) s += ' ';
        s += layer_names[k];
    }
    return s.empty() ? "none" : s;
}



// ------------------------------------------------------------- the window


area_story area_at(const complete_line_input& in, int32_t x, bool in_obj_window) {
    const uint16_t d = in.dispcnt;
    if (!(d & (dispcnt_win0_on | dispcnt_win1_on | dispcnt_obj_window_on))) return {"no window on", 0x1F, true};
    const uint16_t winin = io(in.block, cr::reg_winin), winout = io(in.block, cr::reg_winout);
    // Bits 0 to 4 of a control byte are the layers and bit 5 the effects switch: 0x31 gives layers
    // 0x11, BG0 and OBJ, with effects on.
    auto of = [](const char* name, uint8_t bits) { return area_story{name, static_cast<uint8_t>(bits & 0x1F), (bits & 0x20) != 0}; };
    // The first match wins, in the order WIN0, WIN1, OBJ window, outside; another order would
    // change the area where windows overlap. A window must hold the pixel both across and down.
    if ((d & dispcnt_win0_on) && cr::window_within(io(in.block, cr::reg_win0h), x, 240) &&
        cr::window_within(io(in.block, cr::reg_win0v), in.line, 160))
        return of("WIN0", static_cast<uint8_t>(winin));
    if ((d & dispcnt_win1_on) && cr::window_within(io(in.block, cr::reg_win1h), x, 240) &&
        cr::window_within(io(in.block, cr::reg_win1v), in.line, 160))
        return of("WIN1", static_cast<uint8_t>(winin >> 8));
    // The OBJ window counts only while sprites are switched on too. Its control byte is the upper
    // half of WINOUT; the lower half serves the outside.
    if ((d & dispcnt_obj_window_on) && (d & dispcnt_obj_on) && in_obj_window) return of("OBJ window", static_cast<uint8_t>(winout >> 8));
    return of("outside", static_cast<uint8_t>(winout));
}

// The area must come from area_at for the same line input, as it is not worked out again here.
// With no window on, the story has no registers object.
story window_story(const complete_line_input& in, const area_story& a) {
    story w = story::new_object();
    w.set("area", a.name);
    w.set("layers", layer_list(a.layers));
    w.set("effects", a.effects);
    const uint8_t* b = in.block;
    if (in.dispcnt & (dispcnt_win0_on | dispcnt_win1_on | dispcnt_obj_window_on)) {
        story& r = w.add("registers", story::new_object());
        if (in.dispcnt & dispcnt_win0_on) {
            r.set("WIN0H", hex(io(b, cr::reg_win0h), 4));
            r.set("WIN0V", hex(io(b, cr::reg_win0v), 4));
        }
        if (in.dispcnt & dispcnt_win1_on) {
            r.set("WIN1H", hex(io(b, cr::reg_win1h), 4));
            r.set("WIN1V", hex(io(b, cr::reg_win1v), 4));
        }
        r.set("WININ", hex(io(b, cr::reg_winin), 4));
        r.set("WINOUT", hex(io(b, cr::reg_winout), 4));
    }
    return w;
}

// ------------------------------------------------------------ backgrounds

uint16_t bg_control(const uint8_t* block, int32_t bg) { return io(block, cr::reg_bg0cnt + 2 * static_cast<uint32_t>(bg)); }

story control_story(uint16_t c, bool affine) {
    story s = story::new_object();
    s.set("value", hex(c, 4));
    s.set("priority", static_cast<int32_t>(c & 3));
    // Tile bases step by 16 KB and map bases by 2 KB: control 0x1F08 gives 0x8000 and 0xF800.
    s.set("char_base", hex(((c >> 2) & 3) * 0x4000u, 5));
    s.set("mosaic", (c & (1u << 6)) != 0);
    if (!affine) s.set("colours", (c & (1u << 7)) ? 256 : 16);
    s.set("screen_base", hex(((c >> 8) & 31) * 0x800u, 5));
    if (affine) s.set("wraps", (c & (1u << 13)) != 0);
    s.set("size", static_cast<int32_t>((c >> 14) & 3));
    return s;
}

// Moves a column back to the start of its mosaic block, counted from the screen's left edge: with
// width 4, columns 8 to 11 give 8. The width is a divisor, so it must not be 0.
int32_t mosaic_column(const uint8_t* block, uint16_t control, int32_t x) {
    if (!(control & (1u << 6))) return x;
    return x - x % cr::bg_mosaic(block).width;
}

bg_result text_pixel(const complete_line_input& in, int32_t bg, int32_t x) {
    bg_result r;
    const uint8_t* block = in.block;
    const uint16_t control = bg_control(block, bg);
    const uint32_t hofs = io(block, cr::reg_bg0hofs + 4 * static_cast<uint32_t>(bg)) & 0x1FF;
    const uint32_t vofs = io(block, cr::reg_bg0vofs + 4 * static_cast<uint32_t>(bg)) & 0x1FF;
    int32_t line = in.line;
    const int32_t column = mosaic_column(block, control, x);
    if (control & (1u << 6)) {
        // The line and column are snapped before the scroll is added, so mosaic blocks stay fixed
        // to the screen while the layer moves under them.
        line -= line % cr::bg_mosaic(block).height;
        story& m = r.detail.add("mosaic", story::new_object());
        m.set("block_width", cr::bg_mosaic(block).width);
        m.set("block_height", cr::bg_mosaic(block).height);
        m.set("from_column", column);
        m.set("from_line", line);
    }
    const uint32_t size = (control >> 14) & 3;
    // Bit 0 of the size doubles the width and bit 1 the height. The mask makes the layer repeat:
    // column 200 with scroll 100 reads x 44 on a 256-pixel layer and 300 on a 512-pixel one.
    const uint32_t px = (static_cast<uint32_t>(column) + hofs) & ((size & 1) ? 511 : 255);
    const uint32_t py = (static_cast<uint32_t>(line) + vofs) & ((size & 2) ? 511 : 255);
    const uint32_t right = px >> 8, lower = py >> 8;
    uint32_t screen_block = 0;
    // A screen block covers 256 by 256 pixels. The second block lies to the right in size 1 and
    // below in size 2; size 3 numbers four blocks row by row.
    if (size == 1) screen_block = right;
    if (size == 2) screen_block = lower;
    if (size == 3) screen_block = lower * 2 + right;
    // An entry takes 2 bytes and a row of 32 takes 64. Size 1, screen base 0 and point (300, 20)
    // give block 1, row 2, column 5: 0x800 + 128 + 10 = 0x88A.
    const uint32_t entry_offset = ((control >> 8) & 31) * 0x800u + screen_block * 0x800 + ((py & 255) >> 3) * 64 + ((px & 255) >> 3) * 2;
    const uint16_t entry = cr::bg_vram16(block, entry_offset);
    const uint32_t tile = entry & 0x3FF;
    uint32_t tx = px & 7, ty = py & 7;
    if (entry & (1u << 10)) tx = 7 - tx;
    if (entry & (1u << 11)) ty = 7 - ty;

    story& scroll = r.detail.add("scroll", story::new_object());
    scroll.set("h", hofs);
    scroll.set("v", vofs);
    story& point = r.detail.add("point", story::new_object());
    point.set("x", px);
    point.set("y", py);
    story& map = r.detail.add("map_entry", story::new_object());
    map.set("offset", hex(entry_offset, 5));
    map.set("value", hex(entry, 4));
    map.set("tile", tile);
    map.set("hflip", (entry & (1u << 10)) != 0);
    map.set("vflip", (entry & (1u << 11)) != 0);
    // Base 31 with screen block 3 starts at 0x11000, so a map can run past the end. The entry of 0
    // is still followed, as tile 0 without flips.
    if (entry_offset >= cr::bg_vram_size) map.set("note", "past the backgrounds' video RAM: reads as 0");
    story& data = r.detail.add("tile_data", story::new_object());
    const uint32_t char_base = ((control >> 2) & 3) * 0x4000u;
    if (control & (1u << 7)) {
        const uint32_t offset = char_base + tile * 64 + ty * 8 + tx;
        const uint8_t index = cr::bg_vram8(block, offset);
        data.set("offset", hex(offset, 5));
        data.set("texel", "(" + std::to_string(tx) + ", " + std::to_string(ty) + ")");
        data.set("colour_index", static_cast<uint32_t>(index));
        r.opaque = index != 0;
        r.palette_index = index;
    } else {
        // Each byte holds two texels, the left one in the low nibble: tx 5 reads the high nibble
        // of the row's byte 2.
        const uint32_t offset = char_base + tile * 32 + ty * 4 + tx / 2;
        const uint8_t pair = cr::bg_vram8(block, offset);
        const uint32_t colour = (tx & 1) ? pair >> 4 : pair & 15;
        map.set("palette_bank", static_cast<uint32_t>(entry >> 12));
        data.set("offset", hex(offset, 5));
        data.set("texel", "(" + std::to_string(tx) + ", " + std::to_string(ty) + ")");
        data.set("nibble", (tx & 1) ? "high" : "low");
        data.set("colour_index", colour);
        r.opaque = colour != 0;
        // Colour 0 of bank 3 still yields index 48 and that entry's colour, so opaque has to be
        // checked before the colour is used.
        r.palette_index = (entry >> 12) * 16 + colour;
    }
    r.colour = cr::bg_colour(block, r.palette_index);
    return r;
}

story affine_story(const complete_line_input& in, int32_t bg, int32_t column) {
    // Background 3 has the second counter pair and its parameters 0x10 bytes further on; any other
    // number is treated as background 2.
    const int32_t i = bg == 3 ? 1 : 0;
    const uint32_t step = 0x10u * static_cast<uint32_t>(i);
    story s = story::new_object();
    s.set("counter_x", in.affine_x[i]);
    s.set("counter_y", in.affine_y[i]);
    s.set("pa", static_cast<int32_t>(static_cast<int16_t>(io(in.block, cr::reg_bg2pa + step))));
    s.set("pc", static_cast<int32_t>(static_cast<int16_t>(io(in.block, cr::reg_bg2pc + step))));
    s.set("column", column);
    return s;
}

// The texel of an affine layer: the reference point plus x steps, integer part.
void affine_texel(const complete_line_input& in, int32_t bg, int32_t x, int32_t& u, int32_t& v) {
    const int32_t i = bg == 3 ? 1 : 0;
    const uint32_t step = 0x10u * static_cast<uint32_t>(i);
    const int32_t pa = static_cast<int16_t>(io(in.block, cr::reg_bg2pa + step));
    const int32_t pc = static_cast<int16_t>(io(in.block, cr::reg_bg2pc + step));
    // The sum has 8 fraction bits, and the shift rounds down: -1 becomes texel -1 and not 0, which
    // keeps points just left of the layer outside it. The products are summed in 64 bits so that
    // they can't overflow. The counters hold the position of column 0, so only the steps along the
    // line, pa and pc, are needed.
    u = static_cast<int32_t>((static_cast<int64_t>(in.affine_x[i]) + static_cast<int64_t>(x) * pa) >> 8);
    v = static_cast<int32_t>((static_cast<int64_t>(in.affine_y[i]) + static_cast<int64_t>(x) * pc) >> 8);
}

bg_result affine_pixel(const complete_line_input& in, int32_t bg, int32_t x) {
    bg_result r;
    const uint8_t* block = in.block;
    const uint16_t control = bg_control(block, bg);
    const int32_t size = 128 << ((control >> 14) & 3);
    const int32_t column = mosaic_column(block, control, x);
    int32_t u, v;
    affine_texel(in, bg, column, u, v);
    story& a = r.detail.add("affine", affine_story(in, bg, column));
    a.set("texel", "(" + std::to_string(u) + ", " + std::to_string(v) + ")");
    a.set("size", size);
    // The size is a power of two, so the mask wraps negative points as well: on size 128, -1
    // becomes 127.
    if (control & (1u << 13)) {
        if (u < 0 || u >= size || v < 0 || v >= size) {
            a.set("wrapped_to", "(" + std::to_string(u & (size - 1)) + ", " + std::to_string(v & (size - 1)) + ")");
        }
        u &= size - 1;
        v &= size - 1;
    } else if (u < 0 || u >= size || v < 0 || v >= size) {
        a.set("outside", "the texel lies outside the layer, which does not wrap: transparent");
        return r;
    }
    // An affine map is one grid of single-byte tile numbers, with no screen blocks, flips or
    // banks: on size 256, texel (20, 9) is entry 1 * 32 + 2 = 34.
    const uint32_t map_offset = ((control >> 8) & 31) * 0x800u + static_cast<uint32_t>((v >> 3) * (size >> 3) + (u >> 3));
    const uint32_t tile = cr::bg_vram8(block, map_offset);
    const uint32_t data_offset = ((control >> 2) & 3) * 0x4000u + tile * 64 + static_cast<uint32_t>((v & 7) * 8 + (u & 7));
    const uint8_t index = cr::bg_vram8(block, data_offset);
    story& map = r.detail.add("map_entry", story::new_object());
    map.set("offset", hex(map_offset, 5));
    map.set("tile", tile);
    story& data = r.detail.add("tile_data", story::new_object());
    data.set("offset", hex(data_offset, 5));
    data.set("colour_index", static_cast<uint32_t>(index));
    r.opaque = index != 0;
    r.palette_index = index;
    r.colour = cr::bg_colour(block, index);
    return r;
}

// Bitmaps are placed by background 2's mosaic bit, counters and parameters. Its wrap bit is not
// consulted, so a point outside is transparent.
bg_result bitmap_pixel(const complete_line_input& in, int32_t x) {
    bg_result r;
    const uint8_t* block = in.block;
    const int32_t mode = in.dispcnt & 7;
    const int32_t column = mosaic_column(block, bg_control(block, 2), x);
    int32_t u, v;
    affine_texel(in, 2, column, u, v);
    story& a = r.detail.add("affine", affine_story(in, 2, column));
    a.set("texel", "(" + std::to_string(u) + ", " + std::to_string(v) + ")");
    const int32_t width = mode == 5 ? 160 : 240, height = mode == 5 ? 128 : 160;
    if (u < 0 || u >= width || v < 0 || v >= height) {
        a.set("outside", "the point lies outside the bitmap: transparent");
        return r;
    }
    const uint32_t pixel = static_cast<uint32_t>(v * width + u);
    // Mode 3 fills 240 * 160 * 2 = 76800 bytes, which leaves no room for a second frame, so the
    // frame bit is ignored there.
    const uint32_t frame = (mode != 3 && (in.dispcnt & (1u << 4))) ? 0xA000 : 0;
    story& bm = r.detail.add("bitmap", story::new_object());
    bm.set("frame", frame != 0 ? 1 : 0);
    if (mode == 4) {
        const uint8_t index = cr::bitmap8(block, frame + pixel);
        bm.set("offset", hex(frame + pixel, 5));
        bm.set("colour_index", static_cast<uint32_t>(index));
        r.opaque = index != 0;
        r.palette_index = index;
        r.colour = cr::bg_colour(block, index);
    } else {
        const uint32_t offset = frame + pixel * 2;
        const uint16_t value = cr::bitmap16(block, offset);
        bm.set("offset", hex(offset, 5));
        bm.set("value", hex(value, 4));
        // A 16-bit pixel has no transparent value, so even 0 is opaque. With direct set,
        // palette_index keeps its default and means nothing.
        r.opaque = true;
        r.direct = true;
        r.colour = value & 0x7FFF;
    }
    return r;
}

} // namespace complete_story
