// What the complete renderer composes one visible line from, and the sprite
// line buffer it composes it with.  Two renderers implement this: the fast one
// the complete plug-in runs (src/render_complete) and the plain per-pixel
// reference beside it (src/render_complete_reference); given the same input
// they give the same row, bit for bit.
//
// The complete timing (src/timing_complete) owns every delay of the hardware
// and hands the renderers their result, so that the renderers themselves are
// pure functions of their arguments:
//   - the enable latch: `dispcnt` is DISPCNT as it stands in the block, with
//     bits 7-12 (forced blank, BG0-BG3, OBJ) as they are in effect for this
//     line.  The OBJ window needs the effective bit 12, so it is off while
//     the OBJ layer's switch-on waits;
//   - the affine reference counters of BG2 and BG3 (already chosen for a
//     layer with vertical mosaic: the counters of the mosaic block's first
//     line);
//   - the sprites' line ahead: the sprite line buffer of line L is filled
//     from the block as it stood at line L - 1's H-blank (line 0's at line
//     227's), reading OAM, the sprite tiles, DISPCNT's mode, bit 5 and
//     mapping bit and MOSAIC's sprite height (and an OBJ-window sprite's
//     width) from that block.  Palettes, and MOSAIC's sprite width for the
//     read-out of the buffer, are taken when the line is composed, from the
//     block of line L itself.
//
// Hardware rules both renderers follow where the register references leave
// a choice (the README lists them for players):
//   - video RAM reads of the backgrounds (map entries, tile data, bitmaps)
//     at block offsets 0x10000 and above, which the backgrounds cannot reach
//     in the tiled modes, read as 0 (in the tiled modes: transparent);
//     bitmap modes read their frames where they lie (mode 3 runs to 0x12BFF);
//     a map entry read so is 0: tile 0 of the character base, bank 0, not
//     flipped, drawn as any other;
//   - modes 6 and 7: the line is the backdrop alone, with the effect of its
//     window area, as if the sprite line buffer were empty (no sprite, no
//     OBJ window); a line buffer filled from a block in mode 6 or 7 holds
//     no sprite;
//   - affine arithmetic, arithmetic shifts throughout: a background's texel
//     at column x is ((counter + x * PA) >> 8, (counter + x * PC) >> 8),
//     x being the mosaic block's first column where mosaic applies; an
//     affine sprite's box point (bx, by), counted from the box's top-left,
//     shows texel (((PA * dx + PB * dy) >> 8) + w / 2, ((PC * dx + PD * dy)
//     >> 8) + h / 2) with dx = bx - box width / 2, dy = by - box height / 2,
//     inside the texture where 0 <= texel < (w, h);
//   - sprite tile numbers wrap within the 1024 tiles (32 KiB) of sprite tile
//     memory; in bitmap modes (3-5) a sprite whose tile number is below 512
//     is not shown;
//   - sprite shape 3 and OBJ mode 3 (attribute 0 bits 10-11) are not shown;
//   - a sprite's box covers line L when (L - Y) mod 256 is below its height
//     (twice the height for double size), whatever the height: a 128-line
//     double-size box wraps past line 255 as any other;
//   - windows: with the edges as written, X1 == X2 covers nothing, X1 < X2
//     covers [X1, min(X2, 240)), X1 > X2 covers [X1, 240) and
//     [0, min(X2, 240)); likewise Y with 160.  So X1 = 245, X2 = 250 covers
//     nothing and X1 = 250, X2 = 245 the whole line;
//   - vertical sprite mosaic: a sprite with mosaic shows on line L its line
//     L - L % h (h from the block the buffer is filled from); where that
//     line lies outside its box, nothing of it.  An OBJ-window sprite with
//     mosaic takes its horizontal blocks the same way, each block the
//     pixel at its first screen column (x - x % w; outside the sprite's
//     rectangle or an affine sprite's box: nothing);
//   - horizontal sprite mosaic, of the other sprites, is applied where the
//     buffer is read out for the line on screen, with MOSAIC's OBJ width w
//     of that line's own block (not a line ahead): each column keeps the
//     mosaic flag of the sprite that last set its priority (so a
//     transparent pixel sets it where it lowers the priority); reading
//     x = 0 to 239 with one held pixel (colour or none, priority,
//     semi-transparent flag), a column without the flag shows itself and
//     empties the held pixel; one with it loads the held pixel from itself
//     when x mod w = 0, the held pixel is empty or its own priority number
//     is smaller than the held pixel's, then shows the held pixel (a
//     transparent held pixel shows nothing, even over an opaque column).
//     The OBJ window bit stays each column's own.  An affine sprite with
//     mosaic: its box's columns outside its texture are transparent pixels
//     of it.
#pragma once

