// The rows drawn through a transform, SSE2 forms of their inner loops
// (affine_pixels.h).  Eight pixels a step: the texel positions (x + PA i,
// y + PC i) in two vectors of 32-bit lanes each, the in-range tests and the
// addresses computed in the lanes, each texel then read by its address.  A
// step whose eight pixels are all decided by the layers in front, or all
// outside the layer, reads nothing.  Everything below the pragma is compiled
// for SSE2; it runs only when cpu_features says the processor has it.
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

// Before the pragma: their inline functions are shared with the scalar
// translation units and must not be compiled for SSE2.
#include "render_complete/affine_pixels.h"
#include "render_complete/complete_rows.h"
#include "render_complete/layer_pixels.h"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC target("sse2")
#endif

namespace {

static_assert(complete_width % 8 == 0, "the row is drawn in whole steps of eight pixels");

// The positions of pixels i .. i + 7 of the row: x and y of lanes 0-3 and 4-7.
struct lane_positions {
    __m128i x0, x1, y0, y1;
};

inline lane_positions first_positions(int32_t x, int32_t y, int32_t pa, int32_t pc) {
    const __m128i x0 = _mm_setr_epi32(x, x + pa, x + 2 * pa, x + 3 * pa);
    const __m128i y0 = _mm_setr_epi32(y, y + pc, y + 2 * pc, y + 3 * pc);
    return {x0, _mm_add_epi32(x0, _mm_set1_epi32(4 * pa)), y0, _mm_add_epi32(y0, _mm_set1_epi32(4 * pc))};
}

inline void step_positions(lane_positions& p, __m128i x_step, __m128i y_step) {
    p.x0 = _mm_add_epi32(p.x0, x_step);
    p.x1 = _mm_add_epi32(p.x1, x_step);
    p.y0 = _mm_add_epi32(p.y0, y_step);
    p.y1 = _mm_add_epi32(p.y1, y_step);
}

// 16-bit lanes all ones where pixels i .. i + 7 are decided: depth >= need.
inline __m128i decided_lanes(row_cover cover, int32_t i) {
    const __m128i d = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cover.depth + i));
    const __m128i decided = _mm_cmpeq_epi8(_mm_max_epu8(d, _mm_set1_epi8(static_cast<char>(cover.need))), d);
    return _mm_unpacklo_epi8(decided, decided);
}

// Two vectors of 32-bit lanes, each all ones or all zeros, as eight 16-bit lanes.
inline __m128i narrow_masks(__m128i low, __m128i high) { return _mm_packs_epi32(low, high); }

// The eight 16-bit lanes of v into `lanes` in memory, read back from there
// one by one (a load each, where taking the lanes out of the register one by
// one would queue every pixel on the shuffle unit).
inline void spill(uint16_t (&lanes)[8], __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), v);
#if defined(__GNUC__)
    __asm__("" : "+m"(lanes));
#endif
}

// The same for two vectors of 32-bit lanes.
inline void spill(uint32_t (&lanes)[8], __m128i low, __m128i high) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes + 4), high);
#if defined(__GNUC__)
    __asm__("" : "+m"(lanes));
#endif
}

// Eight bytes (low, then high; the first in the low byte) as 16-bit lanes.
inline __m128i bytes_of(uint32_t low, uint32_t high) {
    const __m128i eight = _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(low)), _mm_cvtsi32_si128(static_cast<int>(high)));
    return _mm_unpacklo_epi8(eight, _mm_setzero_si128());
}

inline bool all_lanes(__m128i mask) { return _mm_movemask_epi8(mask) == 0xFFFF; }

inline void store_transparent(uint16_t* out) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_set1_epi16(static_cast<int16_t>(row_transparent)));
}

// The values of 8 pixels: lanes of `hole` and, with `clear_zero`, lanes of
// value 0 become row_transparent.
inline void store_values(__m128i v, __m128i hole, bool clear_zero, uint16_t* out) {
    if (clear_zero) hole = _mm_or_si128(hole, _mm_cmpeq_epi16(v, _mm_setzero_si128()));
    v = _mm_andnot_si128(hole, v);
    v = _mm_or_si128(v, _mm_and_si128(hole, _mm_set1_epi16(static_cast<int16_t>(row_transparent))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
}

template <bool checked, bool covered>
void affine_loop(const affine_map& l, int32_t x, int32_t y, int32_t pa, int32_t pc, row_cover cover, uint16_t* row) {
    const uint8_t* block = l.block;
    const int32_t size = 1 << l.size_shift;
    lane_positions p = first_positions(x, y, pa, pc);
    const __m128i x_step = _mm_set1_epi32(8 * pa);
    const __m128i y_step = _mm_set1_epi32(8 * pc);
    const __m128i wrap = _mm_set1_epi32(size - 1);
    const __m128i seven = _mm_set1_epi32(7);
    const __m128i map_row_shift = _mm_cvtsi32_si128(l.size_shift - 3);
    // Below bg_vram_end (the caller's condition): 16-bit lanes hold the addresses.
    const __m128i screen_base = _mm_set1_epi16(static_cast<int16_t>(l.screen_base));
    // At most 0xC000 + 255 * 64 + 63 from the block: always below 0x10000.
    const uint8_t* chars = block + l.char_base;
    for (int32_t i = 0; i < complete_width; i += 8, step_positions(p, x_step, y_step)) {
        __m128i tx0 = _mm_srai_epi32(p.x0, 8), tx1 = _mm_srai_epi32(p.x1, 8);
        __m128i ty0 = _mm_srai_epi32(p.y0, 8), ty1 = _mm_srai_epi32(p.y1, 8);
        __m128i hole = _mm_setzero_si128();
        if (checked) {
            // Outside the layer: a bit above size - 1 set (the sign among them).
            const __m128i outside = _mm_set1_epi32(~(size - 1));
            const __m128i in0 = _mm_cmpeq_epi32(_mm_and_si128(_mm_or_si128(tx0, ty0), outside), _mm_setzero_si128());
            const __m128i in1 = _mm_cmpeq_epi32(_mm_and_si128(_mm_or_si128(tx1, ty1), outside), _mm_setzero_si128());
            hole = _mm_xor_si128(narrow_masks(in0, in1), _mm_set1_epi32(-1));
        }
        if (covered) hole = _mm_or_si128(hole, decided_lanes(cover, i));
        if ((checked || covered) && all_lanes(hole)) {
            store_transparent(row + i);
            continue;
        }
        // Wrap-around (the identity when inside): every address lies in the
        // map and the tiles whatever the lane.
        tx0 = _mm_and_si128(tx0, wrap);
        tx1 = _mm_and_si128(tx1, wrap);
        ty0 = _mm_and_si128(ty0, wrap);
        ty1 = _mm_and_si128(ty1, wrap);
        const __m128i map0 = _mm_add_epi32(_mm_sll_epi32(_mm_srli_epi32(ty0, 3), map_row_shift), _mm_srli_epi32(tx0, 3));
        const __m128i map1 = _mm_add_epi32(_mm_sll_epi32(_mm_srli_epi32(ty1, 3), map_row_shift), _mm_srli_epi32(tx1, 3));
        const __m128i in_tile0 = _mm_or_si128(_mm_slli_epi32(_mm_and_si128(ty0, seven), 3), _mm_and_si128(tx0, seven));
        const __m128i in_tile1 = _mm_or_si128(_mm_slli_epi32(_mm_and_si128(ty1, seven), 3), _mm_and_si128(tx1, seven));
        // Map offsets below 0x4000 and tile offsets below 64: exact in 16 bits.
        uint16_t map_address[8], in_tile[8];
        spill(map_address, _mm_add_epi16(_mm_packs_epi32(map0, map1), screen_base));
        spill(in_tile, _mm_packs_epi32(in_tile0, in_tile1));
        auto texel = [&](int32_t k) {
            return static_cast<uint32_t>(chars[static_cast<uint32_t>(block[map_address[k]]) * 64 + in_tile[k]]);
        };
        const __m128i v = bytes_of(texel(0) | texel(1) << 8 | texel(2) << 16 | texel(3) << 24,
                                   texel(4) | texel(5) << 8 | texel(6) << 16 | texel(7) << 24);
        store_values(v, hole, true, row + i);
    }
}

// pixel y * width + x of the bitmap, without a 32-bit multiply.
template <int32_t width>
inline __m128i bitmap_pixel(__m128i tx, __m128i ty) {
    static_assert(width == 240 || width == 160, "the bitmaps are 240 or 160 pixels wide");
    const __m128i row = width == 240 ? _mm_sub_epi32(_mm_slli_epi32(ty, 8), _mm_slli_epi32(ty, 4))
                                     : _mm_add_epi32(_mm_slli_epi32(ty, 7), _mm_slli_epi32(ty, 5));
    return _mm_add_epi32(row, tx);
}

// 32-bit lanes all ones where 0 <= v < limit: an unsigned compare, by
// signed compares of the values with their top bits flipped.
inline __m128i in_range(__m128i v, int32_t limit) {
    const __m128i top = _mm_set1_epi32(INT32_MIN);
    return _mm_cmpgt_epi32(_mm_set1_epi32(limit ^ INT32_MIN), _mm_xor_si128(v, top));
}

template <int32_t mode, bool checked, bool covered>
void bitmap_loop(const uint8_t* block, uint32_t frame, int32_t x, int32_t y, int32_t pa, int32_t pc, row_cover cover,
                 uint16_t* row) {
    constexpr int32_t width = mode == 5 ? 160 : 240;
    constexpr int32_t height = mode == 5 ? 128 : 160;
    const uint8_t* texels = block + frame;
    lane_positions p = first_positions(x, y, pa, pc);
    const __m128i x_step = _mm_set1_epi32(8 * pa);
    const __m128i y_step = _mm_set1_epi32(8 * pc);
    for (int32_t i = 0; i < complete_width; i += 8, step_positions(p, x_step, y_step)) {
        const __m128i tx0 = _mm_srai_epi32(p.x0, 8), tx1 = _mm_srai_epi32(p.x1, 8);
        const __m128i ty0 = _mm_srai_epi32(p.y0, 8), ty1 = _mm_srai_epi32(p.y1, 8);
        __m128i pixel0 = bitmap_pixel<width>(tx0, ty0), pixel1 = bitmap_pixel<width>(tx1, ty1);
        __m128i hole = _mm_setzero_si128();
        if (checked) {
            const __m128i in0 = _mm_and_si128(in_range(tx0, width), in_range(ty0, height));
            const __m128i in1 = _mm_and_si128(in_range(tx1, width), in_range(ty1, height));
            // Lanes off the bitmap read pixel 0.
            pixel0 = _mm_and_si128(pixel0, in0);
            pixel1 = _mm_and_si128(pixel1, in1);
            hole = _mm_xor_si128(narrow_masks(in0, in1), _mm_set1_epi32(-1));
        }
        if (covered) hole = _mm_or_si128(hole, decided_lanes(cover, i));
        if ((checked || covered) && all_lanes(hole)) {
            store_transparent(row + i);
            continue;
        }
        uint32_t pixel[8];
        spill(pixel, pixel0, pixel1);
        if (mode == 4) {
            auto texel = [&](int32_t k) { return static_cast<uint32_t>(texels[pixel[k]]); };
            const __m128i v = bytes_of(texel(0) | texel(1) << 8 | texel(2) << 16 | texel(3) << 24,
                                       texel(4) | texel(5) << 8 | texel(6) << 16 | texel(7) << 24);
            store_values(v, hole, true, row + i);
        } else {
            auto colour = [&](int32_t k) {
                uint16_t c;
                std::memcpy(&c, texels + 2 * pixel[k], 2);
                return static_cast<uint32_t>(c);
            };
            const __m128i v = _mm_unpacklo_epi64(
                _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(colour(0) | colour(1) << 16)),
                                   _mm_cvtsi32_si128(static_cast<int>(colour(2) | colour(3) << 16))),
                _mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(colour(4) | colour(5) << 16)),
                                   _mm_cvtsi32_si128(static_cast<int>(colour(6) | colour(7) << 16))));
            store_values(_mm_and_si128(v, _mm_set1_epi16(0x7FFF)), hole, false, row + i);
        }
    }
}

template <int32_t mode>
void bitmap_loop_of(const uint8_t* block, uint32_t frame, bool checked, int32_t x, int32_t y, int32_t pa, int32_t pc,
                    row_cover cover, uint16_t* row) {
    if (cover.depth == nullptr) {
        (checked ? bitmap_loop<mode, true, false> : bitmap_loop<mode, false, false>)(block, frame, x, y, pa, pc, cover, row);
    } else {
        (checked ? bitmap_loop<mode, true, true> : bitmap_loop<mode, false, true>)(block, frame, x, y, pa, pc, cover, row);
    }
}

} // namespace

void affine_pixels_sse2(const affine_map& l, int32_t x, int32_t y, int32_t pa, int32_t pc, row_cover cover,
                        uint16_t* row) {
    if (cover.depth == nullptr) {
        (l.checked ? affine_loop<true, false> : affine_loop<false, false>)(l, x, y, pa, pc, cover, row);
    } else {
        (l.checked ? affine_loop<true, true> : affine_loop<false, true>)(l, x, y, pa, pc, cover, row);
    }
}

void bitmap_pixels_sse2(const uint8_t* block, int32_t mode, uint32_t frame, bool checked, int32_t x, int32_t y,
                        int32_t pa, int32_t pc, row_cover cover, uint16_t* row) {
    if (mode == 3) {
        bitmap_loop_of<3>(block, frame, checked, x, y, pa, pc, cover, row);
    } else if (mode == 4) {
        bitmap_loop_of<4>(block, frame, checked, x, y, pa, pc, cover, row);
    } else {
        bitmap_loop_of<5>(block, frame, checked, x, y, pa, pc, cover, row);
    }
}

