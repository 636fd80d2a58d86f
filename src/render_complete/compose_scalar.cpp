// The compose pass, scalar form: for each pixel the layers of the stack from
// the back to the front, each one shown where it has a pixel and the window
// lets it, keeping the top-most two; then their colours and the colour
// effect of the top one.
#include <cstdint>

#include "render_complete/complete_rows.h"

namespace {

inline uint32_t field(uint32_t c, int32_t shift) { return (c >> shift) & 31u; }

// Weights are sixteenths, so each field is (top * eva + below * evb) >> 4. Two fields of 31 with
// both weights 16 give 62, held to 31 before the shift, as a larger value would spill into the
// next field.
uint16_t alpha_of(uint32_t top, uint32_t below, const line_blend& b) {
    uint32_t out = 0;
    for (int32_t shift = 0; shift <= 10; shift += 5) {
        const uint32_t v = (field(top, shift) * static_cast<uint32_t>(b.eva) + field(below, shift) * static_cast<uint32_t>(b.evb)) >> 4;
        out |= (v > 31 ? 31u : v) << shift;
    }
    return static_cast<uint16_t>(out);
}

// Moves each field towards 31 by evy sixteenths of the distance left: 10 with evy 8 gains (21 * 8)
// >> 4 = 10 and becomes 20. No cap is needed because line_blend_of keeps evy at most 16.
uint16_t brighter(uint32_t c, int32_t evy) {
    uint32_t out = 0;
    for (int32_t shift = 0; shift <= 10; shift += 5) {
        const uint32_t f = field(c, shift);
        out |= (f + (((31u - f) * static_cast<uint32_t>(evy)) >> 4)) << shift;
    }
    return static_cast<uint16_t>(out);
}

// The amount taken away is what gets rounded down, so 1 with evy 8 loses 8 >> 4 = 0 and stays 1.
// With evy 16 a field reaches exactly 0.
uint16_t darker(uint32_t c, int32_t evy) {
    uint32_t out = 0;
    for (int32_t shift = 0; shift <= 10; shift += 5) {
        const uint32_t f = field(c, shift);
        out |= (f - ((f * static_cast<uint32_t>(evy)) >> 4)) << shift;
    }
    return static_cast<uint16_t>(out);
}

} // namespace

// The mask is read whatever open_mask says, so it must be filled even with no window on, and
// rows.bg must be set for each background in the stack.
void compose_pixels_scalar(const compose_rows& rows, const layer_stack& stack, const line_blend& blend, uint16_t* row) {
    for (int32_t x = 0; x < complete_width; ++x) {
        const uint32_t m = rows.mask[x];
        uint32_t top = backdrop_value, top_tag = tag_backdrop;
        // Tag 0 matches no second target, so a pixel showing only the backdrop is never blended.
        uint32_t below = 0, below_tag = 0;
        for (int32_t k = 0; k < stack.count; ++k) {
            const int32_t n = stack.layer[k];
            uint32_t c, tag;
            bool shown;
            if (n == stack_sprites) {
                const uint32_t a = rows.obj_attr[x];
                c = rows.obj[x];
                // The priority test lets a sprite pixel show in one stack entry at most, so
                // sprites never blend with each other.
                shown = !(c & row_transparent) && (m & tag_obj) &&
                        static_cast<int32_t>(a & obj_priority_mask) == stack.priority[k];
                tag = tag_obj | ((a & obj_semi) ? tag_semi : 0u);
            } else {
                c = rows.bg[n][x];
                shown = !(c & row_transparent) && (m & (1u << n));
                tag = 1u << n;
            }
            if (shown) {
                below = top;
                below_tag = top_tag;
                top = c;
                top_tag = tag;
            }
        }
        const bool first = (m & mask_effect) && (top_tag & blend.first);
        const bool second = (below_tag & blend.second) != 0;
        const uint16_t colour = colour_of<true>(rows, top, top_tag);
        uint16_t out = colour;
        // A semi-transparent sprite pixel blends whatever the mode, the first targets or the
        // window's effect bit. Without a second target below, it can still be brightened or
        // darkened as a first target.
        if (second && ((top_tag & tag_semi) || (first && blend.mode == 1))) {
            out = alpha_of(colour, colour_of<true>(rows, below, below_tag), blend);
        } else if (first && blend.mode == 2) {
            out = brighter(colour, blend.evy);
        } else if (first && blend.mode == 3) {
            out = darker(colour, blend.evy);
        }
        row[x] = out;
    }
}

uint32_t sprite_row_scalar(const complete_obj_line& objects, uint16_t* values) {
    uint32_t priorities = 0;
    for (int32_t x = 0; x < complete_width; ++x) {
        const uint32_t a = objects.attr[x];
        const uint32_t opaque = (a & obj_opaque) != 0;
        // A pixel without a colour keeps its index beside bit 15 (index 5 gives 0x8005), so
        // readers must test the bit, not compare with row_transparent.
        values[x] = static_cast<uint16_t>(objects.index[x] | (opaque ^ 1u) << 15);
        priorities |= opaque << (a & obj_priority_mask);
    }
    return priorities;
}

bool add_depth_scalar(const uint16_t* colours, const uint8_t* mask, uint8_t bit, uint8_t need, uint8_t* depth) {
    uint32_t open = 0;
    for (int32_t x = 0; x < complete_width; ++x) {
        const uint32_t shown = !(colours[x] & row_transparent) && (mask == nullptr || (mask[x] & bit));
        const uint32_t d = depth[x] + shown;
        depth[x] = static_cast<uint8_t>(d > need ? need : d);
        // The loop goes on after an open pixel is found, because the layers behind need the whole
        // row's counts.
        open |= d < need;
    }
    return open != 0;
}

bool add_sprite_depth_scalar(const uint16_t* colours, const uint8_t* attr, const uint8_t* mask, int32_t priority,
                             uint8_t need, uint8_t* depth) {
    uint32_t open = 0;
    for (int32_t x = 0; x < complete_width; ++x) {
        // Priority alone is not enough: a transparent sprite pixel can also set it in the line
        // buffer.
        const uint32_t shown = !(colours[x] & row_transparent) && (mask == nullptr || (mask[x] & tag_obj)) &&
                               static_cast<int32_t>(attr[x] & obj_priority_mask) == priority;
        const uint32_t d = depth[x] + shown;
        depth[x] = static_cast<uint8_t>(d > need ? need : d);
        open |= d < need;
    }
    return open != 0;
}
