// The window mask: which area each pixel of the line lies in, as the bits of
// WININ/WINOUT that area gives it.  Painted from the back: the outside, the
// OBJ window's pixels, WIN1's span, WIN0's span.
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "plugin/state.h"
#include "render_complete/complete_rows.h"

namespace {

// The window's edges as written cover [start, end) of 0..limit: nothing when
// they are equal, up to the edge and round from 0 when the first is larger.
struct span_pair {
    int32_t start[2];
    int32_t end[2];
    int32_t count;
};

span_pair spans_of(int32_t first, int32_t second, int32_t limit) {
    const int32_t clipped = second > limit ? limit : second;
    span_pair s{};
    if (first < second) {
        s.start[0] = first;
        s.end[0] = clipped;
        s.count = first < clipped ? 1 : 0;
    } else if (first > second) {
        s.count = 0;
        if (first < limit) {
            s.start[s.count] = first;
            s.end[s.count] = limit;
            ++s.count;
        }
        if (clipped > 0) {
            s.start[s.count] = 0;
            s.end[s.count] = clipped;
            ++s.count;
        }
    }
    return s;
}

// The mask of the line outside WIN0 and WIN1 where the OBJ window is on:
// `inside` where the line buffer's pixel is in the OBJ window, `outside`
// elsewhere.  Scalar and SSE2 forms.
void paint_obj_window_scalar(const complete_obj_line& objects, uint8_t inside, uint8_t outside, uint8_t* mask) {
    for (int32_t x = 0; x < complete_width; ++x) {
        static_assert(obj_window == 1u << 4, "the OBJ window bit");
        const uint8_t in = static_cast<uint8_t>(0u - ((objects.attr[x] >> 4) & 1u));
        mask[x] = static_cast<uint8_t>((outside & ~in) | (inside & in));
    }
}
void paint_obj_window_sse2(const complete_obj_line& objects, uint8_t inside, uint8_t outside, uint8_t* mask);

bool covers(const span_pair& s, int32_t v) {
    for (int32_t k = 0; k < s.count; ++k)
        if (v >= s.start[k] && v < s.end[k]) return true;
    return false;
}

// Window n (0 or 1) over the mask where it covers the line.
void paint_window(const uint8_t* block, int32_t n, int32_t line, uint8_t bits, uint8_t* mask) {
    const uint16_t h = io_reg(block, reg_win0h + 2 * static_cast<uint32_t>(n));
    const uint16_t v = io_reg(block, reg_win0v + 2 * static_cast<uint32_t>(n));
    if (!covers(spans_of(v >> 8, v & 0xFF, 160), line)) return;
    const span_pair x = spans_of(h >> 8, h & 0xFF, complete_width);
    for (int32_t k = 0; k < x.count; ++k) std::memset(mask + x.start[k], bits, static_cast<size_t>(x.end[k] - x.start[k]));
}

} // namespace

void complete_window_mask(const uint8_t* block, int32_t line, uint16_t dispcnt, const complete_obj_line& objects,
                          uint8_t* mask) {
    if ((dispcnt & (dispcnt_win0_on | dispcnt_win1_on | dispcnt_obj_window_on)) == 0) {
        std::memset(mask, mask_all, complete_width);
        return;
    }
    const uint16_t winin = io_reg(block, reg_winin);
    const uint16_t winout = io_reg(block, reg_winout);
    const uint8_t outside = static_cast<uint8_t>(winout & mask_all);
    if ((dispcnt & dispcnt_obj_window_on) && (dispcnt & dispcnt_obj_on)) {
        const uint8_t inside = static_cast<uint8_t>((winout >> 8) & mask_all);
        (cpu_features.sse2 ? paint_obj_window_sse2 : paint_obj_window_scalar)(objects, inside, outside, mask);
    } else {
        std::memset(mask, outside, complete_width);
    }
    if (dispcnt & dispcnt_win1_on) paint_window(block, 1, line, static_cast<uint8_t>((winin >> 8) & mask_all), mask);
    if (dispcnt & dispcnt_win0_on) paint_window(block, 0, line, static_cast<uint8_t>(winin & mask_all), mask);
}

// The SSE2 form, 16 pixels a step.  Compiled for SSE2; it runs only when
// cpu_features says the processor has it.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC target("sse2")
#endif

namespace {

void paint_obj_window_sse2(const complete_obj_line& objects, uint8_t inside, uint8_t outside, uint8_t* mask) {
    const __m128i bit = _mm_set1_epi8(static_cast<char>(obj_window));
    const __m128i in_bits = _mm_set1_epi8(static_cast<char>(inside));
    const __m128i out_bits = _mm_set1_epi8(static_cast<char>(outside));
    for (int32_t x = 0; x < complete_width; x += 16) {
        const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(objects.attr + x));
        const __m128i in = _mm_cmpeq_epi8(_mm_and_si128(a, bit), bit);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(mask + x),
                         _mm_or_si128(_mm_and_si128(in, in_bits), _mm_andnot_si128(in, out_bits)));
    }
}

} // namespace

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif
