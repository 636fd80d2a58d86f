// The compose pass, SSE2 form: the scalar pass's arithmetic on 8 pixels at a
// time in 16-bit lanes, each choice a compare and a select; between the
// choice of the two top-most layers and the effect, their colours are looked
// up pixel by pixel in the same step.  A form for each common shape of line
// (with or without a window, an effect, a second target, sprites or direct
// colours; a stack of backgrounds alone of 2-4 layers unrolled), chosen once
// a line.  Everything below the pragma is compiled for SSE2; it runs only
// when cpu_features says the processor has it.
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

// The 5-bit field at `shift` of 8 colours (bit 15 clear: nothing above the
// top field).
template <int32_t shift>
inline __m128i field_of(__m128i c) {
    return shift == 10 ? _mm_srli_epi16(c, 10) : _mm_and_si128(_mm_srli_epi16(c, shift), lanes(31));
}

// The blend and the brightness effects field by field, the shifts constants.
template <int32_t shift>
inline __m128i alpha_field(__m128i top, __m128i below, __m128i eva, __m128i evb) {
    const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(field_of<shift>(top), eva), _mm_mullo_epi16(field_of<shift>(below), evb));
    return _mm_slli_epi16(_mm_min_epi16(_mm_srli_epi16(sum, 4), lanes(31)), shift);
}
inline __m128i alpha_of(__m128i top, __m128i below, __m128i eva, __m128i evb) {
    return _mm_or_si128(_mm_or_si128(alpha_field<0>(top, below, eva, evb), alpha_field<5>(top, below, eva, evb)),
                        alpha_field<10>(top, below, eva, evb));
}

template <int32_t shift>
inline __m128i brighter_field(__m128i c, __m128i evy) {
    const __m128i f = field_of<shift>(c);
    return _mm_slli_epi16(_mm_add_epi16(f, _mm_srli_epi16(_mm_mullo_epi16(_mm_sub_epi16(lanes(31), f), evy), 4)), shift);
}
inline __m128i brighter(__m128i c, __m128i evy) {
    return _mm_or_si128(_mm_or_si128(brighter_field<0>(c, evy), brighter_field<5>(c, evy)), brighter_field<10>(c, evy));
}

template <int32_t shift>
inline __m128i darker_field(__m128i c, __m128i evy) {
    const __m128i f = field_of<shift>(c);
    return _mm_slli_epi16(_mm_sub_epi16(f, _mm_srli_epi16(_mm_mullo_epi16(f, evy), 4)), shift);
}
inline __m128i darker(__m128i c, __m128i evy) {
    return _mm_or_si128(_mm_or_si128(darker_field<0>(c, evy), darker_field<5>(c, evy)), darker_field<10>(c, evy));
}

// The palette entries (0-511: the BG palette, the OBJ palette after it) of
// 8 lanes, each read on its own into its lane; lanes 0-3 and 4-7 go into two
// words put together at the end, so that the inserts do not all wait on one
// another.
inline __m128i palette_lookup8(const uint8_t* palettes, __m128i entries) {
    auto at = [palettes](int e) {
        uint16_t c;
        std::memcpy(&c, palettes + 2 * static_cast<size_t>(static_cast<uint32_t>(e)), 2);
        return static_cast<int>(c);
    };
    __m128i low = _mm_cvtsi32_si128(at(_mm_extract_epi16(entries, 0)));
    __m128i high = _mm_insert_epi16(_mm_setzero_si128(), at(_mm_extract_epi16(entries, 4)), 4);
    low = _mm_insert_epi16(low, at(_mm_extract_epi16(entries, 1)), 1);
    high = _mm_insert_epi16(high, at(_mm_extract_epi16(entries, 5)), 5);
    low = _mm_insert_epi16(low, at(_mm_extract_epi16(entries, 2)), 2);
    high = _mm_insert_epi16(high, at(_mm_extract_epi16(entries, 6)), 6);
    low = _mm_insert_epi16(low, at(_mm_extract_epi16(entries, 3)), 3);
    high = _mm_insert_epi16(high, at(_mm_extract_epi16(entries, 7)), 7);
    return _mm_or_si128(low, high);
}

// The stack as the pass reads it, set up once a line: each entry's row, its
// window bit (also its tag) and, for the sprites, its priority in lanes.
struct pass_stack {
    const uint16_t* values[8];
    bool sprites[8];
    int32_t window_bit[8]; // the number of its window bit
    int32_t count;
};
alignas(16) __m128i pass_bit[8];
alignas(16) __m128i pass_priority[8];

pass_stack pass_stack_of(const compose_rows& rows, const layer_stack& stack) {
    pass_stack s;
    s.count = stack.count;
    for (int32_t k = 0; k < stack.count; ++k) {
        const int32_t n = stack.layer[k];
        s.sprites[k] = n == stack_sprites;
        s.values[k] = s.sprites[k] ? rows.obj : rows.bg[n];
        s.window_bit[k] = s.sprites[k] ? 4 : n;
        pass_bit[k] = lanes(s.sprites[k] ? tag_obj : 1 << n);
        pass_priority[k] = lanes(stack.priority[k]);
    }
    return s;
}

// Lanes of a layer row that show nothing: bit 15 is set only in
// row_transparent (and a sprite value without a colour).
inline __m128i hidden_of(__m128i c) { return _mm_srai_epi16(c, 15); }

// Whether the lanes of layer k show: a pixel there, the window letting it
// (`masked`: some window is on) and, for the sprites, the priority.
template <bool masked, bool sprites>
inline __m128i shown_of(int32_t k, __m128i c, __m128i m, __m128i a) {
    __m128i shown = not_lanes(hidden_of(c));
    if (masked) shown = _mm_and_si128(shown, _mm_cmpeq_epi16(_mm_and_si128(m, pass_bit[k]), pass_bit[k]));
    if (sprites)
        shown = _mm_and_si128(shown, _mm_cmpeq_epi16(_mm_and_si128(a, lanes(obj_priority_mask)), pass_priority[k]));
    return shown;
}

// The colours of 8 values with their tags: the palette entry (BG or OBJ
// palette by the tag) or, for a direct-colour layer, the value itself.
inline __m128i colours8(const compose_rows& rows, __m128i value, __m128i tag) {
    const __m128i is_direct = not_lanes(is_zero(_mm_and_si128(tag, lanes(rows.direct))));
    if (_mm_movemask_epi8(is_direct) == 0xFFFF) return _mm_and_si128(value, lanes(0x7FFF));
    const __m128i e = _mm_or_si128(_mm_slli_epi16(_mm_and_si128(tag, lanes(tag_obj)), 4), _mm_and_si128(value, lanes(0xFF)));
    return _mm_and_si128(select_lanes(is_direct, value, palette_lookup8(rows.palettes, e)), lanes(0x7FFF));
}

// A line without a colour effect or a window whose only layer is a
// background: its pixels, the backdrop where it is transparent.
// The line's effect coefficients in lanes, made once a line.
struct effect_lanes {
    __m128i eva, evb, evy;
    __m128i alpha_mode; // all ones when BLDCNT's mode is alpha
    bool brightness;    // a brightness mode with some first target
    bool brighter;      // up (mode 2), else down
};

inline effect_lanes effect_lanes_of(const line_blend& blend) {
    return {lanes(blend.eva), lanes(blend.evb), lanes(blend.evy), lanes(blend.mode == 1 ? -1 : 0),
            blend.mode >= 2 && blend.first != 0, blend.mode == 2};
}

// The effect on 8 pixels whose top layers' colours are `colour`: `first`
// where the top is a first target and the window lets effects act,
// `blended` where it is blended with the layer below, whose colours
// below_colour() gives (looked up only when some of the 8 are blended).
// A pixel blended is not brightened.
template <typename below_fn>
inline __m128i with_effect(const effect_lanes& e, __m128i colour, __m128i first, __m128i blended,
                           below_fn below_colour) {
    __m128i out = colour;
    const __m128i brightened = _mm_andnot_si128(blended, first);
    if (e.brightness && _mm_movemask_epi8(brightened) != 0)
        out = select_lanes(brightened, e.brighter ? brighter(colour, e.evy) : darker(colour, e.evy), out);
    if (_mm_movemask_epi8(blended) != 0) out = select_lanes(blended, alpha_of(colour, below_colour(), e.eva, e.evb), out);
    return out;
}

