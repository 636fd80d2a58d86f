// The sprites' line ahead: the sprite line buffer of line L is filled at
// line L - 1's H-blank, from the block as it stands then.
#pragma once

#include <cstdint>

#include "render_complete/complete_line.h"

// The buffer of visible line `line`, filled at the H-blank before; filled
// now from the block as it stands when it was not (the first line 0 after
// gpu_reset, or a frame that is composed from a line on because the
// frameskip changed).
const complete_obj_line& sprites_of_line(int32_t line);
// At the H-blank of `line` (0-227): fills the buffer of the line after, when
// that is a visible line of a composed frame or line 0 (filled at line 227,
// whether or not this frame is composed).
void fill_sprites_ahead(int32_t line, bool composed);
// After gpu_reset: neither buffer holds a line.
void reset_sprite_lines();
