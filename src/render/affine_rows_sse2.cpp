// The source offsets of an affine bitmap row (affine_rows.h), SSE2 form:
// XA and YA for 4 pixels in 32-bit lanes, stepped by 4 PA and 4 W PC with the
// same wrap-around; the in-bitmap tests as signed compares of the biased
// values; then 8 positions in 16-bit lanes, where L / W is the high half of
// L * m shifted by 7 (m and every L inside the bitmap fit 16 bits).
#include <emmintrin.h>

#include <cstdint>

#include "plugin/state.h"
#include "render/affine_rows.h"
#include "render/wrapping.h"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC target("sse2")
#endif

namespace {

struct lanes4 {
    __m128i u;      // column, 32-bit
    __m128i l;      // linear row position, 32-bit
    __m128i inside; // all ones where both lie inside the bitmap
};

inline __m128i below_unsigned(__m128i v, uint32_t limit) {
    const __m128i bias = _mm_set1_epi32(static_cast<int32_t>(0x80000000u));
    return _mm_cmplt_epi32(_mm_xor_si128(v, bias), _mm_set1_epi32(static_cast<int32_t>(limit ^ 0x80000000u)));
}

// 32-bit lanes to 16-bit ones, for values 0 to 65535.
inline __m128i pack_unsigned(__m128i low, __m128i high) {
    const __m128i half = _mm_set1_epi32(32768);
    const __m128i packed = _mm_packs_epi32(_mm_sub_epi32(low, half), _mm_sub_epi32(high, half));
    return _mm_xor_si128(packed, _mm_set1_epi16(static_cast<int16_t>(0x8000)));
}

} // namespace

void affine_offsets_sse2(const affine_bitmap& bitmap, int32_t row, uint16_t* offsets) {
    const int32_t width = static_cast<int32_t>(bitmap.width);
    const int32_t ya0 = wrapping_mul(bg2_ref_y, width);
    const int32_t ys = wrapping_mul(bg2_pc, width);
    const int32_t pa = bg2_pa;
    __m128i xa = _mm_setr_epi32(bg2_ref_x, wrapping_add(bg2_ref_x, pa), wrapping_add(bg2_ref_x, wrapping_mul(pa, 2)),
                                wrapping_add(bg2_ref_x, wrapping_mul(pa, 3)));
    __m128i ya = _mm_setr_epi32(ya0, wrapping_add(ya0, ys), wrapping_add(ya0, wrapping_mul(ys, 2)),
                                wrapping_add(ya0, wrapping_mul(ys, 3)));
    const __m128i xa_step = _mm_set1_epi32(wrapping_mul(pa, 4));
    const __m128i ya_step = _mm_set1_epi32(wrapping_mul(ys, 4));
    __m128i column = _mm_setr_epi32(0, 1, 2, 3);
    const __m128i four = _mm_set1_epi32(4);
    const __m128i row_start = _mm_set1_epi32(row * width);
    const __m128i magic = _mm_set1_epi16(static_cast<int16_t>(quotient_magic(bitmap.width)));
    const __m128i row_bytes = _mm_set1_epi16(static_cast<int16_t>(bitmap.width * bitmap.bytes_per_pixel));
    const int byte_shift = bitmap.bytes_per_pixel == 2 ? 1 : 0;

    auto next4 = [&]() {
        lanes4 v;
        v.u = _mm_add_epi32(_mm_srai_epi32(xa, 8), column);
        v.l = _mm_add_epi32(_mm_srai_epi32(ya, 8), row_start);
        v.inside = _mm_and_si128(below_unsigned(v.u, bitmap.width), below_unsigned(v.l, bitmap.pixels));
        xa = _mm_add_epi32(xa, xa_step);
        ya = _mm_add_epi32(ya, ya_step);
        column = _mm_add_epi32(column, four);
        return v;
    };
    for (int32_t i = 0; i < 240; i += 8) {
        const lanes4 a = next4();
        const lanes4 b = next4();
        const __m128i inside = _mm_packs_epi32(a.inside, b.inside);
        const __m128i u = pack_unsigned(_mm_and_si128(a.u, a.inside), _mm_and_si128(b.u, b.inside));
        const __m128i l = pack_unsigned(_mm_and_si128(a.l, a.inside), _mm_and_si128(b.l, b.inside));
        const __m128i quotient = _mm_srli_epi16(_mm_mulhi_epu16(l, magic), quotient_shift - 16);
        const __m128i at = _mm_add_epi16(_mm_mullo_epi16(quotient, row_bytes), _mm_sll_epi16(u, _mm_cvtsi32_si128(byte_shift)));
        const __m128i out = _mm_or_si128(_mm_and_si128(inside, at), _mm_andnot_si128(inside, _mm_set1_epi16(-1)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(offsets + i), out);
    }
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif
