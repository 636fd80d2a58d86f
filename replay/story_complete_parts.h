// The parts of a complete renderer pixel's story (story_complete*.cpp): the
// window area and the backgrounds (story_complete_layers.cpp), the sprite line
// buffer (story_complete_sprites.cpp); story_complete.cpp composes them.
#pragma once

#include <cstdint>
#include <string>

#include "plugin/memory_map.h"
#include "render_complete/complete_line.h"
#include "render_complete_reference/block_reads.h"
#include "render_complete_reference/parts.h"
#include "story.h"

namespace complete_story {

namespace cr = complete_reference;

constexpr int32_t layer_obj = 4;
constexpr int32_t layer_backdrop = 5;

inline const char* const layer_names[] = {"BG0", "BG1", "BG2", "BG3", "OBJ", "backdrop"};

// The names of the layers of a window's (or BLDCNT's) layer bits.
std::string layer_list(uint32_t bits);

inline uint16_t io(const uint8_t* block, uint32_t reg) { return cr::io16(block, reg); }

// Which backgrounds a mode has, and how each is drawn: the reference's.
using cr::bg_kind;
using cr::bg_kind_of;

// The window area of a pixel, and its story.
struct area_story {
    const char* name;
    uint8_t layers;
    bool effects;
};
area_story area_at(const complete_line_input& in, int32_t x, bool in_obj_window);
story window_story(const complete_line_input& in, const area_story& a);

// A background's pixel: what it shows, and every value it was read from.
struct bg_result {
    bool opaque = false;
    uint16_t colour = 0;
    uint32_t palette_index = 0; // the BG palette entry read
    bool direct = false;        // a 16-bit bitmap colour, no palette
    story detail = story::new_object();
};
uint16_t bg_control(const uint8_t* block, int32_t bg);
story control_story(uint16_t control, bool affine);
bg_result text_pixel(const complete_line_input& in, int32_t bg, int32_t x);
bg_result affine_pixel(const complete_line_input& in, int32_t bg, int32_t x);
bg_result bitmap_pixel(const complete_line_input& in, int32_t x);

// The sprite line buffer's pixel at x, told sprite by sprite in OAM order
// from the block it was filled from; `index` and `attr` get the pixel as
// the buffer holds it at the end.
story sprite_story(const uint8_t* block, int32_t line, int32_t x, uint8_t& index, uint8_t& attr);

// The line buffer read out at column x for the line on screen, with
// horizontal sprite mosaic of width w (MOSAIC's OBJ width of that line):
// the column whose pixel shows at x (x itself unless x holds a pixel of a
// mosaic run), the pixel shown (the held one, with x's own OBJ window bit)
// and, for a mosaic column, why the held pixel is that column's.
struct read_out_pixel {
    int32_t from;
    uint8_t index, attr;
    const char* why; // null: a column without the mosaic flag shows itself
};
read_out_pixel read_out_at(const complete_obj_line& objects, int32_t w, int32_t x);

} // namespace complete_story
