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

// 8 indices from 8 bytes, or from 4 bytes of nibbles (low nibble first), in
// 16-bit lanes.
inline __m128i indices_of(const uint8_t* bytes) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes)), _mm_setzero_si128());
}

inline __m128i nibbles_of(const uint8_t* bytes) {
    const __m128i v = _mm_cvtsi32_si128(static_cast<int>(load_word32(bytes)));
    const __m128i low = _mm_and_si128(v, _mm_set1_epi8(0x0F));
    const __m128i high = _mm_and_si128(_mm_srli_epi16(v, 4), _mm_set1_epi8(0x0F));
    return _mm_unpacklo_epi8(_mm_unpacklo_epi8(low, high), _mm_setzero_si128());
}

// The 8 lanes in the opposite order.
inline __m128i mirror(__m128i v) {
    v = _mm_shufflelo_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
    v = _mm_shufflehi_epi16(v, _MM_SHUFFLE(0, 1, 2, 3));
    return _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2));
}

inline __m128i load_sel(const uint16_t* sel) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(sel)); }
inline void store_sel(uint16_t* sel, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(sel), v); }

// `value` in the lanes of `write`, else `s`.
inline __m128i select_lanes(__m128i write, __m128i value, __m128i s) {
    return _mm_or_si128(_mm_andnot_si128(write, s), _mm_and_si128(write, value));
}

inline __m128i plus(__m128i index, uint16_t base) {
    return _mm_add_epi16(index, _mm_set1_epi16(static_cast<int16_t>(base)));
}

struct sse2_kernels {
    static bool any_uncovered8(const uint16_t* sel) {
        return _mm_movemask_epi8(_mm_cmpeq_epi16(load_sel(sel), _mm_set1_epi16(-1))) != 0;
    }
    // True when some lane is still uncovered after.
    static bool resolve(uint16_t* sel, __m128i index, uint16_t base, bool whole) {
        const __m128i s = load_sel(sel);
        const __m128i uncovered = _mm_cmpeq_epi16(s, _mm_set1_epi16(-1));
        __m128i write = uncovered;
        if (!whole) write = _mm_andnot_si128(_mm_cmpeq_epi16(index, _mm_setzero_si128()), write);
        store_sel(sel, select_lanes(write, plus(index, base), s));
        return _mm_movemask_epi8(_mm_andnot_si128(write, uncovered)) != 0;
    }
    static bool resolve8(uint16_t* sel, const uint8_t* bytes, uint16_t base, bool whole) {
        return resolve(sel, indices_of(bytes), base, whole);
    }
    static void resolve8_nibbles(uint16_t* sel, const uint8_t* bytes, uint16_t base) {
        resolve(sel, nibbles_of(bytes), base, true);
    }
    static void claim8(uint16_t* sel, const uint8_t* bytes, uint16_t base, bool mirrored) {
        const __m128i index = indices_of(bytes);
        resolve(sel, mirrored ? mirror(index) : index, base, false);
    }
    static void claim8_nibbles(uint16_t* sel, const uint8_t* bytes, uint16_t base, bool mirrored) {
        const __m128i index = nibbles_of(bytes);
        resolve(sel, mirrored ? mirror(index) : index, base, false);
    }
};

} // namespace

bool resolve_text_row_sse2(const text_row& t, uint16_t base, bool whole, uint16_t* sel) {
    return tile_walk::walk<sse2_kernels>(t, base, whole, sel);
}

void claim_sprites_sse2(const uint8_t* listed, int32_t count, int32_t row, uint16_t* sel) {
    sprite_walk::claim_sprites<sse2_kernels>(listed, count, row, sel);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif
