// The blend and brightness kernels, each form against the formulas over every
// input that matters.
#include <gtest/gtest.h>

#include "render/effect_kernel_proofs.h"

namespace {

using namespace kernel_proofs;

TEST(effect_kernels, blend_forms_match_the_formula_for_every_field_pair_and_coefficient) {
    for (const blend_form& form : blend_forms) prove_blend(form);
}

TEST(effect_kernels, brightness_forms_match_the_formula_for_every_entry_and_evy) {
    for (const brightness_form& form : brightness_forms) prove_brightness(form);
}

// The offset of 1 is one 16-bit entry, so source and target both start 2 bytes past a 16-byte
// boundary, where an aligned SSE2 load or store would fault.
TEST(effect_kernels, brightness_forms_take_palettes_at_any_address) {
    for (const brightness_form& form : brightness_forms) prove_brightness(form, 1);
}

TEST(effect_kernels, evy_above_16_gives_white_or_black) {
    // At EVY 16 a field x becomes x + (31 - x) = 31 or x - x = 0, whatever it held; 0x8000 and
    // 0xFFFF also show that bit 15 is dropped.
    alignas(16) uint16_t source[8] = {0x0000, 0x0001, 0x7FFF, 0x8000, 0x1234, 0x4210, 0xFFFF, 0x2D6B};
    alignas(16) uint16_t target[8];
    for (const brightness_form& form : brightness_forms) {
        for (int evy = 16; evy < 32; ++evy) {
            SCOPED_TRACE(testing::Message() << form.name << " evy " << evy);
            form.run(source, target, 8, evy, brightness_direction::increase);
            for (uint16_t t : target) EXPECT_EQ(t, 0x7FFF);
            form.run(source, target, 8, evy, brightness_direction::decrease);
            for (uint16_t t : target) EXPECT_EQ(t, 0x0000);
        }
    }
}

TEST(effect_kernels, blend_leaves_pixels_past_the_count_alone) {
    alignas(16) uint16_t top[16], below[16];
    for (int i = 0; i < 16; ++i) {
        top[i] = 0x7FFF;
        below[i] = 0x1111;
    }
    for (const blend_form& form : blend_forms) {
        SCOPED_TRACE(form.name);
        alignas(16) uint16_t row[16];
        // The kernels blend into their second argument, so each form needs a fresh copy of below.
        // With EVA 16 and EVB 0 a processed pixel becomes 0x7FFF, while an untouched one keeps
        // 0x1111.
        std::memcpy(row, below, sizeof row);
        form.run(top, row, 8, 16, 0);
        for (int i = 0; i < 8; ++i) EXPECT_EQ(row[i], 0x7FFF);
        for (int i = 8; i < 16; ++i) EXPECT_EQ(row[i], 0x1111);
    }
}

} // namespace
