// The source offsets of rotated and scaled bitmap rows, both forms, against
// the definition written out per pixel, where the 32-bit sums wrap: large
// reference points and steps, and rows whose vertical sum crosses 2^31 in
// the middle of the row.
#include <gtest/gtest.h>

#include <cstdint>

#include "plugin/state.h"
#include "render/affine_rows.h"
#include "render/render_state.h"

namespace {

int32_t wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// Pixel i of `row`: column (XA >> 8) + i of linear position (YA >> 8) +
// row W, XA = ref_x + i PA and YA = W ref_y + i W PC, both wrapped to 32
// bits; outside the bitmap, the marker.
uint16_t defined_offset(const affine_bitmap& b, int32_t row, int32_t i) {
    const int64_t w = b.width;
    const int32_t xa = wrap(bg2_ref_x + int64_t{i} * bg2_pa);
    const int32_t ya = wrap(wrap(w * bg2_ref_y) + int64_t{i} * wrap(w * bg2_pc));
    const int64_t u = (xa >> 8) + int64_t{i};
    const int64_t l = (ya >> 8) + int64_t{row} * w;
    if (u < 0 || u >= w || l < 0 || l >= b.pixels) return outside_bitmap;
    return static_cast<uint16_t>(((l / w) * w + u) * b.bytes_per_pixel);
}

struct affine_case {
    int32_t ref_x, ref_y, pa, pc;
};

// Reference points are 28-bit numbers sign-extended, steps 16-bit ones.
constexpr affine_case cases[] = {
    {0, 0, 0x100, 0},
    {20 << 8, 10 << 8, -64, 40},
    {-(16 << 8), 0, 0x100, 0},
    {0x07FFFFFF, 0x07FFFFFF, 0x7FFF, 0x7FFF},
    {-0x08000000, -0x08000000, -0x8000, -0x8000},
    {0, 0x07FFFFFF, 0x100, 0x100},
    // W ref_y just below 2^31 for W = 240 and W = 160: the sums wrap within
    // the first rows and pixels.
    {0, 8947848, 0x100, 1},
    {0, 13421772, 0x100, 1},
    {0, 8947800, -0x8000, 0x7FFF},
    {0, 13421700, 0x7FFF, -0x8000},
    {-0x100, -1, -1, -1},
    {0x7F80, 0x7F80, 0x80, -0x80},
};

constexpr affine_bitmap bitmaps[] = {{240, 240 * 160, 1}, {160, 160 * 128, 2}};

TEST(affine_rows, both_forms_give_the_defined_offset_of_every_pixel_where_the_sums_wrap) {
    for (const affine_bitmap& b : bitmaps) {
        for (const affine_case& c : cases) {
            bg2_ref_x = c.ref_x;
            bg2_ref_y = c.ref_y;
            bg2_pa = c.pa;
            bg2_pc = c.pc;
            for (int32_t row = 0; row < 160; ++row) {
                alignas(16) uint16_t scalar[240], sse2[240];
                affine_offsets_scalar(b, row, scalar);
                affine_offsets_sse2(b, row, sse2);
                for (int32_t i = 0; i < 240; ++i) {
                    const uint16_t want = defined_offset(b, row, i);
                    ASSERT_EQ(scalar[i], want) << "scalar, W " << b.width << ", ref " << c.ref_x << "," << c.ref_y
                                               << ", pa " << c.pa << ", pc " << c.pc << ", row " << row << ", pixel "
                                               << i;
                    ASSERT_EQ(sse2[i], want) << "SSE2, W " << b.width << ", ref " << c.ref_x << "," << c.ref_y
                                             << ", pa " << c.pa << ", pc " << c.pc << ", row " << row << ", pixel "
                                             << i;
                }
            }
        }
    }
    bg2_ref_x = bg2_ref_y = bg2_pa = bg2_pc = 0;
}

} // namespace
