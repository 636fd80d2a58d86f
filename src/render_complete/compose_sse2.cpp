// The compose pass, SSE2 form: the scalar pass's arithmetic on 8 pixels at a
// time in 16-bit lanes, each choice a compare and a select; between the
// choice of the two top-most layers and the effect, their colours are looked
// up pixel by pixel.  Everything below
// the pragma is compiled for SSE2; it runs only when cpu_features says the
// processor has it.
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "render_complete/complete_rows.h"

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC target("sse2")
#endif

namespace {

inline __m128i bytes_to_lanes(const uint8_t* p) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}
inline __m128i load_lanes(const uint16_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store_lanes(uint16_t* p, __m128i v) { _mm_store_si128(reinterpret_cast<__m128i*>(p), v); }
inline __m128i select_lanes(__m128i pick, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(pick, a), _mm_andnot_si128(pick, b));
}
inline __m128i lanes(int32_t v) { return _mm_set1_epi16(static_cast<int16_t>(v)); }
inline __m128i is_zero(__m128i v) { return _mm_cmpeq_epi16(v, _mm_setzero_si128()); }
inline __m128i not_lanes(__m128i v) { return _mm_xor_si128(v, _mm_set1_epi16(-1)); }

inline __m128i field_of(__m128i c, int32_t shift) { return _mm_and_si128(_mm_srli_epi16(c, shift), lanes(31)); }

__m128i alpha_of(__m128i top, __m128i below, __m128i eva, __m128i evb) {
    __m128i out = _mm_setzero_si128();
    for (int32_t shift = 0; shift <= 10; shift += 5) {
        const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(field_of(top, shift), eva),
                                          _mm_mullo_epi16(field_of(below, shift), evb));
        out = _mm_or_si128(out, _mm_slli_epi16(_mm_min_epi16(_mm_srli_epi16(sum, 4), lanes(31)), shift));
    }
    return out;
}

__m128i brighter(__m128i c, __m128i evy) {
    __m128i out = _mm_setzero_si128();
    for (int32_t shift = 0; shift <= 10; shift += 5) {
        const __m128i f = field_of(c, shift);
        const __m128i up = _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(lanes(31), f), evy), 4);
        out = _mm_or_si128(out, _mm_slli_epi16(_mm_add_epi16(f, up), shift));
    }
    return out;
}

__m128i darker(__m128i c, __m128i evy) {
    __m128i out = _mm_setzero_si128();
    for (int32_t shift = 0; shift <= 10; shift += 5) {
        const __m128i f = field_of(c, shift);
        out = _mm_or_si128(out, _mm_slli_epi16(_mm_sub_epi16(f, _mm_srli_epi16(_mm_mullo_epi16(f, evy), 4)), shift));
    }
    return out;
}

// The colours of a row of values of the layers with the tags: each pixel's
// palette entry (BG or OBJ palette by the tag) found in lanes, read one by
// one, then masked, or for a direct-colour layer the value itself.
void colours_of(const compose_rows& rows, const uint16_t* values, const uint16_t* tags, uint16_t* colours) {
    alignas(16) static uint16_t entry[complete_width];
    const __m128i obj = lanes(tag_obj), low_byte = lanes(0xFF);
    for (int32_t x = 0; x < complete_width; x += 8) {
        const __m128i e = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(load_lanes(tags + x), obj), 4),
                                       _mm_and_si128(load_lanes(values + x), low_byte));
        store_lanes(entry + x, e);
    }
    const uint8_t* palettes = rows.palettes;
    for (int32_t x = 0; x < complete_width; ++x) {
        uint16_t c;
        std::memcpy(&c, palettes + 2 * entry[x], 2);
        entry[x] = c;
    }
    const __m128i direct = lanes(rows.direct), colour_bits = lanes(0x7FFF);
    for (int32_t x = 0; x < complete_width; x += 8) {
        const __m128i is_direct = not_lanes(is_zero(_mm_and_si128(load_lanes(tags + x), direct)));
        const __m128i c = select_lanes(is_direct, load_lanes(values + x), load_lanes(entry + x));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(colours + x), _mm_and_si128(c, colour_bits));
    }
}

// The palette entries (0-511: the BG palette, the OBJ palette after it) of
// 8 lanes, each read on its own and put into its lane.
inline __m128i palette_lookup8(const uint8_t* palettes, __m128i entries) {
    auto at = [palettes](int32_t e) {
        uint16_t c;
        std::memcpy(&c, palettes + 2 * e, 2);
        return static_cast<int>(c);
    };
    __m128i c = _mm_cvtsi32_si128(at(_mm_extract_epi16(entries, 0)));
    c = _mm_insert_epi16(c, at(_mm_extract_epi16(entries, 1)), 1);
    c = _mm_insert_epi16(c, at(_mm_extract_epi16(entries, 2)), 2);
    c = _mm_insert_epi16(c, at(_mm_extract_epi16(entries, 3)), 3);
    c = _mm_insert_epi16(c, at(_mm_extract_epi16(entries, 4)), 4);
    c = _mm_insert_epi16(c, at(_mm_extract_epi16(entries, 5)), 5);
    c = _mm_insert_epi16(c, at(_mm_extract_epi16(entries, 6)), 6);
    return _mm_insert_epi16(c, at(_mm_extract_epi16(entries, 7)), 7);
}

// The top-most layer's value and tag of 8 pixels.
struct top_lanes {
    __m128i value, tag;
};

inline top_lanes top_of8(const compose_rows& rows, const layer_stack& stack, int32_t x) {
    const __m128i transparent = lanes(row_transparent);
    const __m128i m = bytes_to_lanes(rows.mask + x);
    __m128i top = lanes(backdrop_value), tag_top = lanes(tag_backdrop);
    for (int32_t k = 0; k < stack.count; ++k) {
        const int32_t n = stack.layer[k];
        __m128i c, shown;
        if (n == stack_sprites) {
            const __m128i a = bytes_to_lanes(rows.obj_attr + x);
            c = load_lanes(rows.obj + x);
            shown = _mm_and_si128(is_zero(_mm_and_si128(c, transparent)),
                                  _mm_cmpeq_epi16(_mm_and_si128(a, lanes(obj_priority_mask)), lanes(stack.priority[k])));
            shown = _mm_andnot_si128(is_zero(_mm_and_si128(m, lanes(tag_obj))), shown);
            tag_top = select_lanes(shown, lanes(tag_obj), tag_top);
        } else {
            c = load_lanes(rows.bg[n] + x);
            shown = _mm_andnot_si128(is_zero(_mm_and_si128(m, lanes(1 << n))), is_zero(_mm_and_si128(c, transparent)));
            tag_top = select_lanes(shown, lanes(1 << n), tag_top);
        }
        top = select_lanes(shown, c, top);
    }
    return {top, tag_top};
}

// A line without a colour effect or a window whose only layer is a
// background: its pixels, the backdrop where it is transparent.
void compose_one_background_sse2(const compose_rows& rows, int32_t n, uint16_t* row) {
    const uint16_t* values = rows.bg[n];
    const __m128i transparent = lanes(row_transparent), colour_bits = lanes(0x7FFF);
    if (rows.direct & (1u << n)) {
        uint16_t backdrop;
        std::memcpy(&backdrop, rows.palettes, 2);
        const __m128i b = lanes(backdrop);
        for (int32_t x = 0; x < complete_width; x += 8) {
            const __m128i v = load_lanes(values + x);
            const __m128i c = select_lanes(is_zero(_mm_and_si128(v, transparent)), v, b);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_and_si128(c, colour_bits));
        }
        return;
    }
    // A transparent pixel looks up entry 0, the backdrop.
    const __m128i low_byte = lanes(0xFF);
    for (int32_t x = 0; x < complete_width; x += 8) {
        const __m128i v = load_lanes(values + x);
        const __m128i e = _mm_and_si128(_mm_and_si128(v, low_byte), is_zero(_mm_and_si128(v, transparent)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_and_si128(palette_lookup8(rows.palettes, e), colour_bits));
    }
}

// A line without a colour effect: only the top-most layer of each pixel
// shows, its colour looked up as soon as it is known, 8 pixels at a time; a
// step whose 8 pixels all come from a direct-colour layer needs no lookup.
void compose_tops_sse2(const compose_rows& rows, const layer_stack& stack, uint16_t* row) {
    const __m128i obj = lanes(tag_obj), low_byte = lanes(0xFF), colour_bits = lanes(0x7FFF);
    const __m128i direct = lanes(rows.direct);
    const uint8_t* palettes = rows.palettes;
    for (int32_t x = 0; x < complete_width; x += 8) {
        const top_lanes t = top_of8(rows, stack, x);
        const __m128i is_direct = not_lanes(is_zero(_mm_and_si128(t.tag, direct)));
        if (_mm_movemask_epi8(is_direct) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_and_si128(t.value, colour_bits));
            continue;
        }
        const __m128i e = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(t.tag, obj), 4), _mm_and_si128(t.value, low_byte));
        const __m128i c = select_lanes(is_direct, t.value, palette_lookup8(palettes, e));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_and_si128(c, colour_bits));
    }
}

} // namespace

void compose_pixels_sse2(const compose_rows& rows, const layer_stack& stack, const line_blend& blend, uint16_t* row) {
    // The two top-most layers' values and tags of every pixel, then their
    // colours, then the effect.
    alignas(16) static uint16_t top_value[complete_width], top_tag[complete_width];
    alignas(16) static uint16_t below_value[complete_width], below_tag[complete_width];
    const bool brightness = blend.mode >= 2 && blend.first != 0;
    const bool alpha = blend.second != 0;
    if (!alpha && !brightness) {
        if (rows.open_mask && stack.count == 1 && stack.layer[0] != stack_sprites) {
            compose_one_background_sse2(rows, stack.layer[0], row);
            return;
        }
        compose_tops_sse2(rows, stack, row);
        return;
    }
    const __m128i transparent = lanes(row_transparent);
    const __m128i priority_bits = lanes(obj_priority_mask);
    const __m128i semi_bit = lanes(obj_semi);
    for (int32_t x = 0; x < complete_width; x += 8) {
        const __m128i m = bytes_to_lanes(rows.mask + x);
        __m128i top = lanes(backdrop_value), tag_top = lanes(tag_backdrop);
        __m128i below = _mm_setzero_si128(), tag_below = _mm_setzero_si128();
        for (int32_t k = 0; k < stack.count; ++k) {
            const int32_t n = stack.layer[k];
            __m128i c, tag, shown;
            if (n == stack_sprites) {
                const __m128i a = bytes_to_lanes(rows.obj_attr + x);
                c = load_lanes(rows.obj + x);
                shown = _mm_and_si128(is_zero(_mm_and_si128(c, transparent)),
                                      _mm_cmpeq_epi16(_mm_and_si128(a, priority_bits), lanes(stack.priority[k])));
                shown = _mm_andnot_si128(is_zero(_mm_and_si128(m, lanes(tag_obj))), shown);
                tag = _mm_or_si128(lanes(tag_obj), _mm_slli_epi16(_mm_and_si128(a, semi_bit), 3));
            } else {
                c = load_lanes(rows.bg[n] + x);
                shown = _mm_andnot_si128(is_zero(_mm_and_si128(m, lanes(1 << n))), is_zero(_mm_and_si128(c, transparent)));
                tag = lanes(1 << n);
            }
            below = select_lanes(shown, top, below);
            tag_below = select_lanes(shown, tag_top, tag_below);
            top = select_lanes(shown, c, top);
            tag_top = select_lanes(shown, tag, tag_top);
        }
        store_lanes(top_value + x, top);
        store_lanes(top_tag + x, tag_top);
        store_lanes(below_value + x, below);
        store_lanes(below_tag + x, tag_below);
    }

    colours_of(rows, top_value, top_tag, top_value);
    if (alpha) colours_of(rows, below_value, below_tag, below_value);

    const __m128i first_targets = lanes(blend.first), second_targets = lanes(blend.second);
    const __m128i effect_bit = lanes(mask_effect);
    const __m128i eva = lanes(blend.eva), evb = lanes(blend.evb), evy = lanes(blend.evy);
    const __m128i alpha_mode = lanes(blend.mode == 1 ? -1 : 0);
    for (int32_t x = 0; x < complete_width; x += 8) {
        const __m128i m = bytes_to_lanes(rows.mask + x);
        const __m128i top = load_lanes(top_value + x), tag_top = load_lanes(top_tag + x);
        const __m128i effect = _mm_cmpeq_epi16(_mm_and_si128(m, effect_bit), effect_bit);
        const __m128i first = _mm_andnot_si128(is_zero(_mm_and_si128(tag_top, first_targets)), effect);
        const __m128i second = not_lanes(is_zero(_mm_and_si128(load_lanes(below_tag + x), second_targets)));
        const __m128i semi = _mm_cmpeq_epi16(_mm_and_si128(tag_top, lanes(tag_semi)), lanes(tag_semi));
        const __m128i blended = _mm_and_si128(second, _mm_or_si128(semi, _mm_and_si128(first, alpha_mode)));
        __m128i out = top;
        if (brightness) {
            const __m128i changed = blend.mode == 2 ? brighter(top, evy) : darker(top, evy);
            out = select_lanes(_mm_andnot_si128(blended, first), changed, out);
        }
        if (alpha && _mm_movemask_epi8(blended) != 0)
            out = select_lanes(blended, alpha_of(top, load_lanes(below_value + x), eva, evb), out);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), out);
    }
}

namespace {

// 8 pixels' depth after adding those of `shown` (lanes of all ones), capped
// at need; stores them and tells whether some are below need.
inline bool add_depth8(uint8_t* depth, __m128i shown, __m128i need) {
    const __m128i d = _mm_min_epi16(_mm_sub_epi16(bytes_to_lanes(depth), shown), need);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(depth), _mm_packus_epi16(d, d));
    return _mm_movemask_epi8(_mm_cmpgt_epi16(need, d)) != 0;
}

} // namespace

bool add_depth_sse2(const uint16_t* colours, const uint8_t* mask, uint8_t bit, uint8_t need, uint8_t* depth) {
    const __m128i transparent = lanes(row_transparent), layer = lanes(bit), n = lanes(need);
    bool open = false;
    for (int32_t x = 0; x < complete_width; x += 8) {
        const __m128i shown = _mm_andnot_si128(is_zero(_mm_and_si128(bytes_to_lanes(mask + x), layer)),
                                               is_zero(_mm_and_si128(load_lanes(colours + x), transparent)));
        open |= add_depth8(depth + x, shown, n);
    }
    return open;
}

bool add_sprite_depth_sse2(const uint16_t* colours, const uint8_t* attr, const uint8_t* mask, int32_t priority,
                           uint8_t need, uint8_t* depth) {
    const __m128i transparent = lanes(row_transparent), obj = lanes(tag_obj), n = lanes(need);
    const __m128i p = lanes(priority), priority_bits = lanes(obj_priority_mask);
    bool open = false;
    for (int32_t x = 0; x < complete_width; x += 8) {
        __m128i shown = _mm_and_si128(is_zero(_mm_and_si128(load_lanes(colours + x), transparent)),
                                      _mm_cmpeq_epi16(_mm_and_si128(bytes_to_lanes(attr + x), priority_bits), p));
        shown = _mm_andnot_si128(is_zero(_mm_and_si128(bytes_to_lanes(mask + x), obj)), shown);
        open |= add_depth8(depth + x, shown, n);
    }
    return open;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif
