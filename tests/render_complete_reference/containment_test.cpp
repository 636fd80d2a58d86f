// Whatever the block holds, the renderers read nothing outside it: blocks of
// 0xFF and of random bytes (every register, map, tile number and OAM entry
// arbitrary), every mode, every line.  The same block is drawn three times:
// in a buffer of exactly its size (AddressSanitizer, in the native-asan
// build, stops at the first byte read past it) and in the middle of a larger
// buffer twice, with different bytes around it; the three rows must agree,
// so that no byte outside the block has any say in the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "support/complete_scene.h"

namespace {

constexpr uint32_t block_bytes = 0x40000;

class containment : public testing::TestWithParam<complete_renderer> {
protected:
    // Composes line `line` of `block`: the line's DISPCNT the block's with
    // forced blank off, some layers hidden on some lines.
    complete_row compose(const uint8_t* block, int32_t line, int32_t affine) {
        complete_obj_line objects;
        GetParam().objects(block, line, &objects);
        const uint16_t dispcnt = static_cast<uint16_t>((block[0x1D000] | block[0x1D001] << 8) & ~0x80);
        const complete_line_input input{block, line, dispcnt, static_cast<uint8_t>(line % 5 == 4 ? line * 7 & shown_all : shown_all),
                                        {affine, -affine}, {affine ^ 0x5555, -(affine ^ 0x5555) - 1}};
        complete_row row;
        GetParam().line(input, objects, row.data());
        return row;
    }

    // Each mode twice: with the block's own DISPCNT and with every layer on
    // and no window, so that every layer shows somewhere.
    void check(std::vector<uint8_t> exact, uint32_t seed) {
        ASSERT_EQ(exact.size(), block_bytes);
        std::vector<uint8_t> guarded(3 * block_bytes);
        std::mt19937 random(seed);
        const uint8_t own_dispcnt = exact[0x1D001];
        for (int variant = 0; variant < 16; ++variant) {
            const int mode = variant / 2;
            exact[0x1D000] = static_cast<uint8_t>((exact[0x1D000] & ~7) | mode);
            exact[0x1D001] = variant % 2 ? 0x1F : own_dispcnt;
            for (uint8_t poison : {0x00, 0xA5}) {
                std::fill(guarded.begin(), guarded.end(), poison);
                std::copy(exact.begin(), exact.end(), guarded.begin() + block_bytes);
                for (int32_t line = 0; line < 160; ++line) {
                    // A 28-bit signed counter, sign-extended.
                    const int32_t affine = static_cast<int32_t>(random() << 4) >> 4;
                    const complete_row in_exact = compose(exact.data(), line, affine);
                    const complete_row in_guard = compose(guarded.data() + block_bytes, line, affine);
                    ASSERT_TRUE(rows_equal(in_guard, in_exact))
                        << "seed " << seed << " DISPCNT 0x" << std::hex << (exact[0x1D000] | exact[0x1D001] << 8)
                        << std::dec << " line " << line << " poison " << int(poison);
                }
            }
        }
    }
};

TEST_P(containment, a_block_of_0xff_reads_nothing_outside_the_block) {
    check(std::vector<uint8_t>(block_bytes, 0xFF), 0);
}

TEST_P(containment, random_blocks_read_nothing_outside_the_block) {
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        std::mt19937 random(seed);
        std::vector<uint8_t> block(block_bytes);
        for (auto& b : block) b = static_cast<uint8_t>(random());
        // Seeds 3-8: the mosaic sizes all 16 or all 1, and every sprite
        // affine, double size and normal or semi-transparent, its tile
        // number 768 or above (reaching past the last tile).
        if (seed >= 3) {
            block[0x1D04C] = block[0x1D04D] = seed % 2 ? 0xFF : 0x00;
            for (uint32_t k = 0; k < 128; ++k) {
                block[0x20000 + 8 * k + 1] = static_cast<uint8_t>((block[0x20000 + 8 * k + 1] & 0xF0) | 0x03);
                block[0x20000 + 8 * k + 5] = static_cast<uint8_t>(block[0x20000 + 8 * k + 5] | 0x03);
            }
        }
        check(std::move(block), seed);
    }
}

INSTANTIATE_TEST_SUITE_P(complete, containment, testing::ValuesIn(complete_renderers), complete_renderer_name);

} // namespace