void fill_pixels_sse2(uint16_t* row, int32_t first, int32_t end, uint16_t v) {
    if (end - first < 8) {
        for (int32_t i = first; i < end; ++i) row[i] = v;
        return;
    }
    const __m128i eight = _mm_set1_epi16(static_cast<int16_t>(v));
    int32_t i = first;
    for (; i + 8 <= end; i += 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), eight);
    // The last pixels as the last eight of the run, again in part.
    if (i < end) _mm_storeu_si128(reinterpret_cast<__m128i*>(row + end - 8), eight);
}

void bitmap_run_sse2(const uint8_t* texels, bool indices, int32_t tx, int32_t first, int32_t end, uint16_t* row) {
    if (end - first < 8) {
        for (int32_t i = first; i < end; ++i) {
            if (indices) {
                row[i] = pixel_index(texels[tx + i], texels[tx + i]);
            } else {
                row[i] = colour_at(texels + 2 * (tx + i));
            }
        }
        return;
    }
    auto eight = [&](int32_t i) {
        __m128i v;
        bool clear_zero;
        if (indices) {
            v = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(texels + tx + i)), _mm_setzero_si128());
            clear_zero = true;
        } else {
            v = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + 2 * (tx + i))),
                              _mm_set1_epi16(0x7FFF));
            clear_zero = false;
        }
        store_values(v, _mm_setzero_si128(), clear_zero, row + i);
    };
    int32_t i = first;
    for (; i + 8 <= end; i += 8) eight(i);
    // The last pixels as the last eight of the run, again in part.
    if (i < end) eight(end - 8);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif
