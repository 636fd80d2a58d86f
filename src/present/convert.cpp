// The "Truncated (GBA)" colour conversion in its scalar, MMX and SSE2 forms.
// The vector forms use a signed 16-bit compare with zero as the lane mask
// that selects the lift.
#include "present/convert.h"

#include <emmintrin.h>
#include <mmintrin.h>

#include <cstring>

#include "plugin/state.h"

void convert_pixels_scalar(const uint16_t* source, uint16_t* target, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        const uint16_t p = source[i];
        const uint16_t half = static_cast<uint16_t>((p & convert_mask) >> 1);
        target[i] = static_cast<int16_t>(p) > 0 ? static_cast<uint16_t>(half + convert_lift) : half;
    }
}

__attribute__((target("mmx"))) void convert_pixels_mmx(const uint16_t* source, uint16_t* target, int32_t count) {
    const __m64 mask = _mm_set1_pi16(static_cast<short>(convert_mask));
    const __m64 lift = _mm_set1_pi16(static_cast<short>(convert_lift));
    const __m64 zero = _mm_setzero_si64();
    for (int32_t i = 0; i < count; i += 4) {
        __m64 p;
        std::memcpy(&p, source + i, sizeof p);
        const __m64 half = _mm_srli_pi16(_mm_and_si64(p, mask), 1);
        const __m64 out = _mm_add_pi16(half, _mm_and_si64(_mm_cmpgt_pi16(p, zero), lift));
        std::memcpy(target + i, &out, sizeof out);
    }
    _mm_empty();
}

__attribute__((target("sse2"))) void convert_pixels_sse2(const uint16_t* source, uint16_t* target, int32_t count) {
    const __m128i mask = _mm_set1_epi16(static_cast<short>(convert_mask));
    const __m128i lift = _mm_set1_epi16(static_cast<short>(convert_lift));
    const __m128i zero = _mm_setzero_si128();
    // Four steps an iteration: one step at a time, the loop's own counting
    // and branching cost about as much as the conversion itself.
#pragma GCC unroll 4
    for (int32_t i = 0; i < count; i += 8) {
        const __m128i p = _mm_load_si128(reinterpret_cast<const __m128i*>(source + i));
        const __m128i half = _mm_srli_epi16(_mm_and_si128(p, mask), 1);
        _mm_store_si128(reinterpret_cast<__m128i*>(target + i),
                        _mm_add_epi16(half, _mm_and_si128(_mm_cmpgt_epi16(p, zero), lift)));
    }
}

void gpu_convert_frame() {
    const int32_t count = screen_width * screen_height;
    if (cpu_features.sse2) {
        convert_pixels_sse2(frame_buffer, aux_buffer, count);
    } else if (cpu_features.mmx) {
        convert_pixels_mmx(frame_buffer, aux_buffer, count);
    } else {
        convert_pixels_scalar(frame_buffer, aux_buffer, count);
    }
}
