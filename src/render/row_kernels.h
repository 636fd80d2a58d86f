// The 8-pixel kernels of the selector rows, in the scalar form; the SSE2
// form (rows_sse2.cpp) has the same interface and results.  Eight palette
// indices travel as one 64-bit word, pixel 0 in the low byte, so that tile
// rows, mirrored sprite rows and unpacked 16-colour rows reach the kernels
// alike.
//
//   any_uncovered8(sel)                  some of sel[0..8) is sel_uncovered
//   resolve8(sel, word, base, whole)     each uncovered sel[i] whose index is
//                                        not 0 (any index when whole) becomes
//                                        base + index
//   paint8(sel, word, base)              each sel[i] whose index is not 0
//                                        becomes base + index
#pragma once

#include <cstdint>
#include <cstring>

#include "render/line_rows.h"

inline uint64_t load_word(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline uint32_t load_word32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Four bytes of a 16-colour row (two pixels each, low nibble first) as the
// word of their 8 nibbles.
inline uint64_t unpack_nibbles(uint32_t bytes) {
    uint64_t y = bytes;
    y = (y | y << 16) & 0x0000FFFF0000FFFFull;
    y = (y | y << 8) & 0x00FF00FF00FF00FFull;
    return (y & 0x000F000F000F000Full) | ((y >> 4) & 0x000F000F000F000Full) << 8;
}

// The same four bytes read from the right: the row mirrored.
inline uint64_t unpack_nibbles_mirrored(uint32_t bytes) {
    uint32_t r = (bytes >> 24) | ((bytes >> 8) & 0xFF00u) | ((bytes << 8) & 0xFF0000u) | (bytes << 24);
    r = ((r & 0x0F0F0F0Fu) << 4) | ((r >> 4) & 0x0F0F0F0Fu);
    return unpack_nibbles(r);
}

// Eight bytes in the opposite order.
inline uint64_t mirror_word(uint64_t w) {
    w = ((w & 0x00FF00FF00FF00FFull) << 8) | ((w >> 8) & 0x00FF00FF00FF00FFull);
    w = ((w & 0x0000FFFF0000FFFFull) << 16) | ((w >> 16) & 0x0000FFFF0000FFFFull);
    return (w << 32) | (w >> 32);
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
    static void resolve8(uint16_t* sel, uint64_t word, uint16_t base, bool whole) {
        for (int32_t i = 0; i < 8; ++i, word >>= 8) {
            const uint32_t index = static_cast<uint32_t>(word & 0xFF);
            if (sel[i] == sel_uncovered && (whole || index != 0)) sel[i] = static_cast<uint16_t>(base + index);
        }
    }
    static void paint8(uint16_t* sel, uint64_t word, uint16_t base) {
        for (int32_t i = 0; i < 8; ++i, word >>= 8) {
            const uint32_t index = static_cast<uint32_t>(word & 0xFF);
            // A select, not a branch: transparent pixels come and go.
            const uint16_t opaque = static_cast<uint16_t>(0u - static_cast<uint32_t>(index != 0));
            sel[i] = static_cast<uint16_t>(sel[i] ^ ((sel[i] ^ (base + index)) & opaque));
        }
    }
};

// The SSE2 forms of the row walks (rows_sse2.cpp), for processors with SSE2.
void paint_sprites_sse2(const uint8_t* listed, int32_t count, int32_t row, uint16_t* sel);
