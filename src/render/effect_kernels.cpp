// The blend and brightness kernels in their scalar, MMX and SSE2 forms.
//
// The vector forms take one field at a time into the low five bits of every
// 16-bit lane (mask, or shift and mask), multiply it by the coefficient
// (at most 31 x 31 = 961, so the low 16 bits of the product are the whole
// product), divide by 16 with a logical shift and put the three fields back
// together with shifts and OR.  Plain MMX has no 16-bit minimum, so the limit
// to 31 is taken as v - saturating(v - 31), which both widths share.
#include "render/effect_kernels.h"

#include <emmintrin.h>
#include <mmintrin.h>

#include <cstring>

namespace {

// Blends one row of RGB555 pixels into another in place, and converts palettes towards white or
// black. Every kernel follows the same path: split a pixel into its three fields, weigh each in
// sixteenths, then pack the results back. The small vector helpers do the splitting, weighing and
// limiting, and the MMX and SSE2 loops are built from them. Those loops have no tail for leftover
// pixels, so a count that is not a multiple of their step would make them read and write past the
// end.
constexpr uint32_t field_mask = 31;
// Bit positions of red, green and blue, lowest first.
constexpr int field_shifts[3] = {0, 5, 10};

// --- SSE2 helpers ------------------------------------------------------------

__attribute__((target("sse2"))) inline __m128i field_sse2(__m128i pixels, int shift, __m128i mask) {
    // The mask removes the neighbouring field and, at shift 10, bit 15, which has landed on bit 5
    // of the lane.
    return _mm_and_si128(_mm_srli_epi16(pixels, shift), mask);
}

// (field * weight) >> 4 in every lane.
__attribute__((target("sse2"))) inline __m128i weigh_sse2(__m128i field, __m128i weight) {
    // Each product is cut to whole units here, before any sum, as in the scalar form: 31 * 8 = 248
    // gives 15.
    return _mm_srli_epi16(_mm_mullo_epi16(field, weight), 4);
}

__attribute__((target("sse2"))) inline __m128i limit_sse2(__m128i sum, __m128i limit) {
    // The saturating subtraction leaves only the excess over the limit. With limit 31, a sum of 40
    // has excess 9 and becomes 31; a sum of 20 has excess 0 and stays 20.
    return _mm_sub_epi16(sum, _mm_subs_epu16(sum, limit));
}

// --- MMX helpers -------------------------------------------------------------

__attribute__((target("mmx"))) inline __m64 field_mmx(__m64 pixels, int shift, __m64 mask) {
    return _mm_and_si64(_mm_srli_pi16(pixels, shift), mask);
}

__attribute__((target("mmx"))) inline __m64 weigh_mmx(__m64 field, __m64 weight) {
    return _mm_srli_pi16(_mm_mullo_pi16(field, weight), 4);
}

__attribute__((target("mmx"))) inline __m64 limit_mmx(__m64 sum, __m64 limit) {
    return _mm_sub_pi16(sum, _mm_subs_pu16(sum, limit));
}

// Four pixels at any address; the MMX quadword moves need no alignment.
__attribute__((target("mmx"))) inline __m64 load_mmx(const uint16_t* p) {
    __m64 v;
    // Copying bytes also avoids reading the uint16_t array through a pointer of another type.
    std::memcpy(&v, p, sizeof v);
    return v;
}

__attribute__((target("mmx"))) inline void store_mmx(uint16_t* p, __m64 v) { std::memcpy(p, &v, sizeof v); }

} // namespace

// --- alpha blend -------------------------------------------------------------

void blend_row_scalar(const uint16_t* top, uint16_t* below, int32_t count, int32_t eva, int32_t evb) {
    const uint32_t wa = static_cast<uint32_t>(eva), wb = static_cast<uint32_t>(evb);
    for (int32_t i = 0; i < count; ++i) {
        // Both pixels are read before below[i] is overwritten, which is what lets the blend work
        // in place.
        const uint32_t a = top[i], b = below[i];
        uint32_t out = 0;
        for (int shift : field_shifts) {
            // The two products are shifted separately, so both fractions are lost: a = b = 31 with
            // both weights 8 gives 15 + 15 = 30, where shifting the sum would give 31.
            uint32_t v = ((((a >> shift) & field_mask) * wa) >> 4) + ((((b >> shift) & field_mask) * wb) >> 4);
            // Without the limit a large sum would spill into the next field: 31 and 31 at weights
            // 16 and 16 add up to 62.
            if (v > field_mask) v = field_mask;
            out |= v << shift;
        }
        below[i] = static_cast<uint16_t>(out);
    }
}

__attribute__((target("mmx"))) void blend_row_mmx(const uint16_t* top, uint16_t* below, int32_t count, int32_t eva,
                                                  int32_t evb) {
    const __m64 mask = _mm_set1_pi16(static_cast<short>(field_mask));
    const __m64 wa = _mm_set1_pi16(static_cast<short>(eva));
    const __m64 wb = _mm_set1_pi16(static_cast<short>(evb));
    for (int32_t i = 0; i < count; i += 4) {
        const __m64 a = load_mmx(top + i);
        const __m64 b = load_mmx(below + i);
        // Red already sits in the low bits, so the mask alone isolates it.
        const __m64 red = limit_mmx(
            _mm_add_pi16(weigh_mmx(_mm_and_si64(a, mask), wa), weigh_mmx(_mm_and_si64(b, mask), wb)), mask);
        const __m64 green = limit_mmx(
            _mm_add_pi16(weigh_mmx(field_mmx(a, 5, mask), wa), weigh_mmx(field_mmx(b, 5, mask), wb)), mask);
        const __m64 blue = limit_mmx(
            _mm_add_pi16(weigh_mmx(field_mmx(a, 10, mask), wa), weigh_mmx(field_mmx(b, 10, mask), wb)), mask);
        // Every field is at most 31 by now, so the shifted fields cannot overlap and bit 15 stays
        // 0.
        store_mmx(below + i, _mm_or_si64(_mm_or_si64(red, _mm_slli_pi16(green, 5)), _mm_slli_pi16(blue, 10)));
    }
    // MMX registers share the x87 register file; without this, later x87 floating-point code would
    // find its stack marked full.
    _mm_empty();
}

__attribute__((target("sse2"))) void blend_row_sse2(const uint16_t* top, uint16_t* below, int32_t count, int32_t eva,
                                                    int32_t evb) {
    const __m128i mask = _mm_set1_epi16(static_cast<short>(field_mask));
    const __m128i wa = _mm_set1_epi16(static_cast<short>(eva));
    const __m128i wb = _mm_set1_epi16(static_cast<short>(evb));
    for (int32_t i = 0; i < count; i += 8) {
        // The aligned load faults off a 16-byte boundary; steps of 8 pixels are 16 bytes, so
        // aligned rows stay aligned.
        const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(top + i));
        const __m128i b = _mm_load_si128(reinterpret_cast<const __m128i*>(below + i));
        const __m128i red = limit_sse2(
            _mm_add_epi16(weigh_sse2(_mm_and_si128(a, mask), wa), weigh_sse2(_mm_and_si128(b, mask), wb)), mask);
        const __m128i green = limit_sse2(
            _mm_add_epi16(weigh_sse2(field_sse2(a, 5, mask), wa), weigh_sse2(field_sse2(b, 5, mask), wb)), mask);
        const __m128i blue = limit_sse2(
            _mm_add_epi16(weigh_sse2(field_sse2(a, 10, mask), wa), weigh_sse2(field_sse2(b, 10, mask), wb)), mask);
        _mm_store_si128(reinterpret_cast<__m128i*>(below + i),
                        _mm_or_si128(_mm_or_si128(red, _mm_slli_epi16(green, 5)), _mm_slli_epi16(blue, 10)));
    }
}

// --- brightness --------------------------------------------------------------

void brighten_palette_scalar(const uint16_t* source, uint16_t* target, int32_t count, int32_t evy,
                             brightness_direction direction) {
    // The cap at 16 keeps the subtraction from going below zero: x = 31 at weight 31 would lose
    // 60. Only the top is capped, so evy must not be negative.
    const uint32_t weight = static_cast<uint32_t>(effective_evy(evy));
    const bool increase = direction == brightness_direction::increase;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t entry = source[i];
        uint32_t out = 0;
        for (int shift : field_shifts) {
            const uint32_t x = (entry >> shift) & field_mask;
            // With x = 10 and weight 8, increase adds (21 * 8) >> 4 = 10 and gives 20; decrease
            // takes away 5 and gives 5.
            const uint32_t v = increase ? x + (((field_mask - x) * weight) >> 4) : x - ((x * weight) >> 4);
            out |= v << shift;
        }
        target[i] = static_cast<uint16_t>(out);
    }
}

__attribute__((target("mmx"))) void brighten_palette_mmx(const uint16_t* source, uint16_t* target, int32_t count,
                                                         int32_t evy, brightness_direction direction) {
    const __m64 mask = _mm_set1_pi16(static_cast<short>(field_mask));
    const __m64 weight = _mm_set1_pi16(static_cast<short>(effective_evy(evy)));
    const bool increase = direction == brightness_direction::increase;
    for (int32_t i = 0; i < count; i += 4) {
        const __m64 entries = load_mmx(source + i);
        __m64 out = _mm_setzero_si64();
        for (int shift : field_shifts) {
            const __m64 x = field_mmx(entries, shift, mask);
            // The mask doubles as the value 31 in every lane, so mask - x is the distance to
            // white. No limit step is needed, since a weight of at most 16 never moves a field
            // past 31 or 0.
            const __m64 v = increase ? _mm_add_pi16(x, weigh_mmx(_mm_sub_pi16(mask, x), weight))
                                     : _mm_sub_pi16(x, weigh_mmx(x, weight));
            out = _mm_or_si64(out, _mm_slli_pi16(v, shift));
        }
        store_mmx(target + i, out);
    }
    _mm_empty();
}

__attribute__((target("sse2"))) void brighten_palette_sse2(const uint16_t* source, uint16_t* target, int32_t count,
                                                           int32_t evy, brightness_direction direction) {
    const __m128i mask = _mm_set1_epi16(static_cast<short>(field_mask));
    const __m128i weight = _mm_set1_epi16(static_cast<short>(effective_evy(evy)));
    const bool increase = direction == brightness_direction::increase;
    for (int32_t i = 0; i < count; i += 8) {
        // Each group is loaded whole before its results are stored, so source and target may be
        // the same array.
        const __m128i entries = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + i));
        __m128i out = _mm_setzero_si128();
        for (int shift : field_shifts) {
            const __m128i x = field_sse2(entries, shift, mask);
            const __m128i v = increase ? _mm_add_epi16(x, weigh_sse2(_mm_sub_epi16(mask, x), weight))
                                       : _mm_sub_epi16(x, weigh_sse2(x, weight));
            out = _mm_or_si128(out, _mm_slli_epi16(v, shift));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), out);
    }
}
