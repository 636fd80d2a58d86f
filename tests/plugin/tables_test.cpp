// The lookup tables filled at start-up.
#include <gtest/gtest.h>

#include "plugin/state.h"
#include "render/render_state.h"
#include "support/fixture.h"

namespace {

// Compares the start-up lookup tables with the arithmetic they replace, first at hand-picked row
// edges and then, for the row bases, over every index.
class tables_test : public plugin_test {};

TEST_F(tables_test, row_bases) {
    const struct {
        int32_t index, value;
    } rows240[] = {{0, 0}, {239, 0}, {240, 240}, {479, 240}, {480, 480}, {38399, 38160}},
      rows160[] = {{0, 0}, {159, 0}, {160, 320}, {320, 640}, {20479, 40640}};
    for (const auto& c : rows240) EXPECT_EQ(row_base_240[c.index], c.value) << c.index;
    for (const auto& c : rows160) EXPECT_EQ(row_base_160[c.index], c.value) << c.index;
    for (int32_t i = 0; i < 38400; ++i) ASSERT_EQ(row_base_240[i], i / 240 * 240);
    // The bases are 320 apart although a row has 160 entries: index 20479 is in row 127, so 127 *
    // 320 = 40640.
    for (int32_t i = 0; i < 20480; ++i) ASSERT_EQ(row_base_160[i], i / 160 * 320);
}

TEST_F(tables_test, target_layers) {
    for (int32_t mask = 0; mask < 32; ++mask) {
        int32_t expected = 0;
        if (mask == 2) expected = 1;
        if (mask == 4) expected = 2;
        if (mask == 8) expected = 3;
        if (mask == 16) expected = 4;
        // Mask 1, the empty mask and every mask with several bits give 0.
        EXPECT_EQ(target_layer_table[mask], expected) << mask;
    }
}

} // namespace