void compose_one_background_sse2(const compose_rows& rows, int32_t n, uint16_t* row) {
    const uint16_t* values = rows.bg[n];
    const __m128i colour_bits = lanes(0x7FFF);
    if (rows.direct & (1u << n)) {
        uint16_t backdrop;
        std::memcpy(&backdrop, rows.palettes, 2);
        // A shown value is a colour with bit 15 clear.
        const __m128i b = lanes(backdrop & 0x7FFF);
        for (int32_t x = 0; x < complete_width; x += 8) {
            const __m128i v = load_lanes(values + x);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), select_lanes(hidden_of(v), b, v));
        }
        return;
    }
    // A transparent pixel looks up entry 0, the backdrop.
    for (int32_t x = 0; x < complete_width; x += 8) {
        const __m128i v = load_lanes(values + x);
        const __m128i e = _mm_andnot_si128(hidden_of(v), v);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_and_si128(palette_lookup8(rows.palettes, e), colour_bits));
    }
}

// A line without a colour effect: only the top-most layer of each pixel
// shows, its colour looked up as soon as it is known, 8 pixels at a time.
// `masked`: some window is on; `tagged`: the tags are needed, for the OBJ
// palette or a direct-colour layer (else every value is a BG palette index).
template <bool masked, bool tagged>
void compose_tops_sse2(const compose_rows& rows, const pass_stack& s, uint16_t* row) {
    const __m128i colour_bits = lanes(0x7FFF);
    for (int32_t x = 0; x < complete_width; x += 8) {
        const __m128i m = masked ? bytes_to_lanes(rows.mask + x) : _mm_setzero_si128();
        const __m128i a = tagged ? bytes_to_lanes(rows.obj_attr + x) : _mm_setzero_si128();
        __m128i top = lanes(backdrop_value), tag_top = lanes(tag_backdrop);
        for (int32_t k = 0; k < s.count; ++k) {
            const __m128i c = load_lanes(s.values[k] + x);
            if (!masked && (!tagged || !s.sprites[k])) {
                const __m128i hidden = hidden_of(c);
                top = select_lanes(hidden, top, c);
                if (tagged) tag_top = select_lanes(hidden, tag_top, pass_bit[k]);
                continue;
            }
            const __m128i shown =
                s.sprites[k] ? shown_of<masked, true>(k, c, m, a) : shown_of<masked, false>(k, c, m, a);
            top = select_lanes(shown, c, top);
            if (tagged) tag_top = select_lanes(shown, pass_bit[k], tag_top);
        }
        if (tagged) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), colours8(rows, top, tag_top));
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x),
                             _mm_and_si128(palette_lookup8(rows.palettes, top), colour_bits));
        }
    }
}

// compose_tops_sse2<false, false> for a stack of `count` backgrounds.
template <int32_t count>
void compose_background_tops_sse2(const compose_rows& rows, const pass_stack& s, uint16_t* row) {
    const __m128i colour_bits = lanes(0x7FFF);
    const uint16_t* values[count];
    for (int32_t k = 0; k < count; ++k) values[k] = s.values[k];
    for (int32_t x = 0; x < complete_width; x += 8) {
        __m128i top = lanes(backdrop_value);
#pragma GCC unroll 4
        for (int32_t k = 0; k < count; ++k) {
            const __m128i c = load_lanes(values[k] + x);
            top = select_lanes(hidden_of(c), top, c);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), _mm_and_si128(palette_lookup8(rows.palettes, top), colour_bits));
    }
}

