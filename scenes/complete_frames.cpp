// The line inputs of a static frame of a block, and its 160 lines drawn
// through a renderer (complete_scenes.h).
#include <cstring>

#include "complete_scenes.h"
#include "scene_kit.h"

namespace complete_scenes {
namespace {

constexpr uint32_t io = PIXTREL_IO;
constexpr uint32_t r_dispcnt = 0x00, r_bg2cnt = 0x0C, r_bg2pb = 0x22, r_bg2pd = 0x26, r_bg2x = 0x28, r_bg2y = 0x2C,
                   r_mosaic = 0x4C;

} // namespace

// Each line's counters are computed from the registers alone, with no running total, so lines may
// be asked for in any order.
complete_line_input line_input(const uint8_t* block, int32_t line) {
    complete_line_input in{};
    in.block = block;
    in.line = line;
    in.dispcnt = scene_kit::get16(block, io + r_dispcnt);
    in.shown_layers = shown_all;
    const uint16_t mosaic = scene_kit::get16(block, io + r_mosaic);
    for (int32_t k = 0; k < 2; ++k) {
        // The second layer's affine registers lie 0x10 above the first's, while its control
        // register is only 2 bytes on.
        const uint32_t base = k == 1 ? 0x10u : 0u;
        const uint16_t cnt = scene_kit::get16(block, io + r_bg2cnt + 2 * static_cast<uint32_t>(k));
        const int32_t height = ((mosaic >> 4) & 15) + 1;
        const int32_t from = (cnt & (1u << 6)) ? line - line % height : line;
        auto counter = [&](uint32_t r, uint32_t step) {
            uint32_t v;
            std::memcpy(&v, block + io + r + base, 4);
            // Bit 27 is the sign: 0x0FFFFFFF becomes -1, and the top four bits are dropped.
            const int32_t start = static_cast<int32_t>(v << 4) >> 4;
            const int32_t d = static_cast<int16_t>(scene_kit::get16(block, io + step + base));
            // The internal counter is 28 bits wide.
            return static_cast<int32_t>(static_cast<uint32_t>(start + d * from) << 4) >> 4;
        };
        in.affine_x[k] = counter(r_bg2x, r_bg2pb);
        in.affine_y[k] = counter(r_bg2y, r_bg2pd);
    }
    return in;
}

void draw_frame(const uint8_t* block, fill_fn fill, compose_fn compose, uint16_t* frame) {
    // One buffer serves every line and call, so calls must not overlap, and fill must replace
    // whatever the previous line left that compose reads.
    alignas(16) static complete_obj_line objects;
    for (int32_t line = 0; line < 160; ++line) {
        fill(block, line, &objects);
        compose(line_input(block, line), objects, frame + 240 * line);
    }
}

} // namespace complete_scenes
