// The entries whose boxes cover a line, on both forms, against the boxes
// worked out here entry by entry, on every line number modulo 256: boxes
// that wrap past line 255, that span several words of the kept mark of
// covered lines, and OAM rewritten between calls in one placing bit at a
// time (the mark and the lists must follow it at once).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "render_complete/object_lists.h"

namespace {

constexpr int32_t plain_heights[16] = {8, 16, 32, 64, 8, 8, 16, 32, 16, 32, 32, 64, 0, 0, 0, 0};

covering_entries expected_covering(const std::vector<uint8_t>& oam, int32_t line) {
    covering_entries c{};
    for (uint32_t n = 0; n < 128; ++n) {
        const uint32_t a0 = oam[8 * n] | oam[8 * n + 1] << 8, a1 = oam[8 * n + 2] | oam[8 * n + 3] << 8;
        int32_t h = plain_heights[(a0 >> 14) * 4 + (a1 >> 14)];
        if ((a0 & 0x300) == 0x200) h = 0; // disabled
        if ((a0 & 0x300) == 0x300) h *= 2; // affine, double size
        const int32_t row = (line - static_cast<int32_t>(a0 & 0xFF)) & 255;
        if (row < h) c.words[n / 32] |= 1u << (n % 32);
    }
    return c;
}

// The two forms share what they keep, so the one asked first after a change
// is the one that must notice it: the first asked alternates from call to
// call, so that each form notices every other change.
void expect_every_line(const std::vector<uint8_t>& oam, const char* what) {
    static bool sse2_first = false;
    sse2_first = !sse2_first;
    for (int32_t line = 0; line < 256; ++line) {
        const covering_entries expected = expected_covering(oam, line);
        covering_entries scalar, sse2;
        if (sse2_first) {
            sse2 = entries_covering_sse2(oam.data(), line);
            scalar = entries_covering_scalar(oam.data(), line);
        } else {
            scalar = entries_covering_scalar(oam.data(), line);
            sse2 = entries_covering_sse2(oam.data(), line);
        }
        for (int32_t w = 0; w < 4; ++w) {
            ASSERT_EQ(scalar.words[w], expected.words[w]) << what << ", scalar form, line " << line << ", word " << w;
            ASSERT_EQ(sse2.words[w], expected.words[w]) << what << ", SSE2 form, line " << line << ", word " << w;
        }
    }
}

void place(std::vector<uint8_t>& oam, uint32_t n, uint32_t a0, uint32_t a1) {
    oam[8 * n] = static_cast<uint8_t>(a0);
    oam[8 * n + 1] = static_cast<uint8_t>(a0 >> 8);
    oam[8 * n + 2] = static_cast<uint8_t>(a1);
    oam[8 * n + 3] = static_cast<uint8_t>(a1 >> 8);
}

TEST(complete_object_lists, entries_covering_every_line_follow_each_placing_change) {
    std::vector<uint8_t> oam(1024, 0);
    // Every entry disabled: no line covered.
    for (uint32_t n = 0; n < 128; ++n) place(oam, n, 0x200, 0);
    expect_every_line(oam, "all disabled");
    // One box at a time, from the last entry, each a case of its own:
    // (Y, bits 8-9 and shape of attribute 0, size of attribute 1).
    struct box {
        uint32_t a0, a1;
    };
    const box boxes[] = {
        {0x0000 | 0, 0x0000},         // 8 lines from line 0
        {0x0300 | 200, 0xC000},       // 64 x 64 doubled: 128 lines, past 255 to 71
        {0x0100 | 255, 0x4000},       // 16 lines from 255: 255, then 0 to 14
        {0x8000 | 60, 0xC000},        // tall 32 x 64: lines 60 to 123, across a word's end
        {0xC000 | 10, 0x0000},        // shape 3: no box
        {0x0200 | 100, 0x8000},       // disabled
        {0x0300 | 128, 0x8000},       // 32 x 32 doubled: 64 lines from 128, a whole word
    };
    uint32_t n = 127;
    for (const box& b : boxes) {
        place(oam, n--, b.a0, b.a1);
        expect_every_line(oam, "boxes placed one by one");
    }
    // Each placing bit of one box flipped in turn, the lines asked for in
    // between; the bits that place no box (attribute 0's 10-13, attribute
    // 1's X and flips) flipped too, which must change nothing.
    for (uint32_t bit = 0; bit < 32; ++bit) {
        uint32_t attributes;
        std::memcpy(&attributes, oam.data() + 8 * 127, 4);
        attributes ^= 1u << bit;
        std::memcpy(oam.data() + 8 * 127, &attributes, 4);
        expect_every_line(oam, "a bit of entry 127 flipped");
    }
    // Random OAM, rewritten whole or one entry at a time.
    std::mt19937 rng(0xB0C5);
    for (int32_t round = 0; round < 40; ++round) {
        if (round % 4 == 0) {
            for (uint8_t& b : oam) b = static_cast<uint8_t>(rng());
        } else {
            place(oam, rng() % 128, rng() & 0xFFFF, rng() & 0xFFFF);
        }
        expect_every_line(oam, "random OAM");
    }
}

} // namespace