// A line with a colour effect: the two top-most layers of 8 pixels, the top
// one's colour, then the effect; the lower one's colour is looked up only
// where some of the 8 are blended.
// `alpha`: some layer is a second target (else the lower layer is not
// looked at); `plain`: the stack holds backgrounds of BG palette indices
// alone; `fixed`: the stack's count when it is known here (0: s.count).
template <bool masked, bool alpha, bool plain, int32_t fixed>
void compose_effect_sse2(const compose_rows& rows, const pass_stack& s, const line_blend& blend, uint16_t* row) {
    const int32_t count = fixed != 0 ? fixed : s.count;
    auto colours_of8 = [&rows](__m128i value, __m128i tag) {
        return plain ? _mm_and_si128(palette_lookup8(rows.palettes, value), lanes(0x7FFF)) : colours8(rows, value, tag);
    };
    const effect_lanes e = effect_lanes_of(blend);
    const __m128i semi_bit = lanes(obj_semi);
    const __m128i first_targets = lanes(blend.first), second_targets = lanes(blend.second);
    const __m128i effect_bit = lanes(mask_effect);
    for (int32_t x = 0; x < complete_width; x += 8) {
        const __m128i m = masked ? bytes_to_lanes(rows.mask + x) : lanes(mask_all);
        const __m128i a = plain ? _mm_setzero_si128() : bytes_to_lanes(rows.obj_attr + x);
        __m128i top = lanes(backdrop_value), tag_top = lanes(tag_backdrop);
        __m128i below = _mm_setzero_si128(), tag_below = _mm_setzero_si128();
#pragma GCC unroll 4
        for (int32_t k = 0; k < count; ++k) {
            const __m128i c = load_lanes(s.values[k] + x);
            const bool sprites = !plain && s.sprites[k];
            const __m128i shown = sprites ? shown_of<masked, true>(k, c, m, a) : shown_of<masked, false>(k, c, m, a);
            const __m128i tag =
                sprites ? _mm_or_si128(pass_bit[k], _mm_slli_epi16(_mm_and_si128(a, semi_bit), 3)) : pass_bit[k];
            if (alpha) {
                below = select_lanes(shown, top, below);
                tag_below = select_lanes(shown, tag_top, tag_below);
            }
            top = select_lanes(shown, c, top);
            tag_top = select_lanes(shown, tag, tag_top);
        }
        const __m128i colour = colours_of8(top, tag_top);
        const __m128i effect = masked ? _mm_cmpeq_epi16(_mm_and_si128(m, effect_bit), effect_bit) : _mm_set1_epi16(-1);
        const __m128i first = _mm_andnot_si128(is_zero(_mm_and_si128(tag_top, first_targets)), effect);
        __m128i blended = _mm_setzero_si128();
        if (alpha) {
            const __m128i second = not_lanes(is_zero(_mm_and_si128(tag_below, second_targets)));
            const __m128i semi = _mm_cmpeq_epi16(_mm_and_si128(tag_top, lanes(tag_semi)), lanes(tag_semi));
            blended = _mm_and_si128(second, _mm_or_si128(semi, _mm_and_si128(first, e.alpha_mode)));
        }
        const __m128i out = with_effect(e, colour, first, blended, [&] { return colours_of8(below, tag_below); });
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), out);
    }
}

// compose_effect_sse2<masked, alpha, false, 0> for a line without direct
// colours: every value is a palette index below 256, so a layer's tag rides
// in bits 8-14 of its value and each layer chooses one lane word, not two.
// The sprite row's value, tag and shown lanes are made once a step, each
// sprite entry of the stack testing only its priority; a window bit is
// tested by shifting it to bit 15, where a hidden value has its own.
constexpr int32_t packed_tag_shift = 8;
static_assert(tag_semi < (1u << (15 - packed_tag_shift)), "the tags fit in bits 8-14 beside an index");
alignas(16) __m128i pass_packed_tag[8];
alignas(16) __m128i pass_window_shift[8];
// The same for the stack's backgrounds alone, for a step without a sprite pixel.
alignas(16) __m128i pass_background_tag[8];
alignas(16) __m128i pass_background_shift[8];

