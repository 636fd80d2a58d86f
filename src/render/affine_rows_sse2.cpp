// The source offsets of an affine bitmap row (affine_rows.h), SSE2 form, 8
// pixels a step with one addition per pixel and axis.
//
// The column of pixel i is (XA >> 8) + i; the form steps XS = XA + 256 i
// instead, by PA + 256 a pixel, so that the column is XS >> 8.  Likewise the
// linear row position (YA >> 8) + row * W is YS >> 8 with YS = YA +
// 256 row W, stepped by W PC.  Both sums wrap as XA and YA do; where a sum
// wraps past 2^31 the exact position is at least 2^23 and the wrapped one
// negative, so both lie outside the bitmap, and everywhere else they are the
// same number.  YS >> 9 is half the row position: it fits a 16-bit lane
// inside the bitmap (under 19,200) and lies inside exactly when the position
// does (W H is even).  The in-bitmap tests are unsigned compares of the
// saturated 16-bit values, and the row, half position / (W / 2), is a high
// multiply by a constant, cheaper here than 8 loads from the row tables.
#include <emmintrin.h>

#include <cstdint>

#include "plugin/state.h"
#include "render/affine_rows.h"
#include "render/render_state.h"
#include "render/wrapping.h"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC target("sse2")
#endif

namespace {

// h / (W / 2) is the high half of h * m shifted by 6, m = ceil(2^22 / (W / 2)).
constexpr uint32_t half_quotient_shift = 6;
constexpr uint32_t half_magic(uint32_t width) { return ((1u << 22) + width / 2 - 1) / (width / 2); }

constexpr bool half_quotient_exact(uint32_t width, uint32_t pixels) {
    if (half_magic(width) > 0xFFFF || pixels % 2 != 0) return false;
    for (uint32_t h = 0; h < pixels / 2; ++h) {
        if (((h * half_magic(width)) >> 16 >> half_quotient_shift) != h / (width / 2)) return false;
    }
    return true;
}
static_assert(half_quotient_exact(240, 240 * 160), "mode 4 rows from half positions by multiplication");
static_assert(half_quotient_exact(160, 160 * 128), "mode 5 rows from half positions by multiplication");

// Lanes holding 0 to `last`, as unsigned 16-bit numbers, become all ones.
inline __m128i at_most(__m128i v, __m128i last) { return _mm_cmpeq_epi16(_mm_subs_epu16(v, last), _mm_setzero_si128()); }

inline __m128i lanes16(uint32_t v) { return _mm_set1_epi16(static_cast<int16_t>(v)); }

// Lane k of the 4: start + k * step, wrapping.
inline __m128i lanes_from(int32_t start, int32_t step) {
    return _mm_setr_epi32(start, wrapping_add(start, step), wrapping_add(start, wrapping_mul(step, 2)),
                          wrapping_add(start, wrapping_mul(step, 3)));
}

} // namespace

void affine_offsets_sse2(const affine_bitmap& bitmap, int32_t row, uint16_t* offsets) {
    const int32_t width = static_cast<int32_t>(bitmap.width);
    const int32_t x_step = wrapping_add(bg2_pa, 256);
    const int32_t y_step = wrapping_mul(bg2_pc, width);
    const int32_t ys0 = wrapping_add(wrapping_mul(bg2_ref_y, width), 256 * row * width);
    __m128i xs_low = lanes_from(bg2_ref_x, x_step);
    __m128i xs_high = lanes_from(wrapping_add(bg2_ref_x, wrapping_mul(x_step, 4)), x_step);
    __m128i ys_low = lanes_from(ys0, y_step);
    __m128i ys_high = lanes_from(wrapping_add(ys0, wrapping_mul(y_step, 4)), y_step);
    const __m128i x_step8 = _mm_set1_epi32(wrapping_mul(x_step, 8));
    const __m128i y_step8 = _mm_set1_epi32(wrapping_mul(y_step, 8));
    const __m128i last_column = lanes16(bitmap.width - 1);
    const __m128i last_half = lanes16(bitmap.pixels / 2 - 1);
    const __m128i magic = lanes16(half_magic(bitmap.width));
    const __m128i row_bytes = lanes16(bitmap.width * bitmap.bytes_per_pixel);
    const __m128i byte_shift = _mm_cvtsi32_si128(bitmap.bytes_per_pixel == 2 ? 1 : 0);

    for (int32_t i = 0; i < 240; i += 8) {
        const __m128i u = _mm_packs_epi32(_mm_srai_epi32(xs_low, 8), _mm_srai_epi32(xs_high, 8));
        const __m128i half = _mm_packs_epi32(_mm_srai_epi32(ys_low, 9), _mm_srai_epi32(ys_high, 9));
        const __m128i inside = _mm_and_si128(at_most(u, last_column), at_most(half, last_half));
        const __m128i source_row = _mm_srli_epi16(_mm_mulhi_epu16(half, magic), half_quotient_shift);
        const __m128i at = _mm_add_epi16(_mm_mullo_epi16(source_row, row_bytes), _mm_sll_epi16(u, byte_shift));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(offsets + i), _mm_or_si128(at, _mm_xor_si128(inside, _mm_set1_epi16(-1))));
        xs_low = _mm_add_epi32(xs_low, x_step8);
        xs_high = _mm_add_epi32(xs_high, x_step8);
        ys_low = _mm_add_epi32(ys_low, y_step8);
        ys_high = _mm_add_epi32(ys_high, y_step8);
    }
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif
