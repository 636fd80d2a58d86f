// The story of one pixel of the complete renderer, told the way its plain
// reference composes it (src/render_complete_reference): the window area of
// the pixel, each layer's pixel there with every value it was read from, the
// sprites the line buffer took the pixel from, the top two opaque layers by
// priority, and the colour effect with its arithmetic.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "explained_lines.h"
#include "render_complete_reference/block_reads.h"
#include "render_complete_reference/parts.h"

namespace cr = complete_reference;

namespace {

constexpr uint16_t dispcnt_forced_blank = 1u << 7;
constexpr uint16_t dispcnt_obj_on = 1u << 12;
constexpr uint16_t dispcnt_win0_on = 1u << 13;
constexpr uint16_t dispcnt_win1_on = 1u << 14;
constexpr uint16_t dispcnt_obj_window_on = 1u << 15;
constexpr int32_t layer_obj = 4;
constexpr int32_t layer_backdrop = 5;

const char* const layer_names[] = {"BG0", "BG1", "BG2", "BG3", "OBJ", "backdrop"};

std::string layer_list(uint32_t bits) {
    std::string s;
    for (int32_t k = 0; k < 5; ++k) {
        if (!(bits & (1u << k))) continue;
        if (!s.empty()) s += ' ';
        s += layer_names[k];
    }
    return s.empty() ? "none" : s;
}

uint16_t io(const uint8_t* block, uint32_t reg) { return cr::io16(block, reg); }

enum class bg_kind { none, text, affine, bitmap };
bg_kind bg_kind_of(int32_t mode, int32_t bg) {
    switch (mode) {
    case 0: return bg_kind::text;
    case 1: return bg < 2 ? bg_kind::text : bg == 2 ? bg_kind::affine : bg_kind::none;
    case 2: return bg >= 2 ? bg_kind::affine : bg_kind::none;
    case 3:
    case 4:
    case 5: return bg == 2 ? bg_kind::bitmap : bg_kind::none;
    default: return bg_kind::none;
    }
}

// ------------------------------------------------------------- the window

struct area_story {
    const char* name;
    uint8_t layers;
    bool effects;
};

bool within(uint16_t edges, int32_t p, int32_t limit) {
    const int32_t first = edges >> 8;
    const int32_t second = edges & 0xFF;
    const int32_t end = second < limit ? second : limit;
    if (first == second) return false;
    if (first < second) return p >= first && p < end;
    return p >= first || p < end;
}

area_story area_at(const complete_line_input& in, int32_t x, bool in_obj_window) {
    const uint16_t d = in.dispcnt;
    if (!(d & (dispcnt_win0_on | dispcnt_win1_on | dispcnt_obj_window_on))) return {"no window on", 0x1F, true};
    const uint16_t winin = io(in.block, cr::reg_winin), winout = io(in.block, cr::reg_winout);
    auto of = [](const char* name, uint8_t bits) { return area_story{name, static_cast<uint8_t>(bits & 0x1F), (bits & 0x20) != 0}; };
    if ((d & dispcnt_win0_on) && within(io(in.block, cr::reg_win0h), x, 240) && within(io(in.block, cr::reg_win0v), in.line, 160))
        return of("WIN0", static_cast<uint8_t>(winin));
    if ((d & dispcnt_win1_on) && within(io(in.block, cr::reg_win1h), x, 240) && within(io(in.block, cr::reg_win1v), in.line, 160))
        return of("WIN1", static_cast<uint8_t>(winin >> 8));
    if ((d & dispcnt_obj_window_on) && (d & dispcnt_obj_on) && in_obj_window) return of("OBJ window", static_cast<uint8_t>(winout >> 8));
    return of("outside", static_cast<uint8_t>(winout));
}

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

struct bg_result {
    bool opaque = false;
    uint16_t colour = 0;
    uint32_t palette_index = 0; // the BG palette entry read
    bool direct = false;        // a 16-bit bitmap colour, no palette
    story detail = story::new_object();
};

uint16_t bg_control(const uint8_t* block, int32_t bg) { return io(block, cr::reg_bg0cnt + 2 * static_cast<uint32_t>(bg)); }

story control_story(uint16_t c, bool affine) {
    story s = story::new_object();
    s.set("value", hex(c, 4));
    s.set("priority", static_cast<int32_t>(c & 3));
    s.set("char_base", hex(((c >> 2) & 3) * 0x4000u, 5));
    s.set("mosaic", (c & (1u << 6)) != 0);
    if (!affine) s.set("colours", (c & (1u << 7)) ? 256 : 16);
    s.set("screen_base", hex(((c >> 8) & 31) * 0x800u, 5));
    if (affine) s.set("wraps", (c & (1u << 13)) != 0);
    s.set("size", static_cast<int32_t>((c >> 14) & 3));
    return s;
}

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
        line -= line % cr::bg_mosaic(block).height;
        story& m = r.detail.add("mosaic", story::new_object());
        m.set("block_width", cr::bg_mosaic(block).width);
        m.set("block_height", cr::bg_mosaic(block).height);
        m.set("from_column", column);
        m.set("from_line", line);
    }
    const uint32_t size = (control >> 14) & 3;
    const uint32_t px = (static_cast<uint32_t>(column) + hofs) & ((size & 1) ? 511 : 255);
    const uint32_t py = (static_cast<uint32_t>(line) + vofs) & ((size & 2) ? 511 : 255);
    const uint32_t right = px >> 8, lower = py >> 8;
    uint32_t screen_block = 0;
    if (size == 1) screen_block = right;
    if (size == 2) screen_block = lower;
    if (size == 3) screen_block = lower * 2 + right;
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
        const uint32_t offset = char_base + tile * 32 + ty * 4 + tx / 2;
        const uint8_t pair = cr::bg_vram8(block, offset);
        const uint32_t colour = (tx & 1) ? pair >> 4 : pair & 15;
        map.set("palette_bank", static_cast<uint32_t>(entry >> 12));
        data.set("offset", hex(offset, 5));
        data.set("texel", "(" + std::to_string(tx) + ", " + std::to_string(ty) + ")");
        data.set("nibble", (tx & 1) ? "high" : "low");
        data.set("colour_index", colour);
        r.opaque = colour != 0;
        r.palette_index = (entry >> 12) * 16 + colour;
    }
    r.colour = cr::bg_colour(block, r.palette_index);
    return r;
}

story affine_story(const complete_line_input& in, int32_t bg, int32_t column) {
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
        r.opaque = true;
        r.direct = true;
        r.colour = value & 0x7FFF;
    }
    return r;
}

// ----------------------------------------------------------------- sprites

constexpr std::array<int32_t, 12> widths = {8, 16, 32, 64, 16, 32, 32, 64, 8, 8, 16, 32};
constexpr std::array<int32_t, 12> heights = {8, 16, 32, 64, 8, 8, 16, 32, 16, 32, 32, 64};
const char* const mode_names[] = {"normal", "semi-transparent", "OBJ window"};

struct sprite {
    int32_t x, y, w, h, box_w, box_h;
    bool affine, double_size, hflip, vflip, mosaic, colours256;
    uint32_t group, tile, bank, mode;
    uint8_t priority;
};

// False when the entry is not shown, with the reason.
bool decode(const uint8_t* block, uint32_t k, bool bitmap_mode, sprite& s, const char*& why) {
    const uint16_t a0 = cr::oam16(block, k, 0), a1 = cr::oam16(block, k, 1), a2 = cr::oam16(block, k, 2);
    s.affine = (a0 & (1u << 8)) != 0;
    const bool bit9 = (a0 & (1u << 9)) != 0;
    why = nullptr;
    if (!s.affine && bit9) return why = "disabled", false;
    s.mode = (a0 >> 10) & 3;
    const uint32_t shape = a0 >> 14;
    if (s.mode == 3 || shape == 3) return why = "mode 3 or shape 3: not shown", false;
    s.tile = a2 & 0x3FF;
    if (bitmap_mode && s.tile < 512) return why = "tile below 512 in a bitmap mode", false;
    const uint32_t shape_size = shape * 4 + (a1 >> 14);
    s.w = widths[shape_size];
    s.h = heights[shape_size];
    s.double_size = s.affine && bit9;
    s.box_w = s.double_size ? 2 * s.w : s.w;
    s.box_h = s.double_size ? 2 * s.h : s.h;
    s.y = a0 & 0xFF;
    s.x = a1 & 0x1FF;
    if (s.x >= 256) s.x -= 512;
    s.group = (a1 >> 9) & 31;
    s.hflip = !s.affine && (a1 & (1u << 12));
    s.vflip = !s.affine && (a1 & (1u << 13));
    s.mosaic = (a0 & (1u << 12)) != 0;
    s.colours256 = (a0 & (1u << 13)) != 0;
    s.priority = static_cast<uint8_t>((a2 >> 10) & 3);
    s.bank = a2 >> 12;
    return true;
}

uint32_t texture_index(const uint8_t* block, const sprite& s, bool one_d, int32_t tx, int32_t ty, uint32_t& offset) {
    const uint32_t tc = static_cast<uint32_t>(tx >> 3), tr = static_cast<uint32_t>(ty >> 3);
    const uint32_t fx = static_cast<uint32_t>(tx & 7), fy = static_cast<uint32_t>(ty & 7);
    const uint32_t across = static_cast<uint32_t>(s.w >> 3);
    if (s.colours256) {
        const uint32_t tile = one_d ? s.tile + (tr * across + tc) * 2 : (s.tile & ~1u) + tr * 32 + tc * 2;
        offset = cr::obj_tiles_offset + ((tile * 32 + fy * 8 + fx) & (cr::obj_tiles_size - 1));
        return cr::obj_tile8(block, tile * 32 + fy * 8 + fx);
    }
    const uint32_t tile = one_d ? s.tile + tr * across + tc : s.tile + tr * 32 + tc;
    offset = cr::obj_tiles_offset + ((tile * 32 + fy * 4 + fx / 2) & (cr::obj_tiles_size - 1));
    const uint8_t pair = cr::obj_tile8(block, tile * 32 + fy * 4 + fx / 2);
    const uint32_t colour = (fx & 1) ? pair >> 4 : pair & 15;
    return colour == 0 ? 0 : s.bank * 16 + colour;
}

bool texture_point(const uint8_t* block, const sprite& s, int32_t bx, int32_t by, int32_t& tx, int32_t& ty, story& st) {
    if (!s.affine) {
        tx = s.hflip ? s.w - 1 - bx : bx;
        ty = s.vflip ? s.h - 1 - by : by;
        return true;
    }
    const int32_t pa = static_cast<int16_t>(cr::oam16(block, s.group * 4 + 0, 3));
    const int32_t pb = static_cast<int16_t>(cr::oam16(block, s.group * 4 + 1, 3));
    const int32_t pc = static_cast<int16_t>(cr::oam16(block, s.group * 4 + 2, 3));
    const int32_t pd = static_cast<int16_t>(cr::oam16(block, s.group * 4 + 3, 3));
    story& g = st.add("affine_group", story::new_object());
    g.set("group", s.group);
    g.set("pa", pa);
    g.set("pb", pb);
    g.set("pc", pc);
    g.set("pd", pd);
    const int32_t dx = bx - s.box_w / 2, dy = by - s.box_h / 2;
    tx = ((pa * dx + pb * dy) >> 8) + s.w / 2;
    ty = ((pc * dx + pd * dy) >> 8) + s.h / 2;
    return tx >= 0 && tx < s.w && ty >= 0 && ty < s.h;
}

// The sprite line buffer's pixel at x, told sprite by sprite in OAM order;
// `index` and `attr` get the pixel as the buffer holds it at the end.
story sprite_story(const uint8_t* block, int32_t line, int32_t x, uint8_t& index, uint8_t& attr) {
    story list = story::new_list();
    index = 0;
    attr = 3;
    const uint16_t dispcnt = io(block, cr::reg_dispcnt);
    const int32_t mode = dispcnt & 7;
    if (mode >= 6) return list;
    const bool one_d = (dispcnt & (1u << 6)) != 0;
    const cr::mosaic_sizes mosaic = cr::obj_mosaic(block);
    for (uint32_t k = 0; k < 128; ++k) {
        sprite s;
        const char* why;
        if (!decode(block, k, mode >= 3, s, why)) continue;
        if (((line - s.y) & 255) >= s.box_h) continue;
        if (x < s.x || x >= s.x + s.box_w) continue;
        story st = story::new_object();
        st.set("oam_index", k);
        st.set("attributes", hex(cr::oam16(block, k, 0), 4) + " " + hex(cr::oam16(block, k, 1), 4) + " " +
                                 hex(cr::oam16(block, k, 2), 4));
        st.set("position", "(" + std::to_string(s.x) + ", " + std::to_string(s.y) + ")");
        st.set("size", std::to_string(s.w) + "x" + std::to_string(s.h) + (s.double_size ? " (double size)" : ""));
        st.set("mode", mode_names[s.mode]);
        st.set("priority", static_cast<uint32_t>(s.priority));
        st.set("colours", s.colours256 ? 256 : 16);
        if (!s.colours256) st.set("palette_bank", s.bank);
        if (s.hflip || s.vflip) st.set("flips", std::string(s.hflip ? "h" : "") + (s.vflip ? "v" : ""));
        int32_t sx = x, sy = line;
        if (s.mosaic) {
            sx -= sx % mosaic.width;
            sy -= sy % mosaic.height;
            st.set("mosaic_from", "(" + std::to_string(sx) + ", " + std::to_string(sy) + ")");
        }
        const int32_t bx = sx - s.x, by = (sy - s.y) & 255;
        if (bx < 0 || bx >= s.box_w || by >= s.box_h) {
            st.set("result", "its mosaic block starts outside the sprite: leaves the pixel");
            list.push(st);
            continue;
        }
        st.set("box_point", "(" + std::to_string(bx) + ", " + std::to_string(by) + ")");
        int32_t tx, ty;
        if (!texture_point(block, s, bx, by, tx, ty, st)) {
            st.set("texel", "(" + std::to_string(tx) + ", " + std::to_string(ty) + ")");
            st.set("result", "outside its texture: leaves the pixel");
            list.push(st);
            continue;
        }
        uint32_t offset = 0;
        const uint32_t texel_index = texture_index(block, s, one_d, tx, ty, offset);
        st.set("texel", "(" + std::to_string(tx) + ", " + std::to_string(ty) + ")");
        st.set("tile_data_offset", hex(offset, 5));
        st.set("colour_index", texel_index);
        const uint8_t stored = attr & obj_priority_mask;
        const char* result;
        if (s.mode == 2) {
            result = texel_index != 0 ? "marks the OBJ window" : "transparent: leaves the pixel";
            if (texel_index != 0) attr |= obj_window;
        } else if (texel_index != 0) {
            if (!(attr & obj_opaque) || stored > s.priority) {
                result = "writes its colour";
                index = static_cast<uint8_t>(texel_index);
                attr = static_cast<uint8_t>(s.priority | obj_opaque | (s.mode == 1 ? obj_semi : 0) | (attr & obj_window));
            } else {
                result = "behind the sprite pixel already there (same or smaller priority number)";
            }
        } else if (s.priority < stored) {
            result = "transparent, lowers the pixel's priority and sets its semi-transparent flag to its own";
            attr = static_cast<uint8_t>((attr & (obj_opaque | obj_window)) | s.priority | (s.mode == 1 ? obj_semi : 0));
        } else {
            result = "transparent: leaves the pixel";
        }
        st.set("result", result);
        list.push(st);
    }
    return list;
}

// -------------------------------------------------------------- composing

struct layer {
    int32_t kind;
    int32_t priority;
    uint16_t colour;
    bool semi;
};

bool in_front(const layer& a, const layer& b) {
    if (a.priority != b.priority) return a.priority < b.priority;
    const int32_t ra = a.kind == layer_obj ? -1 : a.kind, rb = b.kind == layer_obj ? -1 : b.kind;
    return ra < rb;
}

int32_t capped(uint32_t c) { return c > 16 ? 16 : static_cast<int32_t>(c); }
int32_t channel(uint16_t c, int32_t shift) { return (c >> shift) & 31; }
const char* const channel_names[] = {"red", "green", "blue"};

uint16_t blend_steps(uint16_t a, uint16_t b, int32_t eva, int32_t evb, story& steps) {
    uint16_t out = 0;
    for (int32_t n = 0; n < 3; ++n) {
        const int32_t shift = n * 5;
        const int32_t sum = channel(a, shift) * eva + channel(b, shift) * evb;
        const int32_t v = sum >> 4;
        const int32_t got = v > 31 ? 31 : v;
        steps.push(story::of(std::string(channel_names[n]) + ": (" + std::to_string(channel(a, shift)) + " * " +
                             std::to_string(eva) + " + " + std::to_string(channel(b, shift)) + " * " +
                             std::to_string(evb) + ") >> 4 = " + std::to_string(v) + (v > 31 ? ", capped at 31" : "")));
        out = static_cast<uint16_t>(out | got << shift);
    }
    return out;
}

uint16_t brightness_steps(uint16_t c, int32_t evy, bool up, story& steps) {
    uint16_t out = 0;
    for (int32_t n = 0; n < 3; ++n) {
        const int32_t shift = n * 5;
        const int32_t v = channel(c, shift);
        const int32_t got = up ? v + (((31 - v) * evy) >> 4) : v - ((v * evy) >> 4);
        steps.push(story::of(std::string(channel_names[n]) + ": " + std::to_string(v) +
                             (up ? " + (((31 - " + std::to_string(v) + ") * " : " - ((" + std::to_string(v) + " * ") +
                             std::to_string(evy) + ") >> 4) = " + std::to_string(got)));
        out = static_cast<uint16_t>(out | got << shift);
    }
    return out;
}

story palette_story(bool obj, uint32_t index, uint16_t value) {
    story p = story::new_object();
    p.set("palette", obj ? "OBJ" : "BG");
    p.set("entry", index);
    p.set("offset", hex((obj ? cr::obj_palette_offset : cr::bg_palette_offset) + index * 2, 5));
    p.set("value", hex(value, 4));
    return p;
}

} // namespace

story complete_line_story(const complete_explained_line& l) {
    const complete_line_input& in = l.input;
    const uint16_t written = io(in.block, cr::reg_dispcnt);
    story s = story::new_object();
    s.set("line", in.line);
    s.set("mode", static_cast<int32_t>(in.dispcnt & 7));
    s.set("dispcnt", hex(written, 4));
    s.set("dispcnt_in_effect", hex(in.dispcnt, 4));
    story& rules = s.add("rules", story::new_list());
    for (int32_t bit = 7; bit <= 12; ++bit) {
        const uint16_t m = static_cast<uint16_t>(1u << bit);
        if ((written & m) == (in.dispcnt & m)) continue;
        const char* name = bit == 7 ? "forced blank" : bit == 12 ? "OBJ" : layer_names[bit - 8];
        rules.push(story::of(std::string(name) + ((in.dispcnt & m) ? " still on: its switch-off is latched"
                                                                     : " still off: its switch-on waits in the latch")));
    }
    if (l.objects_filled_at >= 0 && l.objects_filled_at != in.line)
        rules.push(story::of("sprites from the line buffer filled at line " + std::to_string(l.objects_filled_at) +
                             "'s H-blank, a line ahead"));
    const int32_t mode = in.dispcnt & 7;
    if (mode >= 1 && mode <= 5) {
        story& counters = s.add("affine_counters", story::new_object());
        for (int32_t i = 0; i < 2; ++i) {
            if (i == 1 && mode != 2) continue;
            story& c = counters.add(i == 0 ? "BG2" : "BG3", story::new_object());
            c.set("x", in.affine_x[i]);
            c.set("y", in.affine_y[i]);
        }
    }
    if (in.shown_layers != shown_all) s.set("shown_by_the_settings", layer_list(in.shown_layers));
    return s;
}

story complete_pixel_story(const complete_explained_line& l, int32_t x, uint16_t& colour) {
    const complete_line_input& in = l.input;
    const uint8_t* block = in.block;
    story s = story::new_object();
    s.set("renderer", "complete");
    s.set("x", x);
    s.set("y", in.line);
    s.add("line", complete_line_story(l));
    if (in.dispcnt & dispcnt_forced_blank) {
        s.set("forced_blank", "DISPCNT bit 7 in effect: the line is white");
        colour = 0x7FFF;
        s.set("colour", hex(colour, 4));
        return s;
    }
    const int32_t mode = in.dispcnt & 7;
    const bool sprites = mode < 6;

    // The sprite line buffer, told from the block it was filled from.
    uint8_t obj_index = 0, obj_attr = 3;
    story sprite_list = sprite_story(l.objects_block != nullptr ? l.objects_block : block, in.line, x, obj_index, obj_attr);
    const uint8_t obj = l.objects.attr[x];
    const area_story area = area_at(in, x, sprites && (obj & obj_window));
    s.add("window", window_story(in, area));

    std::vector<layer> layers;
    story drawn = story::new_list(), left_out = story::new_list();
    std::vector<std::pair<layer, story>> told;
    auto leave_out = [&](const char* name, const char* why) {
        story o = story::new_object();
        o.set("layer", name);
        o.set("why", why);
        left_out.push(o);
    };
    for (int32_t bg = 0; bg < 4; ++bg) {
        const bg_kind kind = bg_kind_of(mode, bg);
        if (kind == bg_kind::none) continue;
        if (!(in.dispcnt & ((1u << 8) << bg))) { leave_out(layer_names[bg], "off in DISPCNT (as in effect)"); continue; }
        if (!(in.shown_layers & (1u << bg))) { leave_out(layer_names[bg], "hidden by the settings"); continue; }
        if (!(area.layers & (1u << bg))) { leave_out(layer_names[bg], "not let through by its window area"); continue; }
        bg_result p = kind == bg_kind::text ? text_pixel(in, bg, x) : kind == bg_kind::affine ? affine_pixel(in, bg, x) : bitmap_pixel(in, x);
        const uint16_t control = bg_control(block, bg);
        story t = story::new_object();
        t.set("layer", layer_names[bg]);
        t.set("kind", kind == bg_kind::text ? "text" : kind == bg_kind::affine ? "affine" : "bitmap");
        t.set("state", p.opaque ? "opaque" : "transparent");
        t.set("priority", static_cast<int32_t>(control & 3));
        t.add("control", control_story(control, kind != bg_kind::text));
        for (auto& m : p.detail.members) t.add(m.first, std::move(m.second));
        if (p.opaque && !p.direct) t.add("palette_entry", palette_story(false, p.palette_index, p.colour));
        if (p.opaque) t.set("colour", hex(p.colour, 4));
        told.push_back({{bg, static_cast<int32_t>(control & 3), p.colour, false}, std::move(t)});
        if (!p.opaque) told.back().first.priority = 99;
    }
    if (sprites) {
        story t = story::new_object();
        t.set("layer", "OBJ");
        t.set("sprites_in_oam_order", std::move(sprite_list));
        story& buffer = t.add("line_buffer", story::new_object());
        buffer.set("colour_index", static_cast<uint32_t>(l.objects.index[x]));
        buffer.set("priority", static_cast<uint32_t>(obj & obj_priority_mask));
        buffer.set("opaque", (obj & obj_opaque) != 0);
        buffer.set("semi_transparent", (obj & obj_semi) != 0);
        buffer.set("obj_window", (obj & obj_window) != 0);
        if (obj_index != l.objects.index[x] || obj_attr != obj)
            buffer.set("differs", "the sprites told give index " + std::to_string(obj_index) + ", attributes " +
                                      hex(obj_attr, 2) + ": the line buffer was not filled from this block");
        const bool on = (in.dispcnt & dispcnt_obj_on) && (in.shown_layers & shown_obj) && (area.layers & (1u << layer_obj));
        if (!(in.dispcnt & dispcnt_obj_on)) leave_out("OBJ", "off in DISPCNT (as in effect)");
        else if (!(in.shown_layers & shown_obj)) leave_out("OBJ", "hidden by the settings");
        else if (!(area.layers & (1u << layer_obj))) leave_out("OBJ", "not let through by its window area");
        if (on) {
            const bool opaque = (obj & obj_opaque) != 0;
            const uint16_t c = cr::obj_colour(block, l.objects.index[x]);
            t.set("state", opaque ? ((obj & obj_semi) ? "opaque, semi-transparent" : "opaque") : "transparent");
            t.set("priority", static_cast<uint32_t>(obj & obj_priority_mask));
            if (opaque) {
                t.add("palette_entry", palette_story(true, l.objects.index[x], c));
                t.set("colour", hex(c, 4));
            }
            told.push_back({{layer_obj, opaque ? obj & obj_priority_mask : 99, c, (obj & obj_semi) != 0}, std::move(t)});
        } else {
            s.add("sprites", std::move(t));
        }
    }
    // Front to back: the opaque layers by priority (a sprite first among
    // equals, then BG0, BG1, ...), the transparent ones after them.
    std::stable_sort(told.begin(), told.end(), [](const auto& a, const auto& b) { return in_front(a.first, b.first); });
    layer top = {layer_backdrop, 4, cr::bg_colour(block, 0), false};
    layer below = top;
    for (auto& t : told) {
        if (t.first.priority <= 3) {
            const layer& c = t.first;
            if (in_front(c, top)) { below = top; top = c; }
            else if (in_front(c, below)) { below = c; }
        }
        drawn.push(std::move(t.second));
    }
    story backdrop = story::new_object();
    backdrop.set("layer", "backdrop");
    backdrop.set("state", "opaque, behind every layer");
    backdrop.add("palette_entry", palette_story(false, 0, cr::bg_colour(block, 0)));
    drawn.push(backdrop);
    s.add("layers_front_to_back", std::move(drawn));
    s.add("layers_left_out", std::move(left_out));

    // The effect.
    const uint16_t bldcnt = io(block, cr::reg_bldcnt), bldalpha = io(block, cr::reg_bldalpha), bldy = io(block, cr::reg_bldy);
    const uint32_t effect = (bldcnt >> 6) & 3;
    const bool top_first = (bldcnt >> top.kind) & 1;
    const bool below_second = top.kind != layer_backdrop && ((bldcnt >> (8 + below.kind)) & 1);
    const int32_t eva = capped(bldalpha & 31), evb = capped((bldalpha >> 8) & 31), evy = capped(bldy & 31);
    story& e = s.add("effect", story::new_object());
    e.set("bldcnt", hex(bldcnt, 4));
    e.set("top", layer_names[top.kind]);
    e.set("top_colour", hex(top.colour, 4));
    if (top.kind != layer_backdrop) {
        e.set("below", layer_names[below.kind]);
        e.set("below_colour", hex(below.colour, 4));
    }
    e.set("top_is_first_target", top_first);
    e.set("below_is_second_target", below_second);
    e.set("window_lets_effects", area.effects);
    static const char* const effect_names[] = {"none", "alpha blend", "brighten", "darken"};
    e.set("bldcnt_effect", effect_names[effect]);
    story steps = story::new_list();
    if (top.semi && below_second) {
        e.set("applied", "alpha blend: a semi-transparent sprite over a second target, whatever BLDCNT's effect and the window");
        e.set("bldalpha", hex(bldalpha, 4));
        e.set("eva", eva);
        e.set("evb", evb);
        colour = blend_steps(top.colour, below.colour, eva, evb, steps);
    } else if (!area.effects || !top_first || effect == 0 || (effect == 1 && !below_second)) {
        e.set("applied", !area.effects ? "none: the window area has effects off"
                         : !top_first  ? "none: the top layer is no first target"
                         : effect == 0 ? "none"
                                       : "none: the layer below is no second target");
        colour = top.colour;
    } else if (effect == 1) {
        e.set("applied", "alpha blend");
        e.set("bldalpha", hex(bldalpha, 4));
        e.set("eva", eva);
        e.set("evb", evb);
        colour = blend_steps(top.colour, below.colour, eva, evb, steps);
    } else {
        e.set("applied", effect == 2 ? "brighten" : "darken");
        e.set("bldy", hex(bldy, 4));
        e.set("evy", evy);
        colour = brightness_steps(top.colour, evy, effect == 2, steps);
    }
    if (!steps.members.empty()) e.add("steps", std::move(steps));
    s.set("colour", hex(colour, 4));
    return s;
}