template <bool masked, bool alpha>
void compose_effect_packed_sse2(const compose_rows& rows, const pass_stack& s, const line_blend& blend, uint16_t* row) {
    const int32_t count = s.count;
    const uint16_t* background_values[8];
    int32_t backgrounds = 0;
    for (int32_t k = 0; k < count; ++k) {
        pass_packed_tag[k] = _mm_slli_epi16(pass_bit[k], packed_tag_shift);
        pass_window_shift[k] = _mm_cvtsi32_si128(15 - s.window_bit[k]);
        if (s.sprites[k]) continue;
        background_values[backgrounds] = s.values[k];
        pass_background_tag[backgrounds] = pass_packed_tag[k];
        pass_background_shift[backgrounds++] = pass_window_shift[k];
    }
    static_assert(mask_effect == 1u << 5 && tag_obj == 1u << 4, "the effect bit is bit 5, the OBJ window bit bit 4");
    static_assert(obj_semi << 3 == tag_semi, "a sprite's semi-transparent bit moves to its tag's");
    const effect_lanes e = effect_lanes_of(blend);
    const __m128i first_targets = lanes(blend.first << packed_tag_shift);
    const __m128i second_targets = lanes(blend.second << packed_tag_shift);
    const __m128i obj_tag = lanes(tag_obj << packed_tag_shift);
    const __m128i index_bits = lanes(0xFF), obj_entry = lanes(0x100);
    auto colours_of8 = [&](__m128i packed) {
        // The OBJ tag (bit 12) picks the OBJ palette (entry + 256).
        const __m128i e = _mm_or_si128(_mm_and_si128(packed, index_bits), _mm_and_si128(_mm_srli_epi16(packed, 4), obj_entry));
        return _mm_and_si128(palette_lookup8(rows.palettes, e), lanes(0x7FFF));
    };
    // A background's lanes that show and their values with its tag.
    auto background_shown = [](__m128i c, __m128i m, __m128i shift) {
        return masked ? _mm_srai_epi16(_mm_andnot_si128(c, _mm_sll_epi16(m, shift)), 15) : _mm_cmpgt_epi16(c, lanes(-1));
    };
    for (int32_t x = 0; x < complete_width; x += 8) {
        const __m128i m = masked ? bytes_to_lanes(rows.mask + x) : _mm_setzero_si128();
        const __m128i obj = load_lanes(rows.obj + x);
        const __m128i obj_shown =
            masked ? _mm_srai_epi16(_mm_andnot_si128(obj, _mm_slli_epi16(m, 15 - 4)), 15) : _mm_cmpgt_epi16(obj, lanes(-1));
        __m128i top = lanes(backdrop_value | tag_backdrop << packed_tag_shift), below = _mm_setzero_si128();
        if (_mm_movemask_epi8(obj_shown) == 0) {
            // No sprite pixel among the 8: the backgrounds alone.
            for (int32_t k = 0; k < backgrounds; ++k) {
                const __m128i c = load_lanes(background_values[k] + x);
                const __m128i shown = background_shown(c, m, pass_background_shift[k]);
                if (alpha) below = select_lanes(shown, top, below);
                top = select_lanes(shown, _mm_or_si128(c, pass_background_tag[k]), top);
            }
        } else {
            const __m128i a = bytes_to_lanes(rows.obj_attr + x);
            const __m128i obj_packed = _mm_or_si128(_mm_or_si128(obj, obj_tag),
                                                    _mm_slli_epi16(_mm_and_si128(a, lanes(obj_semi)), 3 + packed_tag_shift));
            const __m128i priority = _mm_and_si128(a, lanes(obj_priority_mask));
#pragma GCC unroll 8
            for (int32_t k = 0; k < count; ++k) {
                __m128i shown, packed;
                if (s.sprites[k]) {
                    shown = _mm_and_si128(obj_shown, _mm_cmpeq_epi16(priority, pass_priority[k]));
                    packed = obj_packed;
                } else {
                    const __m128i c = load_lanes(s.values[k] + x);
                    shown = background_shown(c, m, pass_window_shift[k]);
                    packed = _mm_or_si128(c, pass_packed_tag[k]);
                }
                if (alpha) below = select_lanes(shown, top, below);
                top = select_lanes(shown, packed, top);
            }
        }
        const __m128i colour = colours_of8(top);
        const __m128i effect = masked ? _mm_srai_epi16(_mm_slli_epi16(m, 15 - 5), 15) : _mm_set1_epi16(-1);
        const __m128i first = _mm_andnot_si128(is_zero(_mm_and_si128(top, first_targets)), effect);
        __m128i blended = _mm_setzero_si128();
        if (alpha) {
            const __m128i second = not_lanes(is_zero(_mm_and_si128(below, second_targets)));
            const __m128i semi = _mm_srai_epi16(_mm_slli_epi16(top, 1), 15); // the semi tag, bit 14
            blended = _mm_and_si128(second, _mm_or_si128(semi, _mm_and_si128(first, e.alpha_mode)));
        }
        const __m128i out = with_effect(e, colour, first, blended, [&] { return colours_of8(below); });
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), out);
    }
}

