// The sprite line buffer's pixel in a complete renderer pixel's story: the
// 128 OAM entries in order, as the complete reference fills the buffer
// (objects.cpp) within the line's time budget, each sprite that covers the
// pixel told with its attributes, affine group, the texel it shows and what
// it did to the buffer; and the buffer's read-out for the line on screen,
// where horizontal sprite mosaic holds a pixel (line.cpp).
#include <array>
#include <string>

#include "render_complete_reference/parts.h"
#include "story_complete_parts.h"

namespace complete_story {

namespace {

// ----------------------------------------------------------------- sprites

constexpr std::array<int32_t, 12> widths = {8, 16, 32, 64, 16, 32, 32, 64, 8, 8, 16, 32};
// Both tables are indexed by shape * 4 + size: shape 1, size 2 is entry 6, 32 by 16. Shape 3 has
// no entries, so decode has to reject it before the lookup.
constexpr std::array<int32_t, 12> heights = {8, 16, 32, 64, 8, 8, 16, 32, 16, 32, 32, 64};
const char* const mode_names[] = {"normal", "semi-transparent", "OBJ window"};

// w and h are the texture's size, box_w and box_h the area on screen, twice as large for double
// size. x can be negative, while y stays 0 to 255 and is compared modulo 256.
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
    // Bit 9 doubles the box of an affine sprite but hides any other. After a false return s is
    // only partly filled and must not be used.
    if (!s.affine && bit9) return why = "disabled", false;
    s.mode = (a0 >> 10) & 3;
    const uint32_t shape = a0 >> 14;
    if (s.mode == 3 || shape == 3) return why = "mode 3 or shape 3: not shown", false;
    s.tile = a2 & 0x3FF;
    // The bitmap takes up the first half of the sprite tile memory in these modes.
    if (bitmap_mode && s.tile < 512) return why = "tile below 512 in a bitmap mode", false;
    const uint32_t shape_size = shape * 4 + (a1 >> 14);
    s.w = widths[shape_size];
    s.h = heights[shape_size];
    s.double_size = s.affine && bit9;
    s.box_w = s.double_size ? 2 * s.w : s.w;
    s.box_h = s.double_size ? 2 * s.h : s.h;
    s.y = a0 & 0xFF;
    s.x = a1 & 0x1FF;
    // The 9 bits are a signed position: 508 becomes -4, a sprite partly past the left edge.
    if (s.x >= 256) s.x -= 512;
    s.group = (a1 >> 9) & 31;
    // In an affine entry bits 12 and 13 are part of the group number, so they must not be read as
    // flips.
    s.hflip = !s.affine && (a1 & (1u << 12));
    s.vflip = !s.affine && (a1 & (1u << 13));
    s.mosaic = (a0 & (1u << 12)) != 0;
    s.colours256 = (a0 & (1u << 13)) != 0;
    s.priority = static_cast<uint8_t>((a2 >> 10) & 3);
    s.bank = a2 >> 12;
    return true;
}

// Returns the sprite palette index of a texel inside the texture, 0 for transparent, and puts the
// byte's place in offset. With one_d the sprite's tiles follow each other; otherwise each tile row
// starts 32 tile numbers after the last.
uint32_t texture_index(const uint8_t* block, const sprite& s, bool one_d, int32_t tx, int32_t ty, uint32_t& offset) {
    const uint32_t tc = static_cast<uint32_t>(tx >> 3), tr = static_cast<uint32_t>(ty >> 3);
    const uint32_t fx = static_cast<uint32_t>(tx & 7), fy = static_cast<uint32_t>(ty & 7);
    const uint32_t across = static_cast<uint32_t>(s.w >> 3);
    if (s.colours256) {
        // Tile numbers count 32-byte units, so a 256-colour tile takes two. For a 16-pixel-wide
        // sprite at tile 8, texel (9, 8) is in tile 8 + 3 * 2 = 14 with one_d, else 8 + 32 + 2 =
        // 42.
        const uint32_t tile = one_d ? s.tile + (tr * across + tc) * 2 : (s.tile & ~1u) + tr * 32 + tc * 2;
        offset = cr::obj_tiles_offset + ((tile * 32 + fy * 8 + fx) & (cr::obj_tiles_size - 1));
        return cr::obj_tile8(block, tile * 32 + fy * 8 + fx);
    }
    const uint32_t tile = one_d ? s.tile + tr * across + tc : s.tile + tr * 32 + tc;
    offset = cr::obj_tiles_offset + ((tile * 32 + fy * 4 + fx / 2) & (cr::obj_tiles_size - 1));
    const uint8_t pair = cr::obj_tile8(block, tile * 32 + fy * 4 + fx / 2);
    const uint32_t colour = (fx & 1) ? pair >> 4 : pair & 15;
    // Colour 0 is transparent in every bank, so it must not become bank * 16. Bank 2 with colour 5
    // gives 37.
    return colour == 0 ? 0 : s.bank * 16 + colour;
}

bool texture_point(const uint8_t* block, const sprite& s, int32_t bx, int32_t by, int32_t& tx, int32_t& ty, story& st) {
    if (!s.affine) {
        tx = s.hflip ? s.w - 1 - bx : bx;
        ty = s.vflip ? s.h - 1 - by : by;
        return true;
    }
    // A group's parameters sit in the fourth halfword of four successive entries: group 2 reads
    // entries 8 to 11.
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
    // The box's centre maps to the texture's centre. For a 16-pixel-wide double-size sprite with
    // pa 256 and pb 0, bx 16 gives tx 8, and bx 0 gives -8, outside the texture.
    const int32_t dx = bx - s.box_w / 2, dy = by - s.box_h / 2;
    tx = ((pa * dx + pb * dy) >> 8) + s.w / 2;
    ty = ((pc * dx + pd * dy) >> 8) + s.h / 2;
    return tx >= 0 && tx < s.w && ty >= 0 && ty < s.h;
}

} // namespace

