// The sprite merge, SSE2 form: 16 columns a step from the step holding x0,
// each rule a byte compare and a select; the columns outside the span stay
// (where the row of inside flags is used, they have `inside` 0).  Then an
// affine sprite's texels 8 columns a step, and the line buffer's clear.
// Everything below the pragma is compiled for SSE2; it runs only when
// cpu_features says the processor has it.
#include <emmintrin.h>

#include <cstdint>

#include "render_complete/object_merge.h"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC target("sse2")
#endif

namespace {

inline __m128i load16(const uint8_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }
inline __m128i loadu16(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store16(uint8_t* p, __m128i v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }
inline __m128i bytes(int32_t v) { return _mm_set1_epi8(static_cast<char>(v)); }
inline __m128i select_bytes(__m128i pick, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(pick, a), _mm_andnot_si128(pick, b));
}

// The columns of a span: for the step at x, lanes x - x0 + 0..15 as bytes,
// inside the span where that number is below x1 - x0 (the lanes left of x0
// wrap to 241 and more, past every span).
struct span_lanes {
    __m128i column, last;
};
inline span_lanes span_of(const sprite_merge& m) {
    return {_mm_add_epi8(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15), bytes((m.x0 & ~15) - m.x0)),
            bytes(m.x1 - m.x0 - 1)};
}
// The lanes of the step at x that take a pixel, then span.column moved on a step.
inline __m128i inside_lanes(const sprite_merge& m, span_lanes& span, int32_t x) {
    if (m.inside != nullptr) return _mm_andnot_si128(_mm_cmpeq_epi8(load16(m.inside + x), _mm_setzero_si128()), bytes(-1));
    const __m128i in = _mm_cmpeq_epi8(_mm_min_epu8(span.column, span.last), span.column);
    span.column = _mm_add_epi8(span.column, bytes(16));
    return in;
}

} // namespace

void merge_sprite_pixels_sse2(const sprite_merge& m, complete_obj_line* objects) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i bits = bytes(m.bits), bank = bytes(m.bank);
    const __m128i priority = bytes(m.bits & obj_priority_mask);
    span_lanes span = span_of(m);
    for (int32_t x = m.x0 & ~15; x < m.x1; x += 16) {
        const __m128i a = load16(objects->attr + x);
        const __m128i colour = loadu16(m.colours + (x - m.first_column));
        const __m128i inside = inside_lanes(m, span, x);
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

void merge_window_pixels_sse2(const sprite_merge& m, complete_obj_line* objects) {
    const __m128i zero = _mm_setzero_si128();
    span_lanes span = span_of(m);
    for (int32_t x = m.x0 & ~15; x < m.x1; x += 16) {
        const __m128i inside = inside_lanes(m, span, x);
        const __m128i opaque = _mm_andnot_si128(_mm_cmpeq_epi8(loadu16(m.colours + (x - m.first_column)), zero), inside);
        store16(objects->attr + x, _mm_or_si128(load16(objects->attr + x), _mm_and_si128(opaque, bytes(obj_window))));
    }
}

namespace {

// The eight 16-bit lanes of v into `lanes` in memory, read back from there
// one by one (a load each, where taking the lanes out of the register one by
// one would queue every texel on the shuffle unit, and putting them back in
// as many again).
inline void spill(uint16_t (&lanes)[8], __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), v);
#if defined(__GNUC__)
    __asm__("" : "+m"(lanes));
#endif
}

template <bool colours256>
void run_sse2(const affine_run& r, uint8_t* colour) {
    int32_t x = r.x0;
    // The sums of 8 columns in two halves of 4; the texels' coordinates
    // (0-63 inside the run) and bytes' offsets (below 0x8000 once masked) in
    // 16-bit lanes.
    __m128i u = _mm_setr_epi32(r.u, r.u + r.pa, r.u + 2 * r.pa, r.u + 3 * r.pa);
    __m128i v = _mm_setr_epi32(r.v, r.v + r.pc, r.v + 2 * r.pc, r.v + 3 * r.pc);
    const __m128i row_shift = _mm_cvtsi32_si128(static_cast<int>(r.row_shift));
    // The last step may run up to 7 columns past x1 (and past the screen):
    // its colours there lie outside the merge's span, where `colour` has
    // room for them, and its offsets, masked, stay within the tiles.
    for (; x < r.x1; x += 8) {
        const __m128i u4 = _mm_add_epi32(u, _mm_set1_epi32(4 * r.pa)), v4 = _mm_add_epi32(v, _mm_set1_epi32(4 * r.pc));
        const bool skip = r.in_front != nullptr && x + 8 <= r.x1 && all_in_front(r.in_front + x, r.priority);
        if (!skip) {
            const __m128i tx = _mm_packs_epi32(_mm_srai_epi32(u, 8), _mm_srai_epi32(u4, 8));
            const __m128i ty = _mm_packs_epi32(_mm_srai_epi32(v, 8), _mm_srai_epi32(v4, 8));
            const __m128i seven = _mm_set1_epi16(7);
            const __m128i row = _mm_add_epi16(_mm_sll_epi16(_mm_srli_epi16(ty, 3), row_shift),
                                              _mm_slli_epi16(_mm_and_si128(ty, seven), colours256 ? 3 : 2));
            const __m128i column =
                colours256 ? _mm_add_epi16(_mm_slli_epi16(_mm_srli_epi16(tx, 3), 6), _mm_and_si128(tx, seven))
                           : _mm_add_epi16(_mm_slli_epi16(_mm_srli_epi16(tx, 3), 5), _mm_srli_epi16(_mm_and_si128(tx, seven), 1));
            const __m128i offsets = _mm_and_si128(
                _mm_add_epi16(_mm_add_epi16(row, column), _mm_set1_epi16(static_cast<short>(r.base))), _mm_set1_epi16(0x7FFF));
            uint16_t offset[8];
            spill(offset, offsets);
            auto texel = [&](int32_t k) { return static_cast<uint32_t>(r.tiles[offset[k]]); };
            // The 8 bytes read, the first in the low byte.
            __m128i texels = _mm_unpacklo_epi32(
                _mm_cvtsi32_si128(static_cast<int>(texel(0) | texel(1) << 8 | texel(2) << 16 | texel(3) << 24)),
                _mm_cvtsi32_si128(static_cast<int>(texel(4) | texel(5) << 8 | texel(6) << 16 | texel(7) << 24)));
            if (!colours256) {
                // The high half of the byte for an odd column (each byte's
                // high half is its low half once shifted by 4 and masked).
                const __m128i odd = _mm_cmpeq_epi16(_mm_and_si128(tx, _mm_set1_epi16(1)), _mm_set1_epi16(1));
                texels = _mm_and_si128(select_bytes(_mm_packs_epi16(odd, odd), _mm_srli_epi16(texels, 4), texels), bytes(15));
            }
            _mm_storel_epi64(reinterpret_cast<__m128i*>(colour + x), texels);
        }
        u = _mm_add_epi32(u4, _mm_set1_epi32(4 * r.pa));
        v = _mm_add_epi32(v4, _mm_set1_epi32(4 * r.pc));
    }
}

} // namespace

void affine_run_sse2(const affine_run& r, uint8_t* colour) {
    (r.colours256 ? run_sse2<true> : run_sse2<false>)(r, colour);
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