// A line whose only effect is brightness, without a window, its stack of
// backgrounds of BG palette indices: a pixel's colour then depends on its
// palette entry and on whether its top layer is a first target alone.  The
// BG palette is kept twice in one table, its colours as they are (entries
// 0-255) and with the effect (256-511), so that a step picks each pixel's
// entry, 256 added for a first target, and reads its colour: no effect
// arithmetic a pixel.  The table is made again when the palette, EVY or the
// direction differs from what it was made from (compared every line).
struct brightness_table {
    alignas(16) uint8_t palette[512]; // the BG palette it was made from
    alignas(16) uint16_t colours[512];
    int32_t evy;
    bool brighter;
    bool made;
};
brightness_table brightness;
// 256 in each lane for a stack entry that is a first target, else 0.
alignas(16) __m128i pass_first[8];

const uint8_t* brightness_colours(const uint8_t* palettes, const effect_lanes& e, int32_t evy) {
    brightness_table& t = brightness;
    if (t.made && t.evy == evy && t.brighter == e.brighter && std::memcmp(t.palette, palettes, 512) == 0)
        return reinterpret_cast<const uint8_t*>(t.colours);
    std::memcpy(t.palette, palettes, 512);
    for (int32_t i = 0; i < 256; i += 8) {
        const __m128i colour = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(palettes + 2 * i)), lanes(0x7FFF));
        store_lanes(t.colours + i, colour);
        store_lanes(t.colours + 256 + i, e.brighter ? brighter(colour, e.evy) : darker(colour, e.evy));
    }
    t.evy = evy;
    t.brighter = e.brighter;
    t.made = true;
    return reinterpret_cast<const uint8_t*>(t.colours);
}

// compose_effect_sse2<false, false, true, fixed> by the table: each layer's
// value carries 256 when the layer is a first target.
template <int32_t fixed>
void compose_brightness_sse2(const compose_rows& rows, const pass_stack& s, const line_blend& blend, uint16_t* row) {
    const int32_t count = fixed != 0 ? fixed : s.count;
    const effect_lanes e = effect_lanes_of(blend);
    const uint8_t* colours = brightness_colours(rows.palettes, e, blend.evy);
    const uint16_t* values[8];
    for (int32_t k = 0; k < count; ++k) {
        values[k] = s.values[k];
        pass_first[k] = _mm_and_si128(not_lanes(is_zero(_mm_and_si128(pass_bit[k], lanes(blend.first)))), lanes(256));
    }
    const __m128i backdrop = lanes(backdrop_value | ((blend.first & tag_backdrop) != 0 ? 256 : 0));
    for (int32_t x = 0; x < complete_width; x += 8) {
        __m128i top = backdrop;
#pragma GCC unroll 4
        for (int32_t k = 0; k < count; ++k) {
            const __m128i c = load_lanes(values[k] + x);
            top = select_lanes(hidden_of(c), top, _mm_or_si128(c, pass_first[k]));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), palette_lookup8(colours, top));
    }
}

