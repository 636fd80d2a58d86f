// The SSE2 forms of the row writes that choose between a looked-up colour
// and what lies below (row_writes.cpp has the scalar ones): the 8 colours of
// a step are looked up one by one and gathered into a register, two to a
// 32-bit word; the choice is then one select for the 8 pixels.
#include <emmintrin.h>

#include <cstdint>

#include "render/line_rows.h"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC target("sse2")
#endif

namespace {

// Entries 0-767 hold colours; a selector masked to 10 bits (sel_uncovered
// among them) is a valid index of the 1024-entry colour tables.
constexpr uint32_t table_mask = 0x3FF;

inline uint32_t pair(const uint16_t* table, uint32_t first, uint32_t second) {
    return static_cast<uint32_t>(table[first]) | static_cast<uint32_t>(table[second]) << 16;
}

inline __m128i lookup8(const uint16_t* table, const uint16_t* sel) {
    return _mm_setr_epi32(static_cast<int32_t>(pair(table, sel[0] & table_mask, sel[1] & table_mask)),
                          static_cast<int32_t>(pair(table, sel[2] & table_mask, sel[3] & table_mask)),
                          static_cast<int32_t>(pair(table, sel[4] & table_mask, sel[5] & table_mask)),
                          static_cast<int32_t>(pair(table, sel[6] & table_mask, sel[7] & table_mask)));
}

inline __m128i lookup8(const uint16_t* palette, const uint8_t* indices) {
    return _mm_setr_epi32(static_cast<int32_t>(pair(palette, indices[0], indices[1])),
                          static_cast<int32_t>(pair(palette, indices[2], indices[3])),
                          static_cast<int32_t>(pair(palette, indices[4], indices[5])),
                          static_cast<int32_t>(pair(palette, indices[6], indices[7])));
}

inline __m128i load(const uint16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// `value` in the lanes of `take`, else `other`.
inline __m128i select_lanes(__m128i take, __m128i value, __m128i other) {
    return _mm_or_si128(_mm_andnot_si128(take, other), _mm_and_si128(take, value));
}

} // namespace

void write_selected_sse2(const uint16_t* table, const uint16_t* sel, uint16_t* dest) {
    for (int32_t i = 0; i < row_pixels; i += 8) {
        const __m128i uncovered = _mm_cmpeq_epi16(load(sel + i), _mm_set1_epi16(-1));
        const __m128i colour = lookup8(table, sel + i);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i), select_lanes(uncovered, load(dest + i), colour));
    }
}

void write_over_sse2(const uint16_t* palette, const uint8_t* indices, const uint16_t* below, uint16_t* dest) {
    for (int32_t i = 0; i < row_pixels; i += 8) {
        const __m128i index = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(indices + i)),
                                                _mm_setzero_si128());
        const __m128i transparent = _mm_cmpeq_epi16(index, _mm_setzero_si128());
        const __m128i colour = lookup8(palette, indices + i);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + i), select_lanes(transparent, load(below + i), colour));
    }
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif
