// Two sprite line buffers, for even and odd lines: while line L is composed
// from one, the other is filled for line L + 1.
#include "timing_complete/sprite_lines.h"

#include <array>

#include "plugin/memory_map.h"
#include "plugin/state.h"
#include "timing_complete/complete_renderer.h"

namespace {

constexpr int32_t last_line = 227;
constexpr int32_t no_line = -1;

std::array<complete_obj_line, 2> buffers = {};
// The line each buffer was filled for (no_line: none).
std::array<int32_t, 2> filled_for = {no_line, no_line};

void fill(int32_t line) {
    fill_objects(gpu_memory, line, &buffers[line & 1]);
    filled_for[line & 1] = line;
}

} // namespace

const complete_obj_line& sprites_of_line(int32_t line) {
    if (filled_for[line & 1] != line) fill(line);
    return buffers[line & 1];
}

void fill_sprites_ahead(int32_t line, bool composed) {
    if (line == last_line) {
        fill(0);
        // The odd buffer holds a line of the frame that ends: none of the next.
        filled_for[1] = no_line;
    } else if (composed && line + 1 < visible_lines) {
        fill(line + 1);
    }
}

void reset_sprite_lines() { filled_for = {no_line, no_line}; }
