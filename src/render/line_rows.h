// The rows a line is resolved in.  A selector row holds, for each of the 240
// pixels, the entry of the line's colour table that the pixel shows, or
// sel_uncovered while no layer has claimed it yet.  The colour table is the
// BG palette (entries 0-255) followed by the OBJ palette (256-511), which is
// how palette RAM lies in the memory block, and, on a line with a brightness
// effect, the brightened BG palette (512-767).
#pragma once

#include <cstdint>

constexpr int32_t row_pixels = 240;
constexpr uint16_t sel_uncovered = 0xFFFF;
constexpr uint16_t sel_bg = 0;
constexpr uint16_t sel_obj = 256;
constexpr uint16_t sel_effect = 512;

// One text background's row: where its map entries and tile rows are.
struct text_row {
    const uint8_t* map_row;   // the 32 map entries of the row's map row
    const uint8_t* tile_rows; // pixel row (v mod 8) of tile 0
    uint32_t hofs;            // horizontal scroll (256 colours only)
    bool colours256;
};

text_row text_row_of(int32_t layer, int32_t row);

// Gives every uncovered pixel of `sel` that the background shows the entry
// base + its palette index: pixels of index 0 stay uncovered unless `whole`
// (16-colour backgrounds, and a 256-colour one drawn opaque).  A 16-colour
// pixel's palette index is bank * 16 + nibble.  Tiles whose pixels are all
// covered are not read.  True while some pixel of the row is still uncovered.
bool resolve_text_row(const text_row& t, uint16_t base, bool whole, uint16_t* sel);
// The same in its two forms, chosen by resolve_text_row from cpu_features.
bool resolve_text_row_scalar(const text_row& t, uint16_t base, bool whole, uint16_t* sel);
bool resolve_text_row_sse2(const text_row& t, uint16_t base, bool whole, uint16_t* sel);

// Every pixel of the row looked up in `palette` (16 colours: the bank of
// 16 from the map entry), for a background written whole with nothing over it.
void draw_text_row_whole(const text_row& t, const uint16_t* palette, uint16_t* dest);
// The palette index of each of the row's 240 pixels.
void fetch_text_row(const text_row& t, uint8_t* indices);

// True while some pixel of the row is uncovered.
bool row_has_uncovered(const uint16_t* sel);
// Every pixel uncovered.
void clear_selectors(uint16_t* sel);

// dest[i] = table[sel[i]] for the covered pixels; the others keep their value.
// write_all_selected: for a row with every pixel covered.
void write_all_selected(const uint16_t* table, const uint16_t* sel, uint16_t* dest);
void write_selected(const uint16_t* table, const uint16_t* sel, uint16_t* dest);
// dest[i] = palette[indices[i]] where the index is not 0, else below[i].
void write_over(const uint16_t* palette, const uint8_t* indices, const uint16_t* below, uint16_t* dest);
// The two forms of each, chosen from cpu_features.
void write_selected_scalar(const uint16_t* table, const uint16_t* sel, uint16_t* dest);
void write_selected_sse2(const uint16_t* table, const uint16_t* sel, uint16_t* dest);
void write_over_scalar(const uint16_t* palette, const uint8_t* indices, const uint16_t* below, uint16_t* dest);
void write_over_sse2(const uint16_t* palette, const uint8_t* indices, const uint16_t* below, uint16_t* dest);
// dest[i] = table[sel[i]] where covered, else table[indices[i]] (the BG
// palette entry).
void write_selected_over(const uint16_t* table, const uint16_t* sel, const uint8_t* indices, uint16_t* dest);
// dest[i] = palette[indices[i]].
void write_indexed(const uint16_t* palette, const uint8_t* indices, uint16_t* dest);

// The colour table of the line: palette RAM itself, or, under a brightness
// effect, palette RAM and the brightened BG palette in a table of the
// compositor's own, rebuilt only when palette RAM, EVY or the direction
// changed since it was last built.
const uint16_t* line_colour_table(bool brightness, int32_t evy, bool increase);

// Sprites.  True when DISPCNT and the user's switch show them.
bool sprites_shown();
// Gives the pixels of `sel` that the sprites crossing `row` show the entry
// of the front-most sprite there (the highest OAM index whose pixel is not
// 0), into a row with every pixel uncovered; tells whether any sprite
// crosses the row.
bool resolve_sprite_row(int32_t row, uint16_t* sel);

// The compositor's two kinds of line (current_line = row + 1).
void compose_bitmap_line();
void compose_tiled_line(uint16_t dispcnt);