story sprite_story(const uint8_t* block, int32_t line, int32_t x, uint8_t& index, uint8_t& attr) {
    story list = story::new_list();
    index = 0;
    // The pixel starts empty at the lowest priority, 3. Every sprite is then judged against what
    // the earlier ones left in index and attr.
    attr = 3;
    const uint16_t dispcnt = io(block, cr::reg_dispcnt);
    const int32_t mode = dispcnt & 7;
    if (mode >= 6) return list;
    const bool one_d = (dispcnt & (1u << 6)) != 0;
    const cr::mosaic_sizes mosaic = cr::sprite_mosaic(block);
    const int32_t budget = cr::sprite_budget(dispcnt);
    int32_t cycles = 0; // taken by the entries before k
    for (uint32_t k = 0; k < 128; ++k) {
        const int32_t cost = cr::sprite_cycles(block, k, line);
        if (cost == 0) continue;
        // Only the entries before count, so a sprite that crosses the budget is still drawn: with
        // budget 1000, one starting at 990 is drawn and later ones are not. The cost is added
        // before the checks below because sprites that miss x use up time too.
        const bool over_budget = cycles >= budget;
        const int32_t before = cycles;
        cycles += cost;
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
        st.set("cycles", cost);
        if (over_budget) {
            st.set("result", "not drawn: the sprites before it on the line took " + std::to_string(before) +
                                 " cycles of the line's " + std::to_string(budget));
            list.push(st);
            continue;
        }
        // Mosaic takes the line at the start of the pixel's block here, and
        // the column too for an OBJ-window sprite; the other sprites' columns
        // are the read-out's matter.
        const bool window = s.mode == 2;
        int32_t sx = x, sy = line;
        if (s.mosaic) {
            if (window) sx -= sx % mosaic.width;
            sy -= sy % mosaic.height;
            st.set("mosaic_from", "(" + std::to_string(sx) + ", " + std::to_string(sy) + ")");
        }
        const int32_t bx = sx - s.x, by = (sy - s.y) & 255;
        // Snapping can leave the sprite: an OBJ-window sprite at x 5 with mosaic width 4 samples
        // column 4 for pixel 6, so bx is -1. Above the top edge, by wraps to a large value that
        // the box_h test catches.
        if (bx < 0 || bx >= s.box_w || by >= s.box_h) {
            st.set("result", "its mosaic block starts outside the sprite: leaves the pixel");
            list.push(st);
            continue;
        }
        st.set("box_point", "(" + std::to_string(bx) + ", " + std::to_string(by) + ")");
        int32_t tx, ty;
        uint32_t texel_index = 0;
        const bool inside = texture_point(block, s, bx, by, tx, ty, st);
        st.set("texel", "(" + std::to_string(tx) + ", " + std::to_string(ty) + ")");
        // Other mosaic sprites go on with texel_index 0, since even a transparent pixel can change
        // the priority and flags below.
        if (!inside && (window || !s.mosaic)) {
            st.set("result", "outside its texture: leaves the pixel");
            list.push(st);
            continue;
        }
        if (inside) {
            uint32_t offset = 0;
            texel_index = texture_index(block, s, one_d, tx, ty, offset);
            st.set("tile_data_offset", hex(offset, 5));
            st.set("colour_index", texel_index);
        } else {
            st.set("outside_its_texture", "a transparent pixel of a mosaic sprite");
        }
        // The sprite's own bits go with the priority it sets.
        const uint8_t own = static_cast<uint8_t>(s.priority | (s.mode == 1 ? obj_semi : 0) | (s.mosaic ? obj_mosaic : 0));
        const uint8_t stored = attr & obj_priority_mask;
        const char* result;
        if (s.mode == 2) {
            result = texel_index != 0 ? "marks the OBJ window" : "transparent: leaves the pixel";
            if (texel_index != 0) attr |= obj_window;
        } else if (texel_index != 0) {
            // At equal priority the earlier entry keeps the pixel. The OBJ window mark is carried
            // over, as it doesn't belong to the sprite that writes the colour.
            if (!(attr & obj_opaque) || stored > s.priority) {
                result = "writes its colour";
                index = static_cast<uint8_t>(texel_index);
                attr = static_cast<uint8_t>(own | obj_opaque | (attr & obj_window));
            } else {
                result = "behind the sprite pixel already there (same or smaller priority number)";
            }
        } else if (s.priority < stored) {
            result = "transparent, lowers the pixel's priority and sets its semi-transparent and mosaic flags to its own";
            // The earlier sprite's colour stays but takes this sprite's priority: a colour stored
            // at 2 moves to 1 under a transparent texel of priority 1.
            attr = static_cast<uint8_t>((attr & (obj_opaque | obj_window)) | own);
        } else {
            result = "transparent: leaves the pixel";
        }
        st.set("result", result);
        list.push(st);
    }
    return list;
}

// Walks up from column 0 because the held pixel depends on the columns before x. A from of -1
// means nothing is held.
read_out_pixel read_out_at(const complete_obj_line& objects, int32_t w, int32_t x) {
    read_out_pixel held{-1, 0, 0, nullptr};
    for (int32_t c = 0; c <= x; ++c) {
        const uint8_t a = objects.attr[c];
        if (!(a & obj_mosaic)) {
            held.from = -1;
            continue;
        }
        // The order of the tests decides the reason told. With w 4 and mosaic columns 2 to 5 of
        // equal priority, column 2 is taken as nothing is held, 3 repeats it, and 4 starts a
        // block.
        const char* why = c % w == 0         ? "the first column of a mosaic block"
                          : held.from < 0    ? "the first column of a mosaic sprite's run, with nothing held"
                          : (a & obj_priority_mask) < (held.attr & obj_priority_mask)
                              ? "its priority number is smaller than the held pixel's"
                              : nullptr;
        if (why != nullptr) held = {c, objects.index[c], a, why};
    }
    if (!(objects.attr[x] & obj_mosaic)) return {x, objects.index[x], objects.attr[x], nullptr};
    // Column x has the mosaic flag here, so the loop's last step has left a pixel held and from is
    // a real column.
    held.attr = static_cast<uint8_t>((held.attr & ~obj_window) | (objects.attr[x] & obj_window));
    return held;
}

} // namespace complete_story
