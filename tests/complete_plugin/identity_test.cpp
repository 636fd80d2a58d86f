// What the complete plug-in shows of itself: its name, the dialog's caption,
// and the BG0-BG3 boxes, which hide their background at once when cleared.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/complete_plugin_fixture.h"
#include "ui/settings.h"

namespace {

// Indexed by background number, so the ids run downwards: element 0 is 1006 (IDC_BG0), element 3
// is 1003 (IDC_BG3).
constexpr int32_t bg_boxes[] = {1006, 1005, 1004, 1003}; // BG0-BG3

class complete_identity : public complete_plugin_test {
protected:
    void SetUp() override {
        // Clicks left queued by an earlier test would otherwise play into this test's first
        // dialog.
        pixtrel_headless_dialog_clear_script();
        complete_plugin_test::SetUp();
    }
    void TearDown() override {
        pixtrel_headless_dialog_clear_script();
        complete_plugin_test::TearDown();
    }
    static pixtrel_dialog_view view(int32_t when) {
        pixtrel_dialog_view v;
        // The non-zero fill keeps a field the view call did not write from passing for a plausible
        // 0.
        std::memset(&v, 0xAB, sizeof v);
        EXPECT_EQ(pixtrel_headless_dialog_view(when, &v), 1);
        return v;
    }
    static const pixtrel_dialog_control& control(const pixtrel_dialog_view& v, int32_t id) {
        for (const pixtrel_dialog_control& c : v.controls) {
            if (c.id == id) return c;
        }
        // ADD_FAILURE does not leave the function and a reference must be returned, so the first
        // control stands in and the test runs on, already failed.
        ADD_FAILURE() << "no control " << id;
        return v.controls[0];
    }
    // Clicks the given boxes and presses OK.
    void click_and_confirm(std::initializer_list<int32_t> ids) {
        // The clicks are queued before gpu_config, which plays them in this order; OK (id 1) must
        // come last because it ends the dialog.
        for (int32_t id : ids) pixtrel_headless_dialog_click(id);
        pixtrel_headless_dialog_click(1);
        ASSERT_EQ(gpu_config(nullptr), 0);
    }
};

TEST_F(complete_identity, name_and_caption) {
    EXPECT_STREQ(reinterpret_cast<const char*>(gpu_get(0x600)), "Pixtrel (complete)");
    // With no click queued the dialog ends as cancelled and gpu_config returns 1; after OK it
    // returns 0.
    ASSERT_EQ(gpu_config(nullptr), 1);
    EXPECT_STREQ(view(PIXTREL_DIALOG_AT_INIT).caption, "Pixtrel (complete)");
}

TEST_F(complete_identity, background_boxes_start_checked_and_enabled_and_keep_what_ok_stored) {
    ASSERT_EQ(gpu_config(nullptr), 1);
    const pixtrel_dialog_view first = view(PIXTREL_DIALOG_AT_INIT);
    for (int32_t id : bg_boxes) {
        const pixtrel_dialog_control& c = control(first, id);
        EXPECT_EQ(c.enabled, 1) << id;
        EXPECT_EQ(c.check, 1) << id;
    }
    click_and_confirm({1005, 1003}); // BG1, BG3 cleared
    // From 0x0F, clearing BG1 (0x02) and BG3 (0x08) leaves 0x05.
    EXPECT_EQ(gpu_settings.shown_backgrounds, 0x05);
    ASSERT_EQ(gpu_config(nullptr), 1); // opened again, cancelled
    const pixtrel_dialog_view again = view(PIXTREL_DIALOG_AT_INIT);
    EXPECT_EQ(control(again, 1006).check, 1);
    EXPECT_EQ(control(again, 1005).check, 0);
    EXPECT_EQ(control(again, 1004).check, 1);
    EXPECT_EQ(control(again, 1003).check, 0);
    EXPECT_EQ(gpu_settings.shown_backgrounds, 0x05) << "Cancel keeps them";
}

TEST_F(complete_identity, a_cleared_box_hides_its_background_at_once_and_a_checked_one_shows_it_at_once) {
    backdrop_colour();
    solid_text_layer(0);
    solid_text_layer(1);
    set_io16(0x000, 0x0300); // mode 0, BG0 and BG1; BG0 in front
    run_to(50);
    click_and_confirm({1006});
    run_to(80);
    click_and_confirm({1006});
    run_to(0); // the frame presented
    expect_picture([](int32_t, int32_t l) { return l >= 50 && l < 80 ? layer_colour(1) : layer_colour(0); });
}

} // namespace
