// The "Truncated (GBA)" conversion: each form over every pixel value, the
// known values, and the conversion as the presentation runs it on each path.
#include <gtest/gtest.h>

#include "plugin/state.h"
#include "present/convert.h"
#include "present/convert_proofs.h"
#include "present/present.h"
#include "support/fixture.h"
#include "ui/settings.h"

namespace {

using namespace convert_proofs;

// Each kernel converts all the values in one run, and the results are compared with
// convert_reference.
TEST(convert, every_form_matches_the_rule_for_all_65536_values) {
    for (const convert_form& form : convert_forms) prove_conversion(form);
}

// Results worked out by hand, so that a mistake in convert_reference itself would show. For 0x001F
// the first channel is 13 + 31/2 = 28 and the empty ones are 13.
struct known_value {
    uint16_t pixel, converted;
};
// Channels red, green, blue.
constexpr known_value known_values[] = {
    {0x0000, 0x0000}, // black stays black
    {0x0001, 0x35AD}, // (13, 13, 13)
    {0x001F, 0x35BC}, // (28, 13, 13)
    {0x7FFF, 0x739C}, // (28, 28, 28)
    {0x8000, 0x0000},
    {0x801F, 0x000F}, // (15, 0, 0)
    {0xFFFF, 0x3DEF}, // (15, 15, 15)
};

TEST(convert, known_values) {
    // Eight 16-bit pixels fill one SSE2 register or two MMX registers; with the same pixel in all
    // eight, a fault in a single lane shows.
    alignas(16) uint16_t source[8], target[8];
    for (const convert_form& form : convert_forms) {
        for (const known_value& k : known_values) {
            for (uint16_t& s : source) s = k.pixel;
            form.run(source, target, 8);
            for (uint16_t t : target) EXPECT_EQ(t, k.converted) << form.name << " " << std::hex << k.pixel;
        }
    }
}

struct cpu_path {
    const char* name;
    uint8_t mmx, sse2;
};
// The SSE2 entry sets the MMX flag as well, so SSE2 has to be preferred when both are present.
constexpr cpu_path cpu_paths[] = {{"sse2", 1, 1}, {"mmx", 1, 0}, {"scalar", 0, 0}};

class convert_present_test : public plugin_test {
protected:
    void SetUp() override {
        plugin_test::SetUp();
        // Without this, gpu_present_frame would wait on the performance counter at each presented
        // frame.
        gpu_settings.limit_fps = 0;
    }
};

// The frame as presented: frame_buffer converted into aux_buffer, whichever
// path cpu_features selects, with every pixel value passing through.
TEST_F(convert_present_test, presented_frames_are_converted_on_every_path) {
    gpu_settings.truncate_colors = 1;
    for (const cpu_path& path : cpu_paths) {
        SCOPED_TRACE(path.name);
        cpu_features = {path.mmx, path.sse2};
        // A frame holds 38,400 pixels, so it takes two to pass all 65,536 values; the second runs
        // from 38400 to 65535 and wraps round to 0 through 11263.
        for (uint32_t base : {0u, 38400u}) {
            for (int i = 0; i < 38400; ++i) frame_buffer[i] = static_cast<uint16_t>(base + i);
            gpu_present_frame();
            long wrong = 0;
            for (int i = 0; i < 38400; ++i) {
                wrong += aux_buffer[i] != convert_reference(static_cast<uint16_t>(base + i));
                // The source must survive: the conversion writes to aux_buffer and not in place.
                wrong += frame_buffer[i] != static_cast<uint16_t>(base + i);
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST_F(convert_present_test, the_window_shows_the_converted_picture_only_when_the_option_is_on) {
    auto shown = [](uint16_t p) {
        auto widen = [](uint32_t v) { return (v << 3) | (v >> 2); };
        return widen(p & 31) << 16 | widen((p >> 5) & 31) << 8 | widen((p >> 10) & 31);
    };
    for (int i = 0; i < 38400; ++i) {
        frame_buffer[i] = known_values[i % 7].pixel;
        aux_buffer[i] = 0x1234;
    }
    gpu_present_frame();
    for (int i = 0; i < 38400; ++i) ASSERT_EQ(aux_buffer[i], 0x1234) << "option off: aux_buffer untouched";
    // Pixel 3 of the top row holds known_values[3], which is 0x7FFF and shows as full white,
    // unconverted.
    EXPECT_EQ(host.surface.pixels[0 * 640 + 3], shown(0x7FFF));

    gpu_settings.truncate_colors = 1;
    gpu_present_frame();
    for (int y = 0; y < 160; ++y) {
        for (int x = 0; x < 240; ++x) {
            const int i = y * 240 + x;
            // The surface is 640 pixels wide and the frame 240, so the same pixel has a different
            // index in each.
            ASSERT_EQ(host.surface.pixels[y * 640 + x], shown(known_values[i % 7].converted)) << x << "," << y;
        }
    }
}

} // namespace
