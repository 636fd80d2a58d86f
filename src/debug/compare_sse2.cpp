// The SSE2 form of the comparison the memory watch makes most: whether 64
// bytes of the block still equal the shadow.  Compiled for SSE2; called
// only when cpu_features says the processor has it.
#include <emmintrin.h>

#include <cstdint>

#include "debug/compare.h"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC target("sse2")
#endif

bool equal_64_sse2(const uint8_t* a, const uint8_t* b) {
    __m128i same = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(b)));
    for (int k = 16; k < 64; k += 16) {
        same = _mm_and_si128(same, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k)),
                                                  _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k))));
    }
    return _mm_movemask_epi8(same) == 0xFFFF;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif
