// A text background's row, SSE2 form: each tile row's 8 pixels in 16-bit
// lanes, colour 0 marked transparent by a compare.  Everything below the
// pragma, the walk included, is compiled for SSE2; it runs only when
// cpu_features says the processor has it.
#include <emmintrin.h>

#include <cstdint>

// Before the pragma: their inline functions are shared with the scalar
// translation units and must not be compiled for SSE2.
#include "render_complete/complete_rows.h"
#include "render_complete/layer_pixels.h"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC target("sse2")
#endif

#include "render_complete/text_walk.h"

namespace {

// The 8 lanes in the opposite order.
inline __m128i mirror(__m128i v) {
    v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
    v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
    return _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2));
}

// Lanes of colour 0 become row_transparent, the others base + colour.
inline void store_pixels(__m128i colour, __m128i base, uint16_t* out) {
    const __m128i clear = _mm_cmpeq_epi16(colour, _mm_setzero_si128());
    const __m128i v = _mm_or_si128(_mm_add_epi16(colour, base),
                                   _mm_and_si128(clear, _mm_set1_epi16(static_cast<int16_t>(row_transparent))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
}

// Each palette bank's first index in lanes.
struct bank_table {
    alignas(16) uint16_t lanes[16][8];
};
constexpr bank_table bank_table_of() {
    bank_table t{};
    for (int32_t b = 0; b < 16; ++b)
        for (int32_t i = 0; i < 8; ++i) t.lanes[b][i] = static_cast<uint16_t>(16 * b);
    return t;
}
constexpr bank_table bank_lanes_table = bank_table_of();
const __m128i* const bank_lanes = reinterpret_cast<const __m128i*>(bank_lanes_table.lanes);

struct sse2_tile_kernels {
    static void transparent(uint16_t* out) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_set1_epi16(static_cast<int16_t>(row_transparent)));
    }
    static void row16(uint32_t word, uint32_t bank, bool hflip, uint16_t* out) {
        const __m128i v = _mm_cvtsi32_si128(static_cast<int>(word));
        const __m128i low = _mm_and_si128(v, _mm_set1_epi8(0x0F));
        const __m128i high = _mm_and_si128(_mm_srli_epi16(v, 4), _mm_set1_epi8(0x0F));
        __m128i colour = _mm_unpacklo_epi8(_mm_unpacklo_epi8(low, high), _mm_setzero_si128());
        if (hflip) colour = mirror(colour);
        store_pixels(colour, bank_lanes[bank], out);
    }
    static void row256(const uint8_t* bytes, bool hflip, uint16_t* out) {
        __m128i colour =
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes)), _mm_setzero_si128());
        if (hflip) colour = mirror(colour);
        store_pixels(colour, _mm_setzero_si128(), out);
    }
};

} // namespace

void complete_text_row_sse2(const uint8_t* block, int32_t layer, int32_t line, row_cover cover, uint16_t* row) {
    text_walk::walk<sse2_tile_kernels>(block, layer, line, cover, row);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif
