// The stages of the complete renderer's line, each a function over one row,
// and the rows they hand on.  Per line: the window mask, each shown
// background's row, the sprite row (from the line buffer filled a line
// ahead), then one pass that keeps the two top-most layers of each pixel and
// applies the colour effect.
//
// A layer row holds one value a pixel: a palette index (BG palette for the
// backgrounds, OBJ palette for the sprites) or, for the direct-colour
// bitmaps of modes 3 and 5, an RGB555 colour with bit 15 clear; or
// `row_transparent` where the layer shows nothing.  The compose pass looks
// up the colours of the pixels that show.
#pragma once

#include <cstdint>
#include <cstring>

#include "plugin/memory_map.h"
#include "render_complete/complete_line.h"

constexpr int32_t complete_width = 240;
constexpr uint16_t row_transparent = 0x8000;
constexpr int32_t row_slack = 8;

// A display register of the block (memory_map.h names the offsets).
inline uint16_t io_reg(const uint8_t* block, uint32_t reg) { return read16(block + io_offset + reg); }

// Window mask bits of a pixel: the layers its area shows (bit n: BGn, bit 4:
// OBJ) and whether the colour effects act there.
constexpr uint8_t mask_layers = 0x1F;
constexpr uint8_t mask_effect = 0x20;
constexpr uint8_t mask_all = 0x3F;

// The window mask of the line: each pixel's bits from WININ/WINOUT as its
// area gives them, or every bit where no window is on.
void complete_window_mask(const uint8_t* block, int32_t line, uint16_t dispcnt, const complete_obj_line& objects,
                          uint8_t* mask);

// Horizontal mosaic block width (1 = none) and the line a background's
// vertical mosaic takes its row from.
struct bg_mosaic {
    int32_t width;
    int32_t line;
};
bg_mosaic bg_mosaic_of(const uint8_t* block, int32_t layer, int32_t line);

// Which pixels the layers in front of a background already decide: `depth`
// counts, up to `need`, the layers shown in front of it at each pixel.
// Where the count has reached `need` (1 when only the top-most layer is
// looked at, 2 when the one below it may be blended), neither this layer nor
// any behind it can show, and its row may hold row_transparent there
// unread; a stage passes over a tile whose pixels are all decided.  The
// depth row has 8 bytes on each side holding `need`, so that a tile partly
// off the screen is tested in one step.  With no depth row every pixel is
// read.
struct row_cover {
    const uint8_t* depth;
    uint8_t need;
    bool decided(int32_t x) const { return depth != nullptr && depth[x] >= need; }
};

// Background n's row in a tiled mode (text layer): the SSE2 form when the
// processor has it, else the scalar one.  `row` has 8 writable pixels
// before and after the 240 (row_slack).
void complete_text_row(const uint8_t* block, int32_t layer, int32_t line, row_cover cover, uint16_t* row);
void complete_text_row_sse2(const uint8_t* block, int32_t layer, int32_t line, row_cover cover, uint16_t* row);
// An affine background's row (BG2 or BG3 of modes 1 and 2), from the
// reference counters of the line.
void complete_affine_row(const uint8_t* block, int32_t layer, int32_t ref_x, int32_t ref_y, int32_t mosaic_width,
                         row_cover cover, uint16_t* row);
// BG2's row in the bitmap modes 3-5.
void complete_bitmap_row(const uint8_t* block, uint16_t dispcnt, int32_t ref_x, int32_t ref_y, int32_t mosaic_width,
                         row_cover cover, uint16_t* row);

// The layers of one line in the order the compose pass stacks them, from the
// back to the front: an entry is a background row, or the sprite pixels of
// one priority.
constexpr int8_t stack_sprites = 4;
struct layer_stack {
    int8_t layer[8];     // 0-3: BGn; stack_sprites: the sprites of `priority`
    int8_t priority[8];
    int32_t count;
};

// The colour effects of the line, BLDCNT's fields and the capped coefficients.
struct line_blend {
    uint16_t first;  // one-hot layer tags that are first targets
    uint16_t second; // and second targets
    int32_t mode;    // 0 none, 1 alpha, 2 brighter, 3 darker
    int32_t eva, evb, evy;
};
line_blend line_blend_of(const uint8_t* block);

// What the compose pass reads: the rows and the stack.
struct compose_rows {
    const uint16_t* bg[4];      // rows of the backgrounds in the stack
    const uint16_t* obj;        // sprite palette indices (row_transparent: none)
    const uint8_t* obj_attr;    // the line buffer's attribute bits
    const uint8_t* mask;        // window mask
    const uint8_t* palettes;    // the BG palette, the OBJ palette after it
    uint16_t direct;            // tags of the layers whose values are colours
    bool open_mask;             // no window is on: every pixel's mask is mask_all
};
// The backdrop is BG palette entry 0: its value is index 0.
constexpr uint16_t backdrop_value = 0;

// Layer tags: one bit a layer as BLDCNT numbers them, and the semi-transparent
// flag of a sprite pixel.
constexpr uint16_t tag_obj = 1u << 4;
constexpr uint16_t tag_backdrop = 1u << 5;
constexpr uint16_t tag_semi = 1u << 6;

// The colour of a value of the layer with `tag`, without a branch (a direct
// colour's palette entry is read and dropped); `direct` false when no layer
// of the line has direct colours.
template <bool direct>
inline uint16_t colour_of(const compose_rows& rows, uint32_t value, uint32_t tag) {
    uint16_t c;
    std::memcpy(&c, rows.palettes + ((tag & tag_obj) << 5) + 2 * (value & 0xFFu), 2);
    if (!direct) return static_cast<uint16_t>(c & 0x7FFF);
    const uint32_t is_direct = 0u - static_cast<uint32_t>((tag & rows.direct) != 0);
    return static_cast<uint16_t>(((value & is_direct) | (c & ~is_direct)) & 0x7FFF);
}
static_assert(tag_obj << 5 == 0x200, "the OBJ palette lies 0x200 bytes after the BG palette");

// The sprite row: the line buffer's palette indices where it holds a
// colour, row_transparent elsewhere.  Returns the priorities (bit p) that
// have a colour somewhere.  Scalar and SSE2 forms.
uint32_t sprite_row_scalar(const complete_obj_line& objects, uint16_t* values);
uint32_t sprite_row_sse2(const complete_obj_line& objects, uint16_t* values);

// The two top-most layers of each pixel and the effect, into row: the scalar
// form and the SSE2 form, with identical results.
void compose_pixels_scalar(const compose_rows& rows, const layer_stack& stack, const line_blend& blend, uint16_t* row);
void compose_pixels_sse2(const compose_rows& rows, const layer_stack& stack, const line_blend& blend, uint16_t* row);

// A layer's shown pixels (a background's: colour and window bit `bit`; the
// sprites of one priority) added to the depth row, each count kept at most
// `need`; true while some pixel is not decided.  `mask` null: no window is
// on, every layer shows wherever it has a pixel.  Scalar and SSE2 forms.
bool add_depth_scalar(const uint16_t* colours, const uint8_t* mask, uint8_t bit, uint8_t need, uint8_t* depth);
bool add_depth_sse2(const uint16_t* colours, const uint8_t* mask, uint8_t bit, uint8_t need, uint8_t* depth);
bool add_sprite_depth_scalar(const uint16_t* colours, const uint8_t* attr, const uint8_t* mask, int32_t priority,
                             uint8_t need, uint8_t* depth);
bool add_sprite_depth_sse2(const uint16_t* colours, const uint8_t* attr, const uint8_t* mask, int32_t priority,
                           uint8_t need, uint8_t* depth);
