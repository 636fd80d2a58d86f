// The layers of a classic renderer pixel's story, each told the way the
// reference draws it over the row: the text backgrounds with their effects
// (text_bg.cpp, effects.cpp), the bitmaps (bitmap.cpp) and the sprites
// (objects.cpp), every value read and the pixel each leaves.
#include <string>
#include <vector>

#include "plugin/memory_map.h"
#include "render/render_state.h"
#include "story_classic_parts.h"

namespace classic_story {

namespace {

constexpr uint32_t io_at = io_offset;
// Distance in bytes from the first bitmap frame to the second, added when DISPCNT's frame select
// bit is set. Mode 3 leaves it out, since its rows start from 0.
constexpr uint32_t second_frame_offset = 0xA000;

uint16_t io16(const uint8_t* b, uint32_t reg) { return read16(b + io_at + reg); }
// The scroll registers are read 32 bits wide, so the halfword after the wanted one comes along in
// the upper bits. text_background masks the result with 0x1FF, which drops it.
uint32_t io32(const uint8_t* b, uint32_t reg) { return read32(b + io_at + reg); }
// The index counts palette entries, not bytes; each entry is two bytes, so entry 53 is read 106
// bytes into the palette.
uint16_t bg_entry(const uint8_t* b, uint32_t i) { return read16(b + bg_palette_offset + 2 * i); }
uint16_t obj_entry(const uint8_t* b, uint32_t i) { return read16(b + obj_palette_offset + 2 * i); }

// In the order of the 5-bit fields of a colour from bit 0 up, so that channel n sits at shift 5 *
// n in the loops below.
const char* const channel_names[] = {"red", "green", "blue"};

// The blend of the row pass (effect_kernels.h): ((a * eva) >> 4) + ((b * evb) >> 4), at most 31.
uint16_t blend(uint16_t a, uint16_t b, int32_t eva, int32_t evb, story* steps) {
    uint16_t out = 0;
    for (int32_t n = 0; n < 3; ++n) {
        const int32_t shift = 5 * n;
        const int32_t ca = (a >> shift) & 31, cb = (b >> shift) & 31;
        // Each product is shifted on its own before the sum, so both fractions are lost: channels
        // 1 and 1 with weights 8 and 8 give 0 + 0, where summing first would give 1. The complete
        // renderer's blend_steps sums first, so the two are not interchangeable.
        const int32_t v = ((ca * eva) >> 4) + ((cb * evb) >> 4);
        // Two weights of 16 on channels of 31 make 62. Without the cap the extra bit would run
        // into the next channel's field.
        const int32_t got = v > 31 ? 31 : v;
        // The text is optional: with a null `steps` the colour is still worked out and nothing is
        // told.
        if (steps != nullptr)
            steps->push(story::of(std::string(channel_names[n]) + ": ((" + std::to_string(ca) + " * " + std::to_string(eva) +
                                  ") >> 4) + ((" + std::to_string(cb) + " * " + std::to_string(evb) + ") >> 4) = " +
                                  std::to_string(v) + (v > 31 ? ", capped at 31" : "")));
        out = static_cast<uint16_t>(out | got << shift);
    }
    return out;
}

uint16_t brightness(uint16_t c, int32_t evy, bool up, story* steps) {
    // The coefficient may come in above 16 because text_background passes BLDY's field on
    // uncapped. At 16 a channel has already reached 31 or 0; a larger weight would carry it past
    // the end of its range.
    const int32_t w = evy > 16 ? 16 : evy;
    uint16_t out = 0;
    for (int32_t n = 0; n < 3; ++n) {
        const int32_t shift = 5 * n;
        const int32_t v = (c >> shift) & 31;
        // Brightening moves the channel towards 31 by a share of what is missing, darkening
        // towards 0 by a share of what is there. With v = 10 and w = 8, up gives 10 + (168 >> 4) =
        // 20 and down gives 10 - (80 >> 4) = 5.
        const int32_t got = up ? v + (((31 - v) * w) >> 4) : v - ((v * w) >> 4);
        if (steps != nullptr)
            steps->push(story::of(std::string(channel_names[n]) + ": " + std::to_string(v) +
                                  (up ? " + (((31 - " + std::to_string(v) + ") * " : " - ((" + std::to_string(v) + " * ") +
                                  std::to_string(w) + ") >> 4) = " + std::to_string(got)));
        out = static_cast<uint16_t>(out | got << shift);
    }
    return out;
}

// BLDCNT's target mask as one layer, as the plug-in's table reads it: a
// single bit names its layer, any other mask reads as BG0.
int32_t target_layer(uint32_t mask) {
    // The whole mask has to equal one bit: 4 gives layer 2, while 6 (two bits) and 0 match nothing
    // and fall through to 0, the same answer as mask 1.
    for (int32_t bit = 0; bit < 5; ++bit)
        if (mask == (1u << bit)) return bit;
    return 0;
}

} // namespace

// ------------------------------------------------------------ backgrounds

// Background `layer` drawn over the pixel: changes fb (and aux) as the
// reference's text renderer does, and tells how.
story text_background(const classic_explained_line& l, int32_t layer, int32_t x, int32_t& layers_drawn,
                      int32_t& last_drawn, uint16_t& fb, uint16_t& aux) {
    const uint8_t* b = l.block;
    const uint16_t control = io16(b, bgcnt_offset(layer));
    // Nine bits of scroll are kept and shown in the story; the map lookups below wrap the position
    // further, to 256 pixels.
    const uint32_t hofs = io32(b, bghofs_offset(layer)) & 0x1FF;
    const uint32_t vofs = io32(b, bgvofs_offset(layer)) & 0x1FF;
    story t = story::new_object();
    t.set("layer", "BG" + std::to_string(layer));
    story& c = t.add("control", story::new_object());
    c.set("value", hex(control, 4));
    c.set("priority", static_cast<int32_t>(control & 3));
    // The base counts in steps of 0x4000 bytes: a field of 2 shows as 08000. The same expression
    // is worked out again below for the tile address, so the two must stay equal.
    c.set("char_base", hex(((control >> 2) & 3) * 0x4000u, 5));
    c.set("colours", (control & bgcnt_256_colours) ? 256 : 16);
    c.set("screen_base", hex(((control >> 8) & 0x1F) * 0x800u, 5));

    // The effect chosen for this layer (render_reference/effects.cpp).
    const uint32_t bldcnt = io16(b, reg_bldcnt);
    const uint32_t effect = (bldcnt >> bldcnt_effect_shift) & 3;
    bool alpha = false, bright = false, up = false;
    int32_t eva = 0, evb = 0;
    const int32_t evy = static_cast<int32_t>(io16(b, reg_bldy) & coefficient_mask);
    if (effect == effect_alpha) {
        // A sprite target gives 4 here. `layer` and `last_drawn` hold background numbers (or -1
        // before the first), so a pair that names the sprites never matches in the test below.
        const int32_t first = target_layer(bldcnt & 0x1F), second = target_layer((bldcnt >> 8) & 0x1F);
        // Layers are drawn back to front, so last_drawn is the background drawn just before this
        // one. The pair counts either way round, and in both cases eva weighs the layer being
        // drawn now and evb what the row holds.
        if ((layer == first && last_drawn == second) || (layer == second && last_drawn == first)) {
            alpha = true;
            const uint32_t bldalpha = io16(b, reg_bldalpha);
            eva = static_cast<int32_t>(bldalpha & coefficient_mask);
            evb = static_cast<int32_t>((bldalpha >> 8) & coefficient_mask);
        }
    } else if (effect == effect_brighten) {
        // Brighten takes effect without a look at the first target bits, whereas darken below asks
        // for this layer's bit.
        bright = up = true;
    } else if (effect == effect_darken && ((bldcnt & bldcnt_first_targets) & (1u << layer))) {
        bright = true;
    }
    // Set after the effect was chosen, because the test above needs the previous layer. It is set
    // whether or not this layer turns out transparent at the pixel.
    last_drawn = layer;

    const int32_t row = l.row;
    const uint32_t v = (static_cast<uint32_t>(row) + vofs) & 255;
    const uint32_t map_row = ((control >> 8) & 0x1F) * 0x800u + 64 * (v >> 3);
    const uint32_t char_base = ((control >> 2) & 3) * 0x4000u;
    story& scroll = t.add("scroll", story::new_object());
    scroll.set("h", hofs);
    scroll.set("v", vofs);
    bool opaque_write = false, opaque = false;
    uint32_t index = 0;
    // Both members are added before the branch so that the story has the same order for either
    // colour depth. The references stay good while later members are added, because the members
    // are kept in a list.
    story& map = t.add("map_entry", story::new_object());
    story& data = t.add("tile_data", story::new_object());
    if (control & bgcnt_256_colours) {
        const uint32_t px = static_cast<uint32_t>(x) + hofs;
        // The column wraps at 32 tiles: x = 239 with a scroll of 100 is pixel 339, tile 42, so
        // column 10. The pixel within the tile comes from the scrolled position too.
        const uint32_t column = (px >> 3) & 31;
        const uint32_t entry_offset = map_row + 2 * column;
        const uint16_t entry = read16(b + entry_offset);
        // A tile is 64 bytes, eight to a line and one to a pixel.
        const uint32_t offset = char_base + 8 * (v & 7) + 64 * (entry & tile_number_mask) + (px & 7);
        index = b[offset];
        map.set("offset", hex(entry_offset, 5));
        map.set("value", hex(entry, 4));
        map.set("tile", static_cast<uint32_t>(entry & tile_number_mask));
        map.set("note", "256 colours: flips and palette bank are not read");
        data.set("offset", hex(offset, 5));
        data.set("colour_index", index);
        // The first background drawn lays down its pixels even where the colour index is 0, so
        // that the row's old contents are covered. The test looks at the count's low two bits, so
        // a count of 4 reads as first again.
        opaque_write = (layers_drawn & 3) == 0;
        opaque = index != 0 || opaque_write;
    } else {
        const uint32_t column = static_cast<uint32_t>(x) >> 3;
        const uint32_t entry_offset = map_row + 2 * column;
        const uint16_t entry = read16(b + entry_offset);
        // A tile is 32 bytes here, four to a line, each byte holding two pixels. For x = 13 the
        // pixel in the tile is 5, which is byte 2 of the line.
        const uint32_t offset = char_base + 4 * (v & 7) + 32 * (entry & tile_number_mask) + ((static_cast<uint32_t>(x) & 7) >> 1);
        const uint8_t pair = b[offset];
        // The even pixel is in the low half of the byte, the odd one in the high half.
        const uint32_t nibble = (x & 1) ? pair >> 4 : pair & 15;
        // The bank is joined in before any test for 0: bank 3 with nibble 5 gives entry 53, and
        // with nibble 0 entry 48. This branch marks the pixel opaque in both cases, so entry 48 is
        // drawn.
        index = (entry >> 12) * 16 + nibble;
        map.set("offset", hex(entry_offset, 5));
        map.set("value", hex(entry, 4));
        map.set("tile", static_cast<uint32_t>(entry & tile_number_mask));
        map.set("palette_bank", static_cast<uint32_t>(entry >> 12));
        map.set("note", "16 colours: the horizontal scroll and the flips are not read");
        data.set("offset", hex(offset, 5));
        data.set("nibble", (x & 1) ? "high" : "low");
        data.set("colour_index", nibble);
        opaque_write = true;
        opaque = true;
    }
    const uint16_t entry_value = bg_entry(b, index);
    uint16_t colour = entry_value;
    story& pal = t.add("palette_entry", story::new_object());
    pal.set("entry", index);
    pal.set("offset", hex(bg_palette_offset + 2 * index, 5));
    pal.set("value", hex(entry_value, 4));
    if (bright) {
        story steps = story::new_list();
        // The effect works on the palette entry, before it is known whether the pixel will be
        // written; a transparent pixel therefore tells its steps and still leaves fb alone.
        colour = brightness(entry_value, evy, up, &steps);
        story& e = t.add("brightness", story::new_object());
        e.set("effect", up ? "brighten (every background)" : "darken (a first target)");
        e.set("evy", evy);
        e.add("steps", std::move(steps));
        e.set("colour", hex(colour, 4));
    }
    // Kept for the story's "below" value, since the blend overwrites fb before that is told.
    const uint16_t before = fb;
    if (!alpha) {
        if (opaque) fb = colour;
        t.set("state", opaque ? (index == 0 ? "drawn with colour index 0: the first layer drawn covers the row"
                                            : "opaque")
                              : "transparent");
    } else {
        if (control & bgcnt_256_colours) {
            // A transparent pixel takes what the row holds as its own colour and goes through the
            // blend all the same. That can change the pixel: a channel of 10 with eva 16 and evb 8
            // becomes 10 + 5 = 15.
            aux = index != 0 ? colour : fb;
        } else {
            aux = colour;
        }
        story steps = story::new_list();
        // aux has to be filled first: it is the eva side, and fb is both the evb side and the
        // place of the result.
        fb = blend(aux, fb, eva, evb, &steps);
        story& e = t.add("alpha_blend", story::new_object());
        e.set("with", "the pixel below, drawn before it");
        e.set("into_aux_buffer", hex(aux, 4));
        e.set("below", hex(before, 4));
        e.set("eva", eva);
        e.set("evb", evb);
        e.add("steps", std::move(steps));
        t.set("state", (control & bgcnt_256_colours) && index == 0 ? "transparent, blended with itself" : "blended");
    }
    t.set("pixel_after", hex(fb, 4));
    // Counted even where the pixel stayed transparent, because it counts layers, not pixels. The
    // caller hands the same counter to the next background, whose index 0 test depends on it.
    layers_drawn += 1;
    return t;
}

// ---------------------------------------------------------------- bitmaps

story bitmap(const classic_explained_line& l, int32_t x, uint16_t& fb) {
    const uint8_t* b = l.block;
    const uint16_t dispcnt = io16(b, reg_dispcnt);
    const int32_t row = l.row;
    const uint32_t frame = (dispcnt & dispcnt_frame_select) ? second_frame_offset : 0;
    story t = story::new_object();
    t.set("layer", "BG2 (bitmap)");
    const int32_t mode = dispcnt & 7;
    // Reads the pixel at a byte offset into the block, tells it and leaves its colour in fb. An
    // indexed pixel goes through the BG palette, and index 0 is drawn like the others; a direct
    // one is the 16-bit colour itself.
    auto from = [&](uint32_t offset, bool indexed) {
        story& bm = t.add("bitmap", story::new_object());
        bm.set("offset", hex(offset, 5));
        if (indexed) {
            const uint32_t index = b[offset];
            bm.set("colour_index", index);
            story& pal = t.add("palette_entry", story::new_object());
            pal.set("entry", index);
            pal.set("offset", hex(bg_palette_offset + 2 * index, 5));
            pal.set("value", hex(bg_entry(b, index), 4));
            fb = bg_entry(b, index);
        } else {
            fb = read16(b + offset);
            bm.set("value", hex(fb, 4));
        }
    };
    // pa is the step beyond one whole pixel, since the column below is (xa >> 8) + x. A pa of 0
    // therefore means unscaled, and all zeros allow plain addressing by row and x.
    const bool identity = l.bg2_ref_x == 0 && l.bg2_ref_y == 0 && l.bg2_pa == 0 && l.bg2_pb == 0 && l.bg2_pc == 0;
    if (mode == 3) {
        // A row is 240 pixels of two bytes: row 10, x = 5 reads offset 4810. The latched reference
        // point and steps are not used in this mode.
        from(static_cast<uint32_t>(row) * 480 + 2 * static_cast<uint32_t>(x), false);
    } else if (mode == 4 && (l.mosaic_h != 0 || l.mosaic_v != 0)) {
        // Mosaic is tested before the affine cases, so a mode 4 line with mosaic ignores the
        // reference point and steps.
        const int32_t bw = (l.mosaic_h & 15) + 1, bh = (l.mosaic_v & 15) + 1;
        story& m = t.add("mosaic", story::new_object());
        m.set("block_width", bw);
        m.set("block_height", bh);
        // Each block shows its top left pixel: blocks 4 wide and 3 high at x = 13, row 10 read
        // from (12, 9), which is 9 * 240 + 12 = 2172 bytes into the frame.
        const int32_t sx = x - x % bw, sy = (row / bh) * bh;
        m.set("from", "(" + std::to_string(sx) + ", " + std::to_string(sy) + ")");
        from(frame + static_cast<uint32_t>(sy * 240 + sx), true);
    } else if ((mode == 4 || mode == 5) && identity) {
        if (mode == 4) {
            from(frame + static_cast<uint32_t>(row * 240 + x), true);
        } else if (row >= 128 || x >= 160) {
            fb = 0;
            t.set("outside", "outside the 160 x 128 frame: black");
        } else {
            from(frame + static_cast<uint32_t>(row * 320 + 2 * x), false);
        }
    } else if (mode == 4 || mode == 5) {
        const int32_t width = mode == 4 ? 240 : 160, pixels = mode == 4 ? 240 * 160 : 160 * 128;
        // The source position of pixel x, stepped as the row walk steps it.
        int32_t xa = l.bg2_ref_x;
        // The vertical position is kept multiplied by the width, so that its whole part counts
        // pixels: a reference of 256 is one line, 240 pixels in mode 4. The products and sums go
        // through unsigned so that overflow wraps instead of being undefined.
        int32_t ya = static_cast<int32_t>(static_cast<uint32_t>(l.bg2_ref_y) * static_cast<uint32_t>(width));
        const int32_t ys = static_cast<int32_t>(static_cast<uint32_t>(l.bg2_pc) * static_cast<uint32_t>(width));
        for (int32_t i = 0; i < x; ++i) {
            xa = static_cast<int32_t>(static_cast<uint32_t>(xa) + static_cast<uint32_t>(l.bg2_pa));
            ya = static_cast<int32_t>(static_cast<uint32_t>(ya) + static_cast<uint32_t>(ys));
        }
        // With a reference of 0 and pa = 128, pixel 10 has gathered 1280, whose whole part is 5,
        // and reads column 15: one and a half source pixels a step.
        const int32_t u = (xa >> 8) + x;
        const int32_t lin = (ya >> 8) + row * width;
        story& a = t.add("affine", story::new_object());
        a.set("reference_x", l.bg2_ref_x);
        a.set("reference_y", l.bg2_ref_y);
        a.set("pa", l.bg2_pa);
        a.set("pc", l.bg2_pc);
        a.set("column", u);
        a.set("linear_position", lin);
        // The casts turn negative positions into large numbers, so one comparison checks both
        // ends. It must come before the row_base lookup, which is indexed by `lin`.
        if (static_cast<uint32_t>(u) < static_cast<uint32_t>(width) && static_cast<uint32_t>(lin) < static_cast<uint32_t>(pixels)) {
            const int32_t base = mode == 4 ? row_base_240[static_cast<size_t>(lin)] : row_base_160[static_cast<size_t>(lin)];
            // The row base is added as it stands; only the column is doubled, for the two-byte
            // pixels of mode 5.
            from(frame + static_cast<uint32_t>(base + (mode == 4 ? u : 2 * u)), mode == 4);
        } else {
            fb = mode == 4 ? bg_entry(b, 0) : 0;
            t.set("outside", mode == 4 ? "outside the bitmap: BG palette entry 0" : "outside the bitmap: black");
        }
    } else {
        // Returns early so that the story does not call the pixel opaque; fb is left as it came.
        t.set("state", "modes 6 and 7 have no background: the pixel keeps what the row held");
        return t;
    }
    t.set("state", "opaque");
    t.set("pixel_after", hex(fb, 4));
    return t;
}

// ---------------------------------------------------------------- sprites

// The sprites that cross the pixel, each drawn over the pixel in OAM order.
story sprites(const classic_explained_line& l, int32_t x, uint16_t& fb) {
    const uint8_t* b = l.block;
    std::vector<story> drawn;
    for (uint32_t k = 0; k < oam_entries; ++k) {
        const uint8_t* oam = b + oam_offset + k * oam_entry_size;
        const uint32_t attrs = read32(oam);
        // Shape and size make one index into the width and height tables, four sizes to a shape:
        // shape 1 with size 2 is entry 6.
        const uint32_t shape_size = ((attrs >> attr_shape_shift) & 3) * 4 + (attrs >> attr_size_shift);
        const int32_t w = obj_widths[shape_size], h = obj_heights[shape_size];
        // The sprite's line is a plain difference without wrapping: a sprite at y = 250 gives -248
        // on row 2 and is passed over.
        const int32_t s = l.row - static_cast<int32_t>(attrs & attr_y_mask);
        if (s < 0 || s >= h) continue;
        const int32_t ox = static_cast<int32_t>((attrs >> attr_x_shift) & attr_x_mask);
        if (ox >= 240) continue;
        // Clips at the right edge: a 32-wide sprite at 230 has 10 columns on the row.
        const int32_t count = ox + w <= 240 ? w : 240 - ox;
        const int32_t i = x - ox;
        if (i < 0 || i >= count) continue;
        const uint16_t attr2 = read16(oam + 4);
        const uint32_t first_tile = obj_tile_offset + 32 * (attr2 & tile_number_mask);
        const bool flip = (attrs & attr_hflip) != 0;
        story t = story::new_object();
        t.set("layer", "OBJ");
        t.set("oam_index", k);
        t.set("attributes", hex(read16(oam), 4) + " " + hex(read16(oam + 2), 4) + " " + hex(attr2, 4));
        t.set("position", "(" + std::to_string(ox) + ", " + std::to_string(attrs & attr_y_mask) + ")");
        t.set("size", std::to_string(w) + "x" + std::to_string(h));
        t.set("hflip", flip);
        t.set("sprite_row", s);
        uint32_t index, offset;
        if (attrs & attr_256_colours) {
            // The row's bytes follow one another from the first tile.
            offset = first_tile + 8 * static_cast<uint32_t>(s) + static_cast<uint32_t>(flip ? w - 1 - i : i);
            index = b[offset];
            t.set("colours", 256);
            t.set("tile_data_offset", hex(offset, 5));
            t.set("colour_index", index);
        } else {
            const uint32_t src = first_tile + 4 * static_cast<uint32_t>(s);
            // Flipping mirrors the byte here and the nibble below, and both are needed. In a
            // 16-wide sprite pixel 3 mirrors to 12: byte 8 - 1 - 1 = 6, low half.
            offset = flip ? src + static_cast<uint32_t>(w / 2 - 1 - (i >> 1)) : src + static_cast<uint32_t>(i >> 1);
            const uint8_t pair = b[offset];
            const bool high = flip ? (i & 1) == 0 : (i & 1) != 0;
            const uint32_t nibble = high ? pair >> 4 : pair & 15;
            // Nibble 0 becomes index 0 whatever the bank, so that the test below means transparent
            // for both colour depths. Bank 2 would otherwise give 32 and be drawn.
            index = nibble == 0 ? 0 : 16 * (attr2 >> 12) + nibble;
            t.set("colours", 16);
            t.set("palette_bank", static_cast<uint32_t>(attr2 >> 12));
            t.set("tile_data_offset", hex(offset, 5));
            t.set("nibble", high ? "high" : "low");
            t.set("colour_index", nibble);
        }
        // A transparent pixel leaves fb as the earlier sprites made it, yet the sprite stays in
        // the story. Priority plays no part: a later opaque OAM entry replaces an earlier one.
        if (index != 0) {
            story& pal = t.add("palette_entry", story::new_object());
            pal.set("entry", index);
            pal.set("offset", hex(obj_palette_offset + 2 * index, 5));
            pal.set("value", hex(obj_entry(b, index), 4));
            fb = obj_entry(b, index);
            t.set("state", "opaque");
        } else {
            t.set("state", "transparent");
        }
        t.set("pixel_after", hex(fb, 4));
        drawn.push_back(std::move(t));
    }
    story list = story::new_list();
    // Turned round after the drawing is done, since each pixel_after depends on the sprites before
    // it. If no sprite crosses the pixel the list is empty, and the caller leaves it out.
    for (auto it = drawn.rbegin(); it != drawn.rend(); ++it) list.push(std::move(*it));
    return list;
}

} // namespace classic_story
