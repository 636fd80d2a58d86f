// The SSE2 forms of the row walks (tile_walk.h, sprite_walk.h): 8 pixels a
// step, the covered test as one compare and mask, each write as a select.
// Everything below the pragma, the two walks included, is compiled for SSE2;
// it runs only when cpu_features says the processor has it.
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "plugin/memory_map.h"
#include "plugin/state.h"
#include "render/line_rows.h"
#include "render/row_kernels.h"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC target("sse2")
#endif

// After the pragma, so that the walks are compiled for SSE2 as well.
#include "render/sprite_walk.h"
#include "render/tile_walk.h"

namespace {

struct sse2_kernels {
    static __m128i load_indices(uint64_t word) {
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(&word)), _mm_setzero_si128());
    }
    static bool any_uncovered8(const uint16_t* sel) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sel));
        return _mm_movemask_epi8(_mm_cmpeq_epi16(s, _mm_set1_epi16(-1))) != 0;
    }
    static void resolve8(uint16_t* sel, uint64_t word, uint16_t base, bool whole) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sel));
        const __m128i index = load_indices(word);
        __m128i write = _mm_cmpeq_epi16(s, _mm_set1_epi16(-1));
        if (!whole) write = _mm_andnot_si128(_mm_cmpeq_epi16(index, _mm_setzero_si128()), write);
        const __m128i value = _mm_add_epi16(index, _mm_set1_epi16(static_cast<int16_t>(base)));
        const __m128i out = _mm_or_si128(_mm_andnot_si128(write, s), _mm_and_si128(write, value));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sel), out);
    }
    static void paint8(uint16_t* sel, uint64_t word, uint16_t base) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sel));
        const __m128i index = load_indices(word);
        const __m128i transparent = _mm_cmpeq_epi16(index, _mm_setzero_si128());
        const __m128i value = _mm_add_epi16(index, _mm_set1_epi16(static_cast<int16_t>(base)));
        const __m128i out = _mm_or_si128(_mm_and_si128(transparent, s), _mm_andnot_si128(transparent, value));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sel), out);
    }
};

} // namespace

void resolve_text_row_sse2(const text_row& t, uint16_t base, bool whole, uint16_t* sel) {
    tile_walk::walk<sse2_kernels>(t, base, whole, sel);
}

void paint_sprites_sse2(const uint8_t* listed, int32_t count, int32_t row, uint16_t* sel) {
    sprite_walk::paint_sprites<sse2_kernels>(listed, count, row, sel);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif
