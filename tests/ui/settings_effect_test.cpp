// What the settings chosen in the dialog do to the next frames: frameskip,
// the frame-rate limit, the sprite switch and the output size, seen in the
// host's window surface.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/fixture.h"
#include "ui/settings.h"

namespace {

// A counter that jumps a second at every reading, so that no pacing wait
// ever spins, and that counts its readings.
int64_t clock_now = 0;
int clock_reads = 0;
int64_t jumping_clock() {
    clock_reads += 1;
    clock_now += 1000000;
    return clock_now;
}

constexpr uint32_t green = 0x0000FF00;
constexpr uint32_t marker = 0x00123456;

class settings_effect_test : public plugin_test {
protected:
    void SetUp() override {
        pixtrel_headless_dialog_clear_script();
        plugin_test::SetUp();
        pixtrel_headless_set_clock(jumping_clock, 1000000);
        ASSERT_EQ(gpu_reset(), 1);
        place_sprite();
    }
    void TearDown() override {
        pixtrel_headless_dialog_clear_script();
        plugin_test::TearDown();
    }

    // One 16 x 16 sprite in 256 colours at (16, 16), pure green, over no
    // background.
    void place_sprite() {
        set_io16(0x000, 0x1000);
        const uint16_t attributes[3] = {static_cast<uint16_t>(16 | 0x2000), static_cast<uint16_t>(16 | 0x4000), 0};
        std::memcpy(memory() + PIXTREL_OAM, attributes, sizeof attributes);
        std::memset(memory() + PIXTREL_OBJ_TILES, 1, 15 * 8 + 16);
        const uint16_t colour = 0x03E0;
        std::memcpy(memory() + PIXTREL_OBJ_PALETTE + 2, &colour, 2);
    }

    uint32_t surface_pixel(int x, int y) const {
        return host.surface_pixels[static_cast<std::size_t>(y) * host.surface.width + x];
    }

    // Runs frames and tells for each whether it reached the window.
    std::string presented(int frames) {
        std::string pattern;
        for (int i = 0; i < frames; ++i) {
            const uint32_t before = host.surface.blit_count;
            run_frame();
            pattern += host.surface.blit_count == before ? '.' : 'P';
        }
        return pattern;
    }
};

TEST_F(settings_effect_test, the_next_frames_follow_what_ok_stored) {
    // Start values: every frame, paced, at natural size, with the sprite.
    clock_reads = 0;
    EXPECT_EQ(presented(2), "PP");
    EXPECT_GT(clock_reads, 0);
    EXPECT_EQ(host.surface.last_blit_kind, PIXTREL_BLIT_NATURAL);
    EXPECT_EQ(surface_pixel(20, 20), green);

    pixtrel_headless_dialog_select(2);
    pixtrel_headless_dialog_click(1001); // limit off
    pixtrel_headless_dialog_click(1002); // sprites off
    pixtrel_headless_dialog_click(1010); // 2x
    pixtrel_headless_dialog_click(1);
    ASSERT_EQ(gpu_config(nullptr), 0);

    // In force from the next frame on; after a reset the cycle starts anew.
    ASSERT_EQ(gpu_reset(), 1);
    place_sprite();
    std::fill(host.surface_pixels.begin(), host.surface_pixels.end(), marker);
    clock_reads = 0;
    EXPECT_EQ(presented(9), "..P..P..P");
    EXPECT_EQ(clock_reads, 0) << "no pacing with the limit off";
    EXPECT_EQ(host.surface.last_blit_kind, PIXTREL_BLIT_STRETCH);
    EXPECT_EQ(host.surface.last_dest_width, 640);
    EXPECT_EQ(host.surface.last_dest_height, 460);
    EXPECT_EQ(surface_pixel(639, 459), 0u);
    EXPECT_EQ(surface_pixel(639, 460), marker) << "the bottom 20 rows are the host's";
    EXPECT_EQ(surface_pixel(60, 60), 0u) << "where the stretched sprite would be";

    // And back to the start values, without a reset in between.
    pixtrel_headless_dialog_select(0);
    pixtrel_headless_dialog_click(1001);
    pixtrel_headless_dialog_click(1002);
    pixtrel_headless_dialog_click(1009);
    pixtrel_headless_dialog_click(1);
    ASSERT_EQ(gpu_config(nullptr), 0);
    ASSERT_TRUE(gpu_settings.frameskip == 0 && gpu_settings.obj_enabled == 1 && gpu_settings.output_scale == 1);
    std::fill(host.surface_pixels.begin(), host.surface_pixels.end(), marker);
    clock_reads = 0;
    EXPECT_EQ(presented(3), "PPP");
    EXPECT_GT(clock_reads, 0);
    EXPECT_EQ(host.surface.last_blit_kind, PIXTREL_BLIT_NATURAL);
    EXPECT_EQ(surface_pixel(20, 20), green);
    EXPECT_EQ(surface_pixel(239, 159), 0u);
    EXPECT_EQ(surface_pixel(240, 159), marker) << "natural size";
}

TEST_F(settings_effect_test, cancel_leaves_the_frames_as_they_were) {
    pixtrel_headless_dialog_select(5);
    pixtrel_headless_dialog_click(1002);
    pixtrel_headless_dialog_click(1010);
    pixtrel_headless_dialog_click(2);
    ASSERT_EQ(gpu_config(nullptr), 1);
    EXPECT_EQ(presented(3), "PPP");
    EXPECT_EQ(host.surface.last_blit_kind, PIXTREL_BLIT_NATURAL);
    EXPECT_EQ(surface_pixel(20, 20), green);
}

} // namespace
