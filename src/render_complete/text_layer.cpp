// A text background's row, scalar form (text_walk.h), and the choice of
// form.
#include <cstdint>

#include "plugin/state.h"
#include "render_complete/text_walk.h"

namespace {

// Its functions take the same parameters as those of the SSE2 kernels, so text_walk::walk can be
// instantiated with either set.
struct scalar_tile_kernels {
    static void transparent(uint16_t* out) {
        for (int32_t i = 0; i < 8; ++i) out[i] = row_transparent;
    }
    static void row16(uint32_t word, uint32_t bank, bool hflip, uint16_t* out) {
        for (int32_t i = 0; i < 8; ++i) {
            // The lowest four bits are the leftmost pixel; flipped, pixel 0 comes from shift 28
            // and pixel 7 from shift 0.
            const uint32_t c = (word >> (hflip ? 28 - 4 * i : 4 * i)) & 15u;
            // The colour number goes in separately because the index alone hides a 0: colour 0 of
            // bank 2 has index 32.
            out[i] = pixel_index(bank * 16 + c, c);
        }
    }
    static void row256(const uint8_t* bytes, bool hflip, uint16_t* out) {
        for (int32_t i = 0; i < 8; ++i) {
            const uint32_t c = bytes[hflip ? 7 - i : i];
            out[i] = pixel_index(c, c);
        }
    }
};

} // namespace

void complete_text_row(const uint8_t* block, int32_t layer, int32_t line, row_cover cover, uint16_t* row) {
    if (cpu_features.sse2) {
        complete_text_row_sse2(block, layer, line, cover, row);
        return;
    }
    text_walk::walk<scalar_tile_kernels>(block, layer, line, cover, row);
}
