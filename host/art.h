// Pictures generated in code and the ways they are put into the display
// memory block: tiled backgrounds (256 and 16 colours), sprite tiles, OAM
// entries, palettes and bitmaps.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "display_memory.h"

namespace demo {

// An 8-bit picture: palette indices (or, for 16-colour tiles, bank * 16 +
// colour).
struct canvas {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> px;

    canvas(int w, int h, uint8_t fill = 0) : width(w), height(h), px(static_cast<size_t>(w) * h, fill) {}
    bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    uint8_t get(int x, int y) const { return inside(x, y) ? px[static_cast<size_t>(y) * width + x] : 0; }
    void set(int x, int y, uint8_t v) {
        if (inside(x, y)) px[static_cast<size_t>(y) * width + x] = v;
    }
    void rect(int x, int y, int w, int h, uint8_t v);
    void disc(int cx, int cy, int r, uint8_t v);
    // Text in the 5 x 7 font, each font pixel `scale` pixels square; `shadow`
    // (when not 0) one pixel to the lower right.
    void text(int x, int y, const char* s, int scale, uint8_t v, uint8_t shadow = 0);
};

bool glyph_pixel(char c, int x, int y);
int text_width(const char* text, int scale);

// Text in 15-bit colour straight into a 16-bit bitmap of the given width and
// height (rows of `width` pixels).
void text_rgb(uint8_t* bitmap, int width, int height, int x, int y, const char* s, int scale, uint16_t colour,
              uint16_t shadow);

// Cheap deterministic noise and sine in 8.8 fixed point (one turn = 256).
uint32_t hash32(uint32_t x);
int sin256(int angle); // -256..256
int cos256(int angle);

// Tiles with identical contents share one tile number.  A tile set is laid
// out from `first_tile` of the character base block at `char_base` (a byte
// offset in video RAM); the first tile added is the empty one.
struct tile_set {
    uint32_t char_base = 0;
    int first_tile = 0;
    int count = 0;
    int limit = 0;        // tiles available from first_tile
    bool colours256 = true;
};
tile_set make_tile_set(uint32_t char_base, int first_tile, int limit, bool colours256);

// Cuts the canvas (width and height multiples of 8, at most 256 x 256) into
// tiles and writes the 32 x 32 map at `map` (a byte offset in video RAM); map
// cells beyond the canvas get the empty tile.  16-colour tiles take their
// palette bank from the high nibble of their pixels.
void load_background(const memory_block& mem, tile_set& set, uint32_t map, const canvas& c);

// Sprite tiles.  A sprite row s of width W is read as the W pixels that start
// at pixel 8 * s of its tile data, so a sprite's pixels come from one run of
// 8 * (H - 1) + W values; for sprites 8 pixels wide that run is simply the
// picture row after row.  `first_tile` counts 32-byte units from the sprite
// part of video RAM.  Returns the next free tile number.
int load_sprite_256(const memory_block& mem, int first_tile, const std::vector<uint8_t>& run);
int load_sprite_16(const memory_block& mem, int first_tile, const std::vector<uint8_t>& run);
// The run of an 8-pixel-wide picture.
std::vector<uint8_t> column_run(const canvas& c);

// Shapes and sizes of sprites.
enum sprite_shape { square = 0, wide = 1, tall = 2 };
int sprite_width(int shape, int size);
int sprite_height(int shape, int size);

struct sprite {
    int x = 0, y = 0;
    int shape = square, size = 0;
    int tile = 0;
    bool colours256 = false;
    bool hflip = false;
    int bank = 0;
};
// Sprite `index` (0-127): the one with the higher index lies in front.
void put_sprite(const memory_block& mem, int index, const sprite& s);
void hide_sprite(const memory_block& mem, int index);

// Palette ramps: entries first..first+count-1 running from a to b.
void bg_ramp(const memory_block& mem, int first, int count, uint16_t a, uint16_t b);
void obj_ramp(const memory_block& mem, int first, int count, uint16_t a, uint16_t b);

} // namespace demo
