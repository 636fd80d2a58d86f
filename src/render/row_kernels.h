// The 8-pixel kernels of the selector rows, in the scalar form; the SSE2
// form (rows_sse2.cpp) has the same interface and results.  Each takes the
// source bytes of 8 pixels: 8 palette indices, or 4 bytes of 16-colour
// pixels (two a byte, low nibble first); `mirrored` reverses the 8 pixels.
//
//   any_uncovered8(sel)                   some of sel[0..8) is sel_uncovered
//   resolve8(sel, bytes, base, whole)     each uncovered sel[i] whose index
//                                         is not 0 (any index when whole)
//                                         becomes base + index; true when
//                                         some sel[i] is still uncovered
//   resolve8_nibbles(sel, bytes, base)    each uncovered sel[i] becomes
//                                         base + nibble
//   claim8(sel, bytes, base, mirrored)    each uncovered sel[i] whose index
//   claim8_nibbles(sel, bytes, base,      is not 0 becomes base + index
//                  mirrored)
#pragma once

#include <cstdint>
#include <cstring>

#include "render/line_rows.h"

inline uint32_t load_word32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Pixel i of 8 source bytes or of 4 bytes of nibbles, read from the right
// when mirrored.
inline uint32_t index_at(const uint8_t* bytes, int32_t i, bool mirrored) { return bytes[mirrored ? 7 - i : i]; }
inline uint32_t nibble_at(const uint8_t* bytes, int32_t i, bool mirrored) {
    const int32_t p = mirrored ? 7 - i : i;
    return (bytes[p >> 1] >> ((p & 1) * 4)) & 0x0F;
}

// `value` where `opaque`, else `below`, without a branch: transparent
// pixels come and go within a row.
inline uint16_t select_if(bool opaque, uint32_t value, uint16_t below) {
    const uint16_t mask = static_cast<uint16_t>(0u - static_cast<uint32_t>(opaque));
    return static_cast<uint16_t>(below ^ ((below ^ value) & mask));
}

struct scalar_kernels {
    static bool any_uncovered8(const uint16_t* sel) {
        uint64_t a, b;
        std::memcpy(&a, sel, 8);
        std::memcpy(&b, sel + 4, 8);
        // A lane equal to sel_uncovered is a zero lane of the inverse.
        constexpr uint64_t ones = 0x0001000100010001ull, highs = 0x8000800080008000ull;
        return (((~a - ones) & a & highs) | ((~b - ones) & b & highs)) != 0;
    }
    static bool resolve8(uint16_t* sel, const uint8_t* bytes, uint16_t base, bool whole) {
        for (int32_t i = 0; i < 8; ++i) {
            if (sel[i] == sel_uncovered && (whole || bytes[i] != 0)) sel[i] = static_cast<uint16_t>(base + bytes[i]);
        }
        return any_uncovered8(sel);
    }
    static void resolve8_nibbles(uint16_t* sel, const uint8_t* bytes, uint16_t base) {
        for (int32_t i = 0; i < 8; ++i) {
            if (sel[i] == sel_uncovered) sel[i] = static_cast<uint16_t>(base + nibble_at(bytes, i, false));
        }
    }
    static void claim8(uint16_t* sel, const uint8_t* bytes, uint16_t base, bool mirrored) {
        for (int32_t i = 0; i < 8; ++i) {
            const uint32_t index = index_at(bytes, i, mirrored);
            sel[i] = select_if(sel[i] == sel_uncovered && index != 0, base + index, sel[i]);
        }
    }
    static void claim8_nibbles(uint16_t* sel, const uint8_t* bytes, uint16_t base, bool mirrored) {
        for (int32_t i = 0; i < 8; ++i) {
            const uint32_t index = nibble_at(bytes, i, mirrored);
            sel[i] = select_if(sel[i] == sel_uncovered && index != 0, base + index, sel[i]);
        }
    }
};

// The SSE2 forms of the row walks (rows_sse2.cpp), for processors with SSE2.
void claim_sprites_sse2(const uint8_t* listed, int32_t count, int32_t row, uint16_t* sel);