// The form of the effect pass for the line.
template <bool alpha>
void effect_pass(const compose_rows& rows, const pass_stack& s, const line_blend& blend, bool masked, bool plain,
                 uint16_t* row) {
    if (!plain && rows.direct == 0) {
        (masked ? compose_effect_packed_sse2<true, alpha> : compose_effect_packed_sse2<false, alpha>)(rows, s, blend, row);
    } else if (masked) {
        (plain ? compose_effect_sse2<true, alpha, true, 0> : compose_effect_sse2<true, alpha, false, 0>)(rows, s, blend, row);
    } else if (!plain) {
        compose_effect_sse2<false, alpha, false, 0>(rows, s, blend, row);
    } else if (!alpha) {
        // Brightness alone.
        if (s.count == 2) {
            compose_brightness_sse2<2>(rows, s, blend, row);
        } else if (s.count == 3) {
            compose_brightness_sse2<3>(rows, s, blend, row);
        } else if (s.count == 4) {
            compose_brightness_sse2<4>(rows, s, blend, row);
        } else {
            compose_brightness_sse2<0>(rows, s, blend, row);
        }
    } else if (s.count == 2) {
        compose_effect_sse2<false, alpha, true, 2>(rows, s, blend, row);
    } else if (s.count == 3) {
        compose_effect_sse2<false, alpha, true, 3>(rows, s, blend, row);
    } else if (s.count == 4) {
        compose_effect_sse2<false, alpha, true, 4>(rows, s, blend, row);
    } else {
        compose_effect_sse2<false, alpha, true, 0>(rows, s, blend, row);
    }
}

} // namespace

void compose_pixels_sse2(const compose_rows& rows, const layer_stack& stack, const line_blend& blend, uint16_t* row) {
    const bool brightness = blend.mode >= 2 && blend.first != 0;
    const bool alpha = blend.second != 0;
    const bool masked = !rows.open_mask;
    if (!alpha && !brightness && !masked && stack.count == 1 && stack.layer[0] != stack_sprites) {
        compose_one_background_sse2(rows, stack.layer[0], row);
        return;
    }
    const pass_stack s = pass_stack_of(rows, stack);
    if (!alpha && !brightness) {
        bool sprites = false;
        for (int32_t k = 0; k < s.count; ++k) sprites |= s.sprites[k];
        const bool tagged = sprites || rows.direct != 0;
        if (masked) {
            (tagged ? compose_tops_sse2<true, true> : compose_tops_sse2<true, false>)(rows, s, row);
        } else {
            if (tagged) {
                compose_tops_sse2<false, true>(rows, s, row);
            } else if (s.count == 2) {
                compose_background_tops_sse2<2>(rows, s, row);
            } else if (s.count == 3) {
                compose_background_tops_sse2<3>(rows, s, row);
            } else if (s.count == 4) {
                compose_background_tops_sse2<4>(rows, s, row);
            } else {
                compose_tops_sse2<false, false>(rows, s, row);
            }
        }
        return;
    }
    bool sprites = false;
    for (int32_t k = 0; k < s.count; ++k) sprites |= s.sprites[k];
    const bool plain = !sprites && rows.direct == 0;
    if (alpha) {
        effect_pass<true>(rows, s, blend, masked, plain, row);
    } else {
        effect_pass<false>(rows, s, blend, masked, plain, row);
    }
}

namespace {

// 16 pixels' depth after adding those of `shown` (bytes of all ones), capped
// at need; stores and gives them.  A pixel is still open while its depth is
// below need: the callers keep the least depth of the row.
inline __m128i add_depth16(uint8_t* depth, __m128i shown, __m128i need) {
    __m128i* at = reinterpret_cast<__m128i*>(depth);
    const __m128i d = _mm_min_epu8(_mm_sub_epi8(_mm_loadu_si128(at), shown), need);
    _mm_storeu_si128(at, d);
    return d;
}
inline bool any_open(__m128i least, __m128i need) { return _mm_movemask_epi8(_mm_cmpeq_epi8(least, need)) != 0xFFFF; }

// Bytes of all ones where 16 values of a layer row show nothing.
inline __m128i hidden16(const uint16_t* values) {
    return _mm_packs_epi16(_mm_srai_epi16(load_lanes(values), 15), _mm_srai_epi16(load_lanes(values + 8), 15));
}

// Bytes of all ones where the window mask has `bit`.
inline __m128i window16(const uint8_t* mask, __m128i bit) {
    return _mm_cmpeq_epi8(_mm_and_si128(_mm_load_si128(reinterpret_cast<const __m128i*>(mask)), bit), bit);
}

} // namespace

