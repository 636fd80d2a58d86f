// One visible line, pixel by pixel: the window area the pixel lies in, the
// layers it lets through that are opaque there, the top two of them by
// priority (a sprite in front of backgrounds of its own priority or a larger
// number, a lower background number in front of a higher one of the same
// priority, the backdrop behind everything), then the colour effect.
#include <cstdint>

#include "render_complete/complete_line.h"
#include "render_complete_reference/block_reads.h"
#include "render_complete_reference/parts.h"

namespace complete_reference {

namespace {

constexpr uint16_t dispcnt_forced_blank = 1u << 7;
constexpr uint16_t dispcnt_bg0_on = 1u << 8;
constexpr uint16_t dispcnt_obj_on = 1u << 12;

// Target bits of BLDCNT and layer bits of the window areas.
constexpr int32_t layer_obj = 4;
constexpr int32_t layer_backdrop = 5;

// A layer's pixel at the point being composed.
struct layer {
    int32_t kind;     // 0-3: BGn, layer_obj, layer_backdrop
    int32_t priority; // the backdrop: 4, behind every other
    uint16_t colour;
    bool semi;        // a semi-transparent sprite pixel
};

// Which of two opaque pixels lies in front.
bool in_front(const layer& a, const layer& b) {
    if (a.priority != b.priority) return a.priority < b.priority;
    // Equal priority: the sprite first, then BG0, BG1, ...
    const int32_t rank_a = a.kind == layer_obj ? -1 : a.kind;
    const int32_t rank_b = b.kind == layer_obj ? -1 : b.kind;
    return rank_a < rank_b;
}


int32_t capped(uint32_t coefficient) { return coefficient > 16 ? 16 : static_cast<int32_t>(coefficient); }

int32_t channel(uint16_t colour, int32_t shift) { return (colour >> shift) & 31; }

uint16_t alpha_blend(uint16_t a, uint16_t b, int32_t eva, int32_t evb) {
    uint16_t out = 0;
    for (int32_t shift = 0; shift <= 10; shift += 5) {
        const int32_t v = (channel(a, shift) * eva + channel(b, shift) * evb) >> 4;
        out = static_cast<uint16_t>(out | (v > 31 ? 31 : v) << shift);
    }
    return out;
}

uint16_t brighten(uint16_t c, int32_t evy) {
    uint16_t out = 0;
    for (int32_t shift = 0; shift <= 10; shift += 5) {
        const int32_t v = channel(c, shift);
        out = static_cast<uint16_t>(out | (v + (((31 - v) * evy) >> 4)) << shift);
    }
    return out;
}

uint16_t darken(uint16_t c, int32_t evy) {
    uint16_t out = 0;
    for (int32_t shift = 0; shift <= 10; shift += 5) {
        const int32_t v = channel(c, shift);
        out = static_cast<uint16_t>(out | (v - ((v * evy) >> 4)) << shift);
    }
    return out;
}

uint16_t compose_pixel(const complete_line_input& input, const complete_obj_line& objects, int32_t x) {
    const uint8_t* block = input.block;
    const uint16_t dispcnt = input.dispcnt;
    const int32_t mode = dispcnt & 7;
    // Modes 6 and 7 show the backdrop alone: no sprite, no OBJ window.
    const bool sprites = mode < 6;
    const uint8_t obj = objects.attr[x];
    const window_area area = window_at(input, x, sprites && (obj & obj_window));

    // The top two opaque layers, `top` in front of `below`, starting from
    // the backdrop alone (`below` means nothing while `top` is the backdrop).
    layer top = {layer_backdrop, 4, bg_colour(block, 0), false};
    layer below = top;
    auto add = [&](const layer& l) {
        if (in_front(l, top)) {
            below = top;
            top = l;
        } else if (in_front(l, below)) {
            below = l;
        }
    };

    for (int32_t bg = 0; bg < 4; ++bg) {
        const bg_kind kind = bg_kind_of(mode, bg);
        if (kind == bg_kind::none) continue;
        if (!(dispcnt & (dispcnt_bg0_on << bg)) || !(input.shown_layers & (1u << bg)) || !(area.layers & (1u << bg)))
            continue;
        const bg_pixel p = kind == bg_kind::text     ? text_bg_pixel(input, bg, x)
                           : kind == bg_kind::affine ? affine_bg_pixel(input, bg, x)
                                                     : bitmap_bg_pixel(input, x);
        if (!p.opaque) continue;
        const int32_t priority = io16(block, reg_bg0cnt + 2 * static_cast<uint32_t>(bg)) & 3;
        add({bg, priority, p.colour, false});
    }
    if (sprites && (dispcnt & dispcnt_obj_on) && (input.shown_layers & shown_obj) && (area.layers & (1u << layer_obj)) &&
        (obj & obj_opaque)) {
        add({layer_obj, obj & obj_priority_mask, obj_colour(block, objects.index[x]), (obj & obj_semi) != 0});
    }

    const uint16_t bldcnt = io16(block, reg_bldcnt);
    const uint16_t bldalpha = io16(block, reg_bldalpha);
    const uint32_t effect = (bldcnt >> 6) & 3;
    const bool top_first = (bldcnt >> top.kind) & 1;
    // There is nothing below the backdrop: it is never a blend's top.
    const bool below_second = top.kind != layer_backdrop && ((bldcnt >> (8 + below.kind)) & 1);
    const int32_t eva = capped(bldalpha & 31), evb = capped((bldalpha >> 8) & 31);
    const int32_t evy = capped(io16(block, reg_bldy) & 31);

    // A semi-transparent sprite blends with a second target below it,
    // whatever the mode and the window.
    if (top.semi && below_second) return alpha_blend(top.colour, below.colour, eva, evb);
    if (!area.effects || !top_first) return top.colour;
    switch (effect) {
    case 1: return below_second ? alpha_blend(top.colour, below.colour, eva, evb) : top.colour;
    case 2: return brighten(top.colour, evy);
    case 3: return darken(top.colour, evy);
    default: return top.colour;
    }
}

// The sprite line buffer as it is read out for the line on screen, with
// horizontal sprite mosaic: MOSAIC's OBJ width w (of this line's block) and
// one held pixel, read from x = 0 to 239.  A column without the mosaic flag
// shows itself and empties the held pixel.  A column with it loads the held
// pixel from itself when x mod w = 0, when the held pixel is empty, or when
// its own priority number is smaller than the held pixel's, and then shows
// the held pixel: its colour or none, its priority and semi-transparent
// flag.  The OBJ window stays each column's own.
complete_obj_line read_out(const complete_line_input& input, const complete_obj_line& objects) {
    const int32_t w = sprite_mosaic(input.block).width;
    complete_obj_line shown = objects;
    bool held = false;
    uint8_t held_index = 0, held_attr = 0;
    for (int32_t x = 0; x < screen_width; ++x) {
        const uint8_t a = objects.attr[x];
        if (!(a & obj_mosaic)) {
            held = false;
            continue;
        }
        if (x % w == 0 || !held || (a & obj_priority_mask) < (held_attr & obj_priority_mask)) {
            held = true;
            held_index = objects.index[x];
            held_attr = a;
        }
        shown.index[x] = held_index;
        shown.attr[x] = static_cast<uint8_t>((held_attr & ~obj_window) | (a & obj_window));
    }
    return shown;
}

} // namespace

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

} // namespace complete_reference

void complete_reference_line(const complete_line_input& input, const complete_obj_line& objects, uint16_t* row) {
    using namespace complete_reference;
    const complete_obj_line shown = read_out(input, objects);
    for (int32_t x = 0; x < screen_width; ++x) {
        row[x] = (input.dispcnt & dispcnt_forced_blank) ? 0x7FFF : compose_pixel(input, shown, x);
    }
}
