// One visible line of the complete renderer, stage by stage: the window
// mask, the row of each background the line shows, the sprite row from the
// line buffer, and the pass that stacks them and applies the colour effect
// (SSE2 when the processor has it).  The rows are static scratch: the plug-in
// draws on one thread.
#include <cstdint>
#include <cstring>

#include "plugin/state.h"
#include "render_complete/complete_rows.h"
#include "render_complete/layer_pixels.h"

namespace {

constexpr uint16_t forced_blank_colour = 0x7FFF;

// The backgrounds each mode has (bit n: BGn); modes 6 and 7 none.
constexpr uint8_t mode_layers[8] = {0x0F, 0x07, 0x0C, 0x04, 0x04, 0x04, 0x00, 0x00};
constexpr uint8_t mode_affine[8] = {0x00, 0x04, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00};

// Each with row_slack pixels on both sides, for the text walk.
alignas(16) uint16_t bg_rows[4][row_slack + complete_width + row_slack];
alignas(16) uint16_t obj_values[complete_width];
alignas(16) uint8_t window_mask[complete_width];

// The line's layers from the back to the front: by priority, a background
// of lower number in front of one of the same priority, the sprites of a
// priority in front of the backgrounds of that priority.
layer_stack stack_of(const uint8_t* block, uint32_t layers, uint32_t sprite_priorities) {
    // Bit n of by_priority[p]: BGn is shown with priority p.
    uint32_t by_priority[4] = {0, 0, 0, 0};
    for (uint32_t n = 0; n < 4; ++n) {
        if (layers & (1u << n))
            by_priority[io_reg(block, bgcnt_offset(static_cast<int32_t>(n))) & bgcnt_priority_mask] |= 1u << n;
    }
    layer_stack stack;
    stack.count = 0;
    for (int32_t p = 3; p >= 0; --p) {
        for (uint32_t backgrounds = by_priority[p]; backgrounds != 0;) {
            const int32_t n = backgrounds >= 8 ? 3 : backgrounds >= 4 ? 2 : backgrounds >= 2 ? 1 : 0;
            backgrounds &= ~(1u << n);
            stack.layer[stack.count] = static_cast<int8_t>(n);
            stack.priority[stack.count++] = static_cast<int8_t>(p);
        }
        if (sprite_priorities & (1u << p)) {
            stack.layer[stack.count] = stack_sprites;
            stack.priority[stack.count++] = static_cast<int8_t>(p);
        }
    }
    return stack;
}

void background_row(const complete_line_input& in, int32_t n, row_cover cover, uint16_t* row) {
    const int32_t mode = in.dispcnt & 7;
    if (mode >= 3) {
        const bg_mosaic m = bg_mosaic_of(in.block, 2, in.line);
        complete_bitmap_row(in.block, in.dispcnt, in.affine_x[0], in.affine_y[0], m.width, cover, row);
    } else if (mode_affine[mode] & (1u << n)) {
        const bg_mosaic m = bg_mosaic_of(in.block, n, in.line);
        complete_affine_row(in.block, n, in.affine_x[n - 2], in.affine_y[n - 2], m.width, cover, row);
    } else {
        complete_text_row(in.block, n, in.line, cover, row);
    }
}

// The depth row a background is read with where the windows hide it at
// some pixels: those pixels decided (`need`), the others as `depth` says
// (null: none decided yet).  Its margins hold `need`.
const uint8_t* with_hidden_pixels(const uint8_t* depth, const uint8_t* mask, uint8_t bit, uint8_t need) {
    alignas(16) static uint8_t hidden_row[8 + complete_width + 8];
    uint8_t* hidden = hidden_row + 8;
    std::memset(hidden_row, need, 8);
    std::memset(hidden + complete_width, need, 8);
    // 8 pixels a step: where the mask byte has `bit`, the depth byte; else `need`.
    constexpr uint64_t ones = 0x0101010101010101ull;
    for (int32_t x = 0; x < complete_width; x += 8) {
        uint64_t m, d = 0;
        std::memcpy(&m, mask + x, 8);
        if (depth != nullptr) std::memcpy(&d, depth + x, 8);
        // Each byte's `bit` moved to its bit 0, then spread over the byte.
        const uint64_t shown = ((m >> __builtin_ctz(bit)) & ones) * 0xFF;
        const uint64_t out = (d & shown) | (need * ones & ~shown);
        std::memcpy(hidden + x, &out, 8);
    }
    return hidden;
}

// The stack's layers read from the front to the back, each background only
// where the layers in front leave its pixels undecided and its window area
// shows it; the layers behind the point where every pixel is decided are
// dropped from the stack.  A background's pixels the windows hide are
// passed over like decided ones: every reader of a row (the depth rows, the
// compose pass) tests the window bit first.
void read_layers(const complete_line_input& in, const complete_obj_line& objects, uint8_t need, layer_stack& stack,
                 compose_rows& rows) {
    alignas(16) static uint8_t depth_row[8 + complete_width + 8];
    uint8_t* depth = depth_row + 8;
    // Set up when the first layer is added: a line of one layer needs none.
    bool depth_set = false;
    auto depth_row_set = [&] {
        if (depth_set) return;
        std::memset(depth_row, need, 8);
        std::memset(depth, 0, complete_width);
        std::memset(depth + complete_width, need, 8);
        depth_set = true;
    };
    const bool sse2 = cpu_features.sse2 != 0;
    const uint8_t* mask = rows.open_mask ? nullptr : window_mask;
    // The layers every pixel's window area shows.
    uint32_t shown_everywhere = mask_layers;
    if (mask != nullptr) {
        uint64_t all = ~0ull;
        for (int32_t x = 0; x < complete_width; x += 8) {
            uint64_t eight;
            std::memcpy(&eight, mask + x, 8);
            all &= eight;
        }
        for (int32_t byte = 0; byte < 8; ++byte) shown_everywhere &= static_cast<uint32_t>(all >> (8 * byte));
    }
    bool any_in_front = false; // the depth row still all 0: nothing to pass over
    for (int32_t k = stack.count - 1; k >= 0; --k) {
        const int32_t n = stack.layer[k];
        bool open;
        if (n == stack_sprites) {
            depth_row_set();
            open = (sse2 ? add_sprite_depth_sse2 : add_sprite_depth_scalar)(obj_values, objects.attr, mask,
                                                                           stack.priority[k], need, depth);
            any_in_front = true;
        } else {
            uint16_t* row = bg_rows[n] + row_slack;
            const uint8_t* in_front = any_in_front ? depth : nullptr;
            const uint8_t bit = static_cast<uint8_t>(1u << n);
            background_row(in, n,
                           {(shown_everywhere & bit) ? in_front : with_hidden_pixels(in_front, mask, bit, need), need},
                           row);
            any_in_front = true;
            rows.bg[n] = row;
            if (k != 0) depth_row_set();
            open = k == 0 || (sse2 ? add_depth_sse2 : add_depth_scalar)(row, mask,
                                                                         static_cast<uint8_t>(1u << n), need, depth);
        }
        if (!open) {
            // Entries [k, count) decide every pixel.
            for (int32_t i = k; i < stack.count; ++i) {
                stack.layer[i - k] = stack.layer[i];
                stack.priority[i - k] = stack.priority[i];
            }
            stack.count -= k;
            return;
        }
    }
}

// The line buffer as it is read out for the line on screen: horizontal
// sprite mosaic (complete_line.h) with MOSAIC's OBJ width of this line's
// block.  Where the width is 1 or no column has the mosaic flag, every
// column shows itself: the buffer as it is.
const complete_obj_line& read_out(const uint8_t* block, const complete_obj_line& objects) {
    const int32_t w = ((io_reg(block, reg_mosaic) >> 8) & 15) + 1;
    if (w == 1) return objects;
    uint64_t flags = 0;
    for (int32_t x = 0; x < complete_width; x += 8) {
        uint64_t a;
        std::memcpy(&a, objects.attr + x, 8);
        flags |= a;
    }
    if ((flags & 0x0101010101010101ull * obj_mosaic) == 0) return objects;

    alignas(16) static complete_obj_line shown;
    shown = objects;
    bool held = false;
    uint8_t held_index = 0, held_attr = 0;
    // `column`: x mod w.
    for (int32_t x = 0, column = 0; x < complete_width; ++x, column = column + 1 == w ? 0 : column + 1) {
        const uint8_t a = objects.attr[x];
        if (!(a & obj_mosaic)) {
            held = false;
            continue;
        }
        if (column == 0 || !held || (a & obj_priority_mask) < (held_attr & obj_priority_mask)) {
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

line_blend line_blend_of(const uint8_t* block) {
    const uint16_t cnt = io_reg(block, reg_bldcnt);
    const uint16_t alpha = io_reg(block, reg_bldalpha);
    const int32_t evy = io_reg(block, reg_bldy) & 31;
    auto capped = [](int32_t v) { return v > 16 ? 16 : v; };
    return {static_cast<uint16_t>(cnt & 0x3F), static_cast<uint16_t>((cnt >> 8) & 0x3F), (cnt >> 6) & 3,
            capped(alpha & 31), capped((alpha >> 8) & 31), capped(evy)};
}

void complete_compose_line(const complete_line_input& input, const complete_obj_line& buffer, uint16_t* row) {
    const uint16_t dispcnt = input.dispcnt;
    if (dispcnt & dispcnt_forced_blank) {
        for (int32_t x = 0; x < complete_width; ++x) row[x] = forced_blank_colour;
        return;
    }
    const uint8_t* block = input.block;
    const complete_obj_line& objects = read_out(block, buffer);
    const int32_t mode = dispcnt & 7;
    const uint32_t layers = mode_layers[mode] & (dispcnt >> 8) & input.shown_layers;
    const bool sprites = mode < 6 && (dispcnt & dispcnt_obj_on) && (input.shown_layers & shown_obj);

    compose_rows rows;
    for (const uint16_t*& bg : rows.bg) bg = nullptr;
    // Modes 6 and 7 compose as if the line buffer were empty: no OBJ window.
    const uint16_t window_dispcnt = mode >= 6 ? static_cast<uint16_t>(dispcnt & ~dispcnt_obj_on) : dispcnt;
    complete_window_mask(block, input.line, window_dispcnt, objects, window_mask);
    const uint32_t sprite_priorities =
        sprites ? (cpu_features.sse2 ? sprite_row_sse2 : sprite_row_scalar)(objects, obj_values) : 0;
    rows.obj = obj_values;
    rows.obj_attr = objects.attr;
    rows.mask = window_mask;
    rows.open_mask = (window_dispcnt & dispcnt_windows) == 0;
    rows.palettes = block + bg_palette_offset;
    rows.direct = static_cast<uint16_t>(mode == 3 || mode == 5 ? 1u << 2 : 0u);

    layer_stack stack = stack_of(block, layers, sprite_priorities);
    const line_blend blend = line_blend_of(block);
    // The layer below the top-most is looked at only when something can be
    // blended with it.
    read_layers(input, objects, blend.second != 0 ? 2 : 1, stack, rows);
    if (cpu_features.sse2) {
        compose_pixels_sse2(rows, stack, blend, row);
    } else {
        compose_pixels_scalar(rows, stack, blend, row);
    }
}
