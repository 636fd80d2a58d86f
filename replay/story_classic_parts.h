// The layers of a classic renderer pixel's story (story_classic_layers.cpp),
// each drawn over the pixel as the reference draws its row
// (src/render_reference): what it read and what it left in the pixel.
// story_classic.cpp walks them in the reference's order.
#pragma once

#include <cstdint>

#include "explained_lines.h"

namespace classic_story {

// Text background `layer` drawn over the pixel (fb, and aux under alpha
// blending), with the effect the reference chooses for it; `layers_drawn`
// and `last_drawn` as the reference's own counts.
story text_background(const classic_explained_line& l, int32_t layer, int32_t x, int32_t& layers_drawn,
                      int32_t& last_drawn, uint16_t& fb, uint16_t& aux);
// The bitmap of modes 3-5 at the pixel (modes 6 and 7: none).
story bitmap(const classic_explained_line& l, int32_t x, uint16_t& fb);
// The sprites that cross the pixel, drawn over it in OAM order; told front
// to back (the last drawn first).
story sprites(const classic_explained_line& l, int32_t x, uint16_t& fb);

} // namespace classic_story
