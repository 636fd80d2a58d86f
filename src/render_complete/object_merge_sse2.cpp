// The sprite merge, SSE2 form: 16 columns a step from the step holding x0,
// each rule a byte compare and a select; the columns outside the span have
// `inside` 0 and stay.  Everything below the pragma is compiled for SSE2; it
// runs only when cpu_features says the processor has it.
#include <emmintrin.h>

#include <cstdint>

#include "render_complete/object_merge.h"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC target("sse2")
#endif

namespace {

inline __m128i load16(const uint8_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store16(uint8_t* p, __m128i v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }
inline __m128i bytes(int32_t v) { return _mm_set1_epi8(static_cast<char>(v)); }
inline __m128i select_bytes(__m128i pick, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(pick, a), _mm_andnot_si128(pick, b));
}

} // namespace

void merge_sprite_pixels_sse2(const sprite_pixels& p, const sprite_merge& m, complete_obj_line* objects) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i bits = bytes(m.bits), bank = bytes(m.bank);
    const __m128i priority = bytes(m.bits & obj_priority_mask);
    for (int32_t x = m.x0 & ~15; x < m.x1; x += 16) {
        const __m128i a = load16(objects->attr + x);
        const __m128i colour = load16(p.colour + x);
        const __m128i inside = _mm_andnot_si128(_mm_cmpeq_epi8(load16(p.inside + x), zero), bytes(-1));
        const __m128i clear = _mm_cmpeq_epi8(colour, zero);
        const __m128i opaque = _mm_andnot_si128(clear, inside);
        const __m128i transparent = _mm_and_si128(clear, inside);
        const __m128i behind = _mm_cmpgt_epi8(_mm_and_si128(a, bytes(obj_priority_mask)), priority);
        const __m128i empty = _mm_cmpeq_epi8(_mm_and_si128(a, bytes(obj_opaque)), zero);
        const __m128i write = _mm_and_si128(opaque, _mm_or_si128(empty, behind));
        const __m128i lower = _mm_and_si128(transparent, behind);
        const __m128i written = _mm_or_si128(_mm_or_si128(bits, bytes(obj_opaque)), _mm_and_si128(a, bytes(obj_window)));
        const __m128i lowered = _mm_or_si128(bits, _mm_and_si128(a, bytes(obj_opaque | obj_window)));
        store16(objects->attr + x, select_bytes(write, written, select_bytes(lower, lowered, a)));
        store16(objects->index + x, select_bytes(write, _mm_or_si128(colour, bank), load16(objects->index + x)));
    }
}

void merge_window_pixels_sse2(const sprite_pixels& p, const sprite_merge& m, complete_obj_line* objects) {
    const __m128i zero = _mm_setzero_si128();
    for (int32_t x = m.x0 & ~15; x < m.x1; x += 16) {
        const __m128i inside = _mm_andnot_si128(_mm_cmpeq_epi8(load16(p.inside + x), zero), bytes(-1));
        const __m128i opaque = _mm_andnot_si128(_mm_cmpeq_epi8(load16(p.colour + x), zero), inside);
        store16(objects->attr + x, _mm_or_si128(load16(objects->attr + x), _mm_and_si128(opaque, bytes(obj_window))));
    }
}

void clear_line_sse2(complete_obj_line* objects) {
    // Unrolled into 30 stores: left a loop, the compiler makes the zeros a
    // string store, which costs more to start than the whole clear.
    const __m128i zero = _mm_setzero_si128(), three = bytes(3);
#pragma GCC unroll 15
    for (int32_t x = 0; x < 240; x += 16) {
        store16(objects->index + x, zero);
        store16(objects->attr + x, three);
    }
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif
