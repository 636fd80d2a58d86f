// Putting pictures into the block the way the display hardware reads them,
// for the complete scenes: sprite tiles in the one-dimensional mapping,
// sprite attributes with every field, affine parameter groups, affine
// backgrounds (8-bit maps of 256-colour tiles), text maps with flipped
// tiles and maps wider than one screen block.
#pragma once

#include <cstdint>

#include "art.h"

namespace demo {

// Tiles: 8 x 8 pixels, 32 bytes (16 colours, two pixels a byte, the left one
// in the low nibble) or 64 bytes (256 colours).  `tile` counts 32-byte units
// from `base` (a byte offset in the block).
void write_tile(const memory_block& mem, uint32_t base, int tile, const uint8_t* pixels, bool colours256);

// A sprite picture (width and height multiples of 8) in the one-dimensional
// mapping (DISPCNT bit 6): its tiles row after row, from `first_tile` of the
// sprite tiles.  16-colour pictures use the low nibble of each pixel.
// Returns the next free tile number.
int load_sprite_1d(const memory_block& mem, int first_tile, const canvas& c, bool colours256);

enum object_mode { object_normal = 0, object_semi_transparent = 1, object_window = 2 };

struct object {
    int x = 0, y = 0; // X 9 bits, Y 8 bits as OAM keeps them
    int shape = square, size = 0;
    int tile = 0;
    bool colours256 = false;
    bool hflip = false, vflip = false;
    int bank = 0;
    int priority = 0;
    int mode = object_normal;
    bool mosaic = false;
    int affine_group = -1; // 0-31: rotated and scaled by that group
    bool double_size = false;
};
void put_object(const memory_block& mem, int index, const object& o);

// Affine parameters, 8.8 fixed point: the step through the texture for one
// pixel to the right (pa, pc) and one line down (pb, pd).
struct affine_step {
    int16_t pa = 256, pb = 0, pc = 0, pd = 256;
};
// Turned by `angle` (256 a turn) and showing `scale` / 256 texture pixels a
// screen pixel.
affine_step rotation(int angle, int scale);
void put_affine_group(const memory_block& mem, int group, const affine_step& s);
// BGxPA-PD at `pa_reg` and the reference point BGxX/BGxY after them, such
// that texture point (tx, ty) lands on screen point (sx, sy); `first_line`
// is the line from which the reference point counts (0 when written in the
// V-blank, the line itself when written just before a line is drawn).
void put_bg_transform(const memory_block& mem, uint32_t pa_reg, const affine_step& s, int tx, int ty, int sx, int sy,
                      int first_line = 0);

// An affine background from a square canvas of 128, 256, 512 or 1024
// pixels: 256-colour tiles (identical ones shared, at most 256) from tile 0
// of `char_base`, the 8-bit map at `map` (byte offsets in video RAM).
// Returns the tiles used.
int load_affine_background(const memory_block& mem, uint32_t char_base, uint32_t map, const canvas& c);

// One entry of a text background map whose first screen block is at `map`
// (a byte offset in video RAM), for the screen size of BGxCNT bits 14-15:
// past 256 pixels across or down the map goes on in the next screen blocks.
void put_text_entry(const memory_block& mem, uint32_t map, int size, int column, int row, uint16_t entry);

} // namespace demo
