// The MMX and SSE2 paths of the 32-bit build, where MMX runs on the real MMX
// registers: every form of the blend, the brightness rebuild and the
// conversion against the formulas over every input that matters, each path
// through the entry points that choose it from cpu_features, and the MMX
// state left clear for the x87 code that follows.  Every proof runs at the
// four stack alignments a host built by another compiler can give.
#include <gtest/gtest.h>

#include "core_state.h"
#include "present/convert.h"
#include "present/convert_proofs.h"
#include "render/effect_kernel_proofs.h"

namespace {

TEST(simd_paths, blend_forms_match_the_formula_for_every_field_pair_and_coefficient) {
    at_every_alignment([&] {
        for (const kernel_proofs::blend_form& form : kernel_proofs::blend_forms) kernel_proofs::prove_blend(form);
    });
}

TEST(simd_paths, brightness_forms_match_the_formula_for_every_entry_and_evy) {
    at_every_alignment([&] {
        for (const kernel_proofs::brightness_form& form : kernel_proofs::brightness_forms) {
            kernel_proofs::prove_brightness(form);
            kernel_proofs::prove_brightness(form, 1);
        }
    });
}

TEST(simd_paths, conversion_forms_match_the_rule_for_all_65536_values) {
    at_every_alignment([&] {
        for (const convert_proofs::convert_form& form : convert_proofs::convert_forms) convert_proofs::prove_conversion(form);
    });
}

using simd_entry_points = core_state;

TEST_F(simd_entry_points, blend_and_brightness_on_every_path) {
    at_every_alignment([&] {
        for (const kernel_proofs::cpu_path& path : kernel_proofs::cpu_paths) kernel_proofs::prove_entry_points(path);
    });
}

TEST_F(simd_entry_points, conversion_on_every_path) {
    at_every_alignment([&] {
        for (const kernel_proofs::cpu_path& path : kernel_proofs::cpu_paths) {
            SCOPED_TRACE(path.name);
            cpu_features = {path.mmx, path.sse2};
            for (uint32_t base : {0u, 38400u}) {
                for (int i = 0; i < 38400; ++i) {
                    frame_buffer[i] = static_cast<uint16_t>(base + i);
                    aux_buffer[i] = 0xDEAD;
                }
                gpu_convert_frame();
                long wrong = 0;
                for (int i = 0; i < 38400; ++i)
                    wrong += aux_buffer[i] != convert_proofs::convert_reference(static_cast<uint16_t>(base + i));
                EXPECT_EQ(wrong, 0);
            }
        }
    });
}

// x87 arithmetic right after a kernel: with the MMX state left set, every
// x87 register counts as full and the first load gives a NaN.
double x87_sum() {
    volatile double a = 1.5, b = 3.0, c = 0.25;
    return a * b + c;
}

TEST(simd_paths, mmx_kernels_leave_the_x87_unit_usable) {
    at_every_alignment([&] {
        alignas(16) static uint16_t top[240], below[240], palette[256], target[256];
        blend_row_mmx(top, below, 240, 8, 8);
        EXPECT_EQ(x87_sum(), 4.75) << "blend";
        brighten_palette_mmx(palette, target, 256, 8, brightness_direction::increase);
        EXPECT_EQ(x87_sum(), 4.75) << "brightness";
        convert_pixels_mmx(top, below, 240);
        EXPECT_EQ(x87_sum(), 4.75) << "conversion";
    });
}

} // namespace
