// The hash of a presented picture, the same for the recorder and every
// replayer.  The picture is 240 × 160 pixels in RGB555, top row first, with
// bit 15 cleared (the blit ignores it).  Read as 9,600 little-endian 64-bit
// words (four pixels each), word i goes into lane i mod 4, each lane a
// 64-bit FNV-1a over whole words; the four lanes keep four multiplies in
// flight, and are folded in order at the end.
#pragma once

#include <cstdint>
#include <cstring>

constexpr int32_t picture_width = 240;
constexpr int32_t picture_height = 160;

inline uint64_t picture_hash(const uint16_t* pixels) {
    constexpr uint64_t prime = 0x100000001b3ull;
    uint64_t lane[4] = {0xcbf29ce484222325ull, 0x84222325cbf29ce4ull, 0x9ce484222325cbf2ull,
                        0x2325cbf29ce48422ull};
    constexpr int32_t words = picture_width * picture_height / 4;
    for (int32_t i = 0; i < words; i += 4) {
        for (int32_t k = 0; k < 4; ++k) {
            // Four pixels, the first in the low bits; bit 15 of each cleared.
            uint64_t w;
            std::memcpy(&w, pixels + 4 * (i + k), 8);
            lane[k] = (lane[k] ^ (w & 0x7FFF7FFF7FFF7FFFull)) * prime;
        }
    }
    uint64_t h = lane[0];
    for (int32_t k = 1; k < 4; ++k) h = (h ^ lane[k]) * prime;
    return h;
}