#include <cstdint>

// One sprite pixel of the line buffer, attribute bits.
constexpr uint8_t obj_priority_mask = 0x03; // 0 (front) to 3
constexpr uint8_t obj_opaque = 1u << 2;     // the buffer holds a colour here
constexpr uint8_t obj_semi = 1u << 3;       // semi-transparent
constexpr uint8_t obj_window = 1u << 4;     // inside the OBJ window
constexpr uint8_t obj_mosaic = 1u << 5;     // set by a sprite with mosaic

// The sprite line buffer, filled as the hardware fills it: sprites in OAM
// order (0 first).  Each pixel starts as attr = 3 (priority 3, nothing else),
// index = 0.  For each shown sprite covering the line, for each screen
// column x in [0, 240) of its box:
//   - OBJ-window sprites: an opaque pixel sets obj_window; nothing else;
//   - an opaque pixel (colour index != 0) of a normal or semi-transparent
//     sprite of priority p is written (index, attr = p | obj_opaque |
//     semi flag | the obj_window bit kept) where the pixel is not obj_opaque
//     or its priority is larger than p;
//   - a transparent pixel (index 0) inside the sprite's rectangle (an affine
//     sprite: inside its texture, not the rest of its box, unless it has
//     mosaic) of a normal or semi-transparent sprite of priority p smaller
//     than the pixel's sets the pixel's priority to p and its semi and
//     mosaic flags to the sprite's, and keeps its colour (index, obj_opaque)
//     and obj_window;
//   - both kinds of write set obj_mosaic when the sprite has mosaic and
//     clear it when not.
// `index` is the OBJ palette entry: 0-255 for 256-colour sprites, bank * 16
// + colour for 16-colour ones.
//
// The line's sprite time: 1,210 cycles, 954 with DISPCNT bit 5 (H-blank
// interval free).  Each entry whose box covers the line and reaches a screen
// column costs its width, or for an affine sprite 10 + 2 * its box's width,
// whether it is shown or not (OBJ-window, semi-transparent, OBJ mode 3, a
// bitmap mode's tile below 512); a disabled entry and shape 3 have no box.
// An entry is drawn, whole, while the entries before it took fewer cycles
// than the budget; none is from the first that finds it spent.
struct complete_obj_line {
    alignas(16) uint8_t index[240];
    alignas(16) uint8_t attr[240];
};

// The layers the settings dialog shows (bit set: shown).  A hidden layer's
// pixels are transparent; the OBJ window, which is not drawn, stays.
constexpr uint8_t shown_bg0 = 1u << 0; // BGn: bit n
constexpr uint8_t shown_obj = 1u << 4;
constexpr uint8_t shown_all = 0x1F;

struct complete_line_input {
    const uint8_t* block; // the 256 KiB block as it stands at the line's H-blank
    int32_t line;         // 0-159
    uint16_t dispcnt;     // DISPCNT with bits 7-12 as in effect for this line
    uint8_t shown_layers; // shown_* bits
    // BG2 (index 0) and BG3 (index 1): the internal reference counters for
    // this line, 28-bit signed values sign-extended to 32 bits, 8 fraction
    // bits.  The steps PA and PC are read from the block.
    int32_t affine_x[2];
    int32_t affine_y[2];
};

// The fast renderer (src/render_complete): the plug-in's.
void complete_fill_objects(const uint8_t* block, int32_t line, complete_obj_line* objects);
void complete_compose_line(const complete_line_input& input, const complete_obj_line& objects, uint16_t* row);

// The plain reference (src/render_complete_reference): the same results,
// written pixel by pixel for the reader; never part of a plug-in.
void complete_reference_objects(const uint8_t* block, int32_t line, complete_obj_line* objects);
void complete_reference_line(const complete_line_input& input, const complete_obj_line& objects, uint16_t* row);
