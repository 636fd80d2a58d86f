// Whether 64 bytes equal 64 others: the memory watch's inner test, in a
// plain form and an SSE2 one that gives the same answers.
#pragma once

#include <cstdint>
#include <cstring>

inline bool equal_64_plain(const uint8_t* a, const uint8_t* b) {
    uint64_t diff = 0;
    for (int k = 0; k < 64; k += 8) {
        uint64_t x, y;
        std::memcpy(&x, a + k, 8);
        std::memcpy(&y, b + k, 8);
        diff |= x ^ y;
    }
    return diff == 0;
}

bool equal_64_sse2(const uint8_t* a, const uint8_t* b);