uint32_t sprite_row_sse2(const complete_obj_line& objects, uint16_t* values) {
    static_assert(obj_priority_mask == 3 && obj_opaque == 4, "a colour of priority p: attribute bits 0-2 are 4 + p");
    const __m128i opaque = _mm_set1_epi8(static_cast<char>(obj_opaque)), low3 = _mm_set1_epi8(7);
    const __m128i no_colour_high = _mm_set1_epi8(static_cast<char>(row_transparent >> 8));
    __m128i seen0 = _mm_setzero_si128(), seen1 = seen0, seen2 = seen0, seen3 = seen0;
    for (int32_t x = 0; x < complete_width; x += 16) {
        const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(objects.attr + x));
        const __m128i i = _mm_load_si128(reinterpret_cast<const __m128i*>(objects.index + x));
        const __m128i high = _mm_and_si128(_mm_cmpeq_epi8(_mm_and_si128(a, opaque), _mm_setzero_si128()), no_colour_high);
        store_lanes(values + x, _mm_unpacklo_epi8(i, high));
        store_lanes(values + x + 8, _mm_unpackhi_epi8(i, high));
        const __m128i k = _mm_and_si128(a, low3);
        seen0 = _mm_or_si128(seen0, _mm_cmpeq_epi8(k, _mm_set1_epi8(4)));
        seen1 = _mm_or_si128(seen1, _mm_cmpeq_epi8(k, _mm_set1_epi8(5)));
        seen2 = _mm_or_si128(seen2, _mm_cmpeq_epi8(k, _mm_set1_epi8(6)));
        seen3 = _mm_or_si128(seen3, _mm_cmpeq_epi8(k, _mm_set1_epi8(7)));
    }
    return (_mm_movemask_epi8(seen0) != 0 ? 1u : 0u) | (_mm_movemask_epi8(seen1) != 0 ? 2u : 0u) |
           (_mm_movemask_epi8(seen2) != 0 ? 4u : 0u) | (_mm_movemask_epi8(seen3) != 0 ? 8u : 0u);
}

bool add_depth_sse2(const uint16_t* colours, const uint8_t* mask, uint8_t bit, uint8_t need, uint8_t* depth) {
    const __m128i n = _mm_set1_epi8(static_cast<char>(need)), layer = _mm_set1_epi8(static_cast<char>(bit));
    __m128i least = n;
    if (mask == nullptr) {
        for (int32_t x = 0; x < complete_width; x += 16)
            least = _mm_min_epu8(least, add_depth16(depth + x, not_lanes(hidden16(colours + x)), n));
    } else {
        for (int32_t x = 0; x < complete_width; x += 16) {
            const __m128i shown = _mm_andnot_si128(hidden16(colours + x), window16(mask + x, layer));
            least = _mm_min_epu8(least, add_depth16(depth + x, shown, n));
        }
    }
    return any_open(least, n);
}

bool add_sprite_depth_sse2(const uint16_t* colours, const uint8_t* attr, const uint8_t* mask, int32_t priority,
                           uint8_t need, uint8_t* depth) {
    const __m128i n = _mm_set1_epi8(static_cast<char>(need)), obj = _mm_set1_epi8(static_cast<char>(tag_obj));
    const __m128i p = _mm_set1_epi8(static_cast<char>(priority));
    const __m128i priority_bits = _mm_set1_epi8(static_cast<char>(obj_priority_mask));
    __m128i least = n;
    for (int32_t x = 0; x < complete_width; x += 16) {
        const __m128i a = _mm_load_si128(reinterpret_cast<const __m128i*>(attr + x));
        __m128i shown = _mm_andnot_si128(hidden16(colours + x), _mm_cmpeq_epi8(_mm_and_si128(a, priority_bits), p));
        if (mask != nullptr) shown = _mm_and_si128(shown, window16(mask + x, obj));
        least = _mm_min_epu8(least, add_depth16(depth + x, shown, n));
    }
    return any_open(least, n);
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif
