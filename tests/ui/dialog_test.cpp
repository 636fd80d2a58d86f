// The settings dialog on the headless model of template 101: what it shows
// when it opens, what OK and Cancel store, and what the host is told.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "support/fixture.h"
#include "ui/dialog.h"
#include "ui/settings.h"

namespace {

// Each test queues user actions on the headless dialog, calls gpu_config, and then compares what
// was left behind: the return value, gpu_settings, the calls recorded in host.calls, and the
// dialog views taken at its opening and at its end. The actions have to be queued first, because
// gpu_config returns only once the dialog has ended. In these tests it returns 0 after OK, 1 after
// Cancel and -1 when no dialog could be opened. A script that runs out without closing the dialog
// ends in Cancel, so tests that only look at the opening state queue nothing.
constexpr int32_t notice = 1;
constexpr int32_t scale_notice = 0x20b;

class dialog_test : public plugin_test {
protected:
    void SetUp() override {
        // Actions left queued by an earlier test would otherwise be played in this test's first
        // dialog.
        pixtrel_headless_dialog_clear_script();
        plugin_test::SetUp();
        host.calls.clear(); // what start-up asked
    }
    void TearDown() override {
        pixtrel_headless_dialog_clear_script();
        plugin_test::TearDown();
    }

    pixtrel_dialog_view view(int32_t when) const {
        pixtrel_dialog_view v;
        // The fill pattern makes a field that the call leaves unset stand out: an untouched
        // int32_t reads as 0xABABABAB, a negative number, and not as a believable 0 or 1.
        std::memset(&v, 0xAB, sizeof v);
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be
        // used in a function that returns one. After a failure the caller still gets the filled
        // pattern.
        EXPECT_EQ(pixtrel_headless_dialog_view(when, &v), 1);
        return v;
    }

    // The 0x20b notices the host received, by their value.
    std::vector<pixtrel_value> scale_notices() const {
        std::vector<pixtrel_value> values;
        for (const host_call& c : host.calls) {
            if (c.kind == notice && c.code == scale_notice) {
                // Checked here so that every test that collects the notices also verifies this
                // argument, without repeating it.
                EXPECT_EQ(c.zero, 0u);
                values.push_back(c.value);
            }
        }
        return values;
    }
};

// The result refers into `v`, so the view must outlive it. An unknown id fails the test but still
// returns the first control, which lets the remaining checks run.
const pixtrel_dialog_control& control(const pixtrel_dialog_view& v, int32_t id) {
    for (const pixtrel_dialog_control& c : v.controls) {
        if (c.id == id) return c;
    }
    ADD_FAILURE() << "no control " << id;
    return v.controls[0];
}

int32_t check(const pixtrel_dialog_view& v, int32_t id) { return control(v, id).check; }

// Compares field by field, so a setting added to plugin_settings must be added here and in
// describe(), or the tests would overlook a difference in it.
bool same(const plugin_settings& a, const plugin_settings& b) {
    return a.frameskip == b.frameskip && a.limit_fps == b.limit_fps && a.obj_enabled == b.obj_enabled &&
           a.truncate_colors == b.truncate_colors && a.output_scale == b.output_scale;
}

std::string describe(const plugin_settings& s) {
    return "{frameskip " + std::to_string(s.frameskip) + ", limit_fps " + std::to_string(s.limit_fps) +
           ", obj_enabled " + std::to_string(s.obj_enabled) + ", truncate_colors " +
           std::to_string(s.truncate_colors) + ", output_scale " + std::to_string(s.output_scale) + "}";
}

TEST_F(dialog_test, opens_with_the_start_values_and_closes_with_cancel_when_nobody_acts) {
    int parent_window = 0;
    EXPECT_EQ(gpu_config(&parent_window), 1);

    const pixtrel_dialog_view v = view(PIXTREL_DIALOG_AT_INIT);
    EXPECT_EQ(v.parent, &parent_window);
    EXPECT_EQ(v.init_value, 0);
    EXPECT_EQ(v.init_return, 1);
    // ASSERT, because the loop below reads six items and must not run on entries the dialog did
    // not fill.
    ASSERT_EQ(v.item_count, 6);
    for (int i = 0; i < 6; ++i) EXPECT_STREQ(v.items[i], std::to_string(i).c_str()) << "item " << i;
    EXPECT_EQ(v.selection, 0);
    EXPECT_EQ(check(v, 1001), 1) << "Limit fps";
    EXPECT_EQ(check(v, 1002), 1) << "OBJ";
    EXPECT_EQ(check(v, 1007), 1) << "Full (PC)";
    EXPECT_EQ(check(v, 1008), 0) << "Truncated (GBA)";
    EXPECT_EQ(check(v, 1009), 1) << "1x";
    EXPECT_EQ(check(v, 1010), 0) << "2x";
    for (int32_t id : {1003, 1004, 1005, 1006}) {
        EXPECT_EQ(check(v, id), 1) << "background box " << id << " checked";
        EXPECT_EQ(control(v, id).enabled, 0) << "background box " << id << " greyed";
    }
    EXPECT_EQ(control(v, 1007).enabled, 0);
    EXPECT_EQ(control(v, 1008).enabled, 0);
    for (int32_t id : {1, 2, 1000, 1001, 1002, 1009, 1010}) EXPECT_EQ(control(v, id).enabled, 1) << id;

    // Closed by Cancel: nothing stored, the host not told.
    const pixtrel_dialog_view end = view(PIXTREL_DIALOG_AT_END);
    EXPECT_EQ(end.ended, 1);
    EXPECT_EQ(end.result, 1);
    EXPECT_TRUE(same(gpu_settings, settings_start_values)) << describe(gpu_settings);
    EXPECT_TRUE(scale_notices().empty());
}

// One row: the settings put in force before opening, then the selection and check states expected
// at opening. For example {3, 0, 0, 1, 2} must show item 3, both boxes clear, and the second
// button of each pair (1008 and 1010) checked.
struct shown_case {
    plugin_settings settings;
    int32_t selection;
    int32_t limit, obj, full, truncated, one, two;
};

TEST_F(dialog_test, shows_the_settings_in_force_when_it_opens) {
    const shown_case cases[] = {
        {{0, 1, 1, 0, 1}, 0, 1, 1, 1, 0, 1, 0},
        {{3, 0, 0, 1, 2}, 3, 0, 0, 0, 1, 0, 1},
        {{5, 1, 0, 0, 2}, 5, 1, 0, 1, 0, 0, 1},
        {{2, 7, 9, 0, 1}, 2, 1, 1, 1, 0, 1, 0},  // any non-zero flag is checked
        {{1, 0, 1, 0, 3}, 1, 0, 1, 1, 0, 0, 0},  // a scale other than 1 or 2 checks neither
    };
    for (const shown_case& c : cases) {
        SCOPED_TRACE(describe(c.settings));
        gpu_settings = c.settings;
        EXPECT_EQ(gpu_config(nullptr), 1);
        const pixtrel_dialog_view v = view(PIXTREL_DIALOG_AT_INIT);
        EXPECT_EQ(v.selection, c.selection);
        EXPECT_EQ(check(v, 1001), c.limit);
        EXPECT_EQ(check(v, 1002), c.obj);
        EXPECT_EQ(check(v, 1007), c.full);
        EXPECT_EQ(check(v, 1008), c.truncated);
        EXPECT_EQ(check(v, 1009), c.one);
        EXPECT_EQ(check(v, 1010), c.two);
        for (int32_t id : {1003, 1004, 1005, 1006}) EXPECT_EQ(check(v, id), 1) << id;
        // The dialog was cancelled, so even odd values must survive as they were: the row with
        // limit_fps 7 and obj_enabled 9 shows plain ticks but must not come back as 1 and 1.
        EXPECT_TRUE(same(gpu_settings, c.settings)) << "Cancel changed " << describe(gpu_settings);
    }
}

// One logged message to a control. The equality and the stream output below let whole vectors be
// compared and printed when they differ.
struct sent {
    int32_t id;
    uint32_t message;
    uintptr_t wparam;
    bool operator==(const sent& o) const { return id == o.id && message == o.message && wparam == o.wparam; }
};

// Only the message is printed in hexadecimal, and std::dec switches back before wparam: {1000,
// 0x143, 0}.
std::ostream& operator<<(std::ostream& out, const sent& m) {
    return out << "{" << m.id << ", 0x" << std::hex << m.message << ", " << std::dec << m.wparam << "}";
}

// Takes the entries from `from` up to but not including `to`. The second bound keeps a message
// count larger than the log from reading past the array.
std::vector<sent> messages(const pixtrel_dialog_view& v, int32_t from, int32_t to) {
    std::vector<sent> out;
    for (int32_t i = from; i < to && i < PIXTREL_DIALOG_MESSAGE_LOG; ++i)
        out.push_back({v.messages[i].id, v.messages[i].message, v.messages[i].wparam});
    return out;
}

TEST_F(dialog_test, fills_the_controls_in_order_and_ok_reads_only_what_it_stores) {
    // These are the Win32 messages CB_ADDSTRING, CB_SETCURSEL, CB_GETCURSEL, BM_SETCHECK and
    // BM_GETCHECK.
    constexpr uint32_t add = 0x0143, select = 0x014E, get_selection = 0x0147, set = 0x00F1, get = 0x00F0;
    gpu_settings = {3, 0, 1, 1, 2};
    pixtrel_headless_dialog_click(1);
    EXPECT_EQ(gpu_config(nullptr), 0);

    const pixtrel_dialog_view init = view(PIXTREL_DIALOG_AT_INIT);
    // Six items are added before one is selected, since a selection needs its item to exist. With
    // truncate_colors 1 and output_scale 2, the pairs 1007/1008 and 1009/1010 are both set to 0
    // and 1.
    const std::vector<sent> filled = {
        {1000, add, 0},    {1000, add, 0},    {1000, add, 0},    {1000, add, 0},    {1000, add, 0},
        {1000, add, 0},    {1000, select, 3}, {1001, set, 0},    {1002, set, 1},    {1007, set, 0},
        {1008, set, 1},    {1009, set, 0},    {1010, set, 1},    {1006, set, 1},    {1005, set, 1},
        {1004, set, 1},    {1003, set, 1},
    };
    EXPECT_EQ(messages(init, 0, init.message_count), filled);

    const pixtrel_dialog_view end = view(PIXTREL_DIALOG_AT_END);
    const std::vector<sent> read = {
        {1000, get_selection, 0}, {1001, get, 0}, {1002, get, 0}, {1007, get, 0}, {1009, get, 0},
    };
    // The log at the end continues the one at opening, so starting at init.message_count leaves
    // just what was sent after the filling.
    EXPECT_EQ(messages(end, init.message_count, end.message_count), read);
    EXPECT_TRUE(same(gpu_settings, (plugin_settings{3, 0, 1, 1, 2}))) << describe(gpu_settings);
}

TEST_F(dialog_test, ok_without_changes_keeps_the_settings_and_tells_the_host_the_scale) {
    const plugin_settings cases[] = {
        settings_start_values,
        {4, 0, 0, 1, 2},
        {5, 1, 1, 0, 2},
    };
    for (const plugin_settings& s : cases) {
        SCOPED_TRACE(describe(s));
        // The previous pass left its notice in the list, and the count of exactly one below would
        // fail with it.
        host.calls.clear();
        gpu_settings = s;
        ASSERT_EQ(pixtrel_headless_dialog_click(1), 1);
        EXPECT_EQ(gpu_config(nullptr), 0);
        EXPECT_TRUE(same(gpu_settings, s)) << describe(gpu_settings);
        // OK sends the notice even though the scale did not change: {4, 0, 0, 1, 2} gives one
        // notice with the value 2.
        EXPECT_EQ(scale_notices(), std::vector<pixtrel_value>{static_cast<pixtrel_value>(s.output_scale)});
        EXPECT_EQ(host.calls.size(), 1u) << "the notice is the only host call";
        EXPECT_EQ(view(PIXTREL_DIALOG_AT_END).command_return, 1);
    }
}

TEST_F(dialog_test, ok_stores_what_the_user_changed) {
    pixtrel_headless_dialog_select(4);
    pixtrel_headless_dialog_click(1001); // Limit fps off
    pixtrel_headless_dialog_click(1002); // OBJ off
    pixtrel_headless_dialog_click(1010); // 2x
    pixtrel_headless_dialog_click(1008); // greyed: "Truncated (GBA)" cannot be chosen
    pixtrel_headless_dialog_click(1003); // greyed as well
    pixtrel_headless_dialog_click(1);
    EXPECT_EQ(gpu_config(nullptr), 0);

    EXPECT_EQ(gpu_settings.frameskip, 4);
    EXPECT_EQ(gpu_settings.limit_fps, 0);
    EXPECT_EQ(gpu_settings.obj_enabled, 0);
    EXPECT_EQ(gpu_settings.truncate_colors, 0);
    EXPECT_EQ(gpu_settings.output_scale, 2);
    EXPECT_EQ(scale_notices(), std::vector<pixtrel_value>{2});

    const pixtrel_dialog_view end = view(PIXTREL_DIALOG_AT_END);
    // Clicking 1010 must also have cleared 1009, as the two form a radio pair.
    EXPECT_EQ(check(end, 1009), 0);
    EXPECT_EQ(check(end, 1010), 1);
    EXPECT_EQ(check(end, 1003), 1);

    // And back: the dialog now opens with these values, and 1x, the limit
    // and the sprites switched on again are stored as well.
    host.calls.clear();
    // A click on a check box toggles it, so these start from the stored state: 1001 opens clear
    // and one click checks it.
    pixtrel_headless_dialog_select(0);
    pixtrel_headless_dialog_click(1001);
    pixtrel_headless_dialog_click(1002);
    pixtrel_headless_dialog_click(1009);
    pixtrel_headless_dialog_click(1);
    EXPECT_EQ(gpu_config(nullptr), 0);
    const pixtrel_dialog_view again = view(PIXTREL_DIALOG_AT_INIT);
    // The opening view still shows the values of the previous OK, although gpu_settings already
    // holds the newly stored ones.
    EXPECT_EQ(again.selection, 4);
    EXPECT_EQ(check(again, 1001), 0);
    EXPECT_EQ(check(again, 1010), 1);
    EXPECT_TRUE(same(gpu_settings, settings_start_values)) << describe(gpu_settings);
    EXPECT_EQ(scale_notices(), std::vector<pixtrel_value>{1});
}

TEST_F(dialog_test, ok_reads_only_the_first_button_of_each_radio_pair) {
    // 1007 and 1009 decide alone; 1008 and 1010 are never read.
    pixtrel_headless_dialog_set_check(1007, 0);
    // Setting the checks directly reaches a state that clicks cannot: no button of either pair
    // checked.
    pixtrel_headless_dialog_set_check(1008, 0);
    pixtrel_headless_dialog_set_check(1009, 0);
    pixtrel_headless_dialog_set_check(1010, 0);
    pixtrel_headless_dialog_click(1);
    EXPECT_EQ(gpu_config(nullptr), 0);
    // A clear 1007 stores 1 and a clear 1009 stores scale 2, although 1008 and 1010 are clear as
    // well. Both results differ from the start values 0 and 1, so they must have been written.
    EXPECT_EQ(gpu_settings.truncate_colors, 1);
    EXPECT_EQ(gpu_settings.output_scale, 2);
    EXPECT_EQ(scale_notices(), std::vector<pixtrel_value>{2});
}

TEST_F(dialog_test, cancel_changes_nothing_and_tells_the_host_nothing) {
    const plugin_settings before = {2, 1, 0, 0, 1};
    gpu_settings = before;
    pixtrel_headless_dialog_select(5);
    pixtrel_headless_dialog_click(1001);
    pixtrel_headless_dialog_click(1002);
    pixtrel_headless_dialog_click(1010);
    pixtrel_headless_dialog_click(2);
    pixtrel_headless_dialog_click(1); // the dialog has gone: never played
    EXPECT_EQ(gpu_config(nullptr), 1);
    EXPECT_TRUE(same(gpu_settings, before)) << describe(gpu_settings);
    EXPECT_TRUE(host.calls.empty());
    const pixtrel_dialog_view end = view(PIXTREL_DIALOG_AT_END);
    EXPECT_EQ(end.command_return, 0);
    // The selection, three clicks and Cancel make five; playing the OK queued after them would
    // make it six.
    EXPECT_EQ(end.commands, 5);
}

TEST_F(dialog_test, commands_are_told_apart_by_the_low_16_bits_alone) {
    struct command_case {
        uint32_t wparam;
        intptr_t result;  // of gpu_config
        bool stored;      // OK stored the changed frameskip
        int32_t commands; // WM_COMMANDs until the dialog ended
    };
    // The selection made before each command counts as one WM_COMMAND and the command itself as
    // the second; an ignored command needs the model's Cancel as a third. In 0x000103E8 the low
    // half is 1000, the combo box, and 0x101 would pass for OK if only the low byte were compared.
    const command_case cases[] = {
        {0x00000001, 0, true, 2},   // OK button
        {0x00010001, 0, true, 2},   // notification code in the high bits
        {0xFFFF0001, 0, true, 2},
        {0x00000002, 1, false, 2},  // Cancel, Escape
        {0xABCD0002, 1, false, 2},
        {0x00010000, 1, false, 3},  // id 0: ignored, then the model cancels
        {0x00000003, 1, false, 3},  // id 3: no such command
        {0x000103E8, 1, false, 3},  // the combo box's own notice
        {0x00000101, 1, false, 3},  // 0x101 is not 1
    };
    for (const command_case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << "wparam 0x" << c.wparam);
        gpu_settings = settings_start_values;
        host.calls.clear();
        // Item 3 differs from the start value 0, so the frameskip afterwards tells whether OK
        // stored it.
        pixtrel_headless_dialog_select(3);
        pixtrel_headless_dialog_command(c.wparam);
        EXPECT_EQ(gpu_config(nullptr), c.result);
        EXPECT_EQ(gpu_settings.frameskip, c.stored ? 3 : 0);
        EXPECT_EQ(scale_notices().size(), c.stored ? 1u : 0u);
        EXPECT_EQ(view(PIXTREL_DIALOG_AT_END).commands, c.commands);
    }
}

TEST_F(dialog_test, the_procedure_leaves_other_messages_to_the_system) {
    for (uint32_t message : {0x0010u /* WM_CLOSE */, 0x000Fu /* WM_PAINT */, 0x0002u /* WM_DESTROY */,
                             0x0136u /* WM_CTLCOLORDLG */}) {
        // Returning 0 from a dialog procedure asks the system for its default handling. wparam is
        // 1, the same as for OK, so a procedure that did not look at the message first would store
        // settings and send a notice.
        EXPECT_EQ(gpu_dialog_proc(nullptr, message, 1, 0), 0) << message;
    }
    EXPECT_TRUE(same(gpu_settings, settings_start_values));
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(dialog_test, ok_with_no_list_item_selected_keeps_the_frameskip) {
    // Frameskip starts at 3 so that keeping it can be told apart from falling back to 0 or storing
    // the -1.
    gpu_settings = {3, 1, 1, 0, 1};
    pixtrel_headless_dialog_select(-1); // text typed into the combo box
    pixtrel_headless_dialog_click(1002);
    pixtrel_headless_dialog_click(1010);
    pixtrel_headless_dialog_click(1);
    EXPECT_EQ(gpu_config(nullptr), 0);
    EXPECT_EQ(view(PIXTREL_DIALOG_AT_END).selection, -1);
    EXPECT_EQ(gpu_settings.frameskip, 3);
    EXPECT_EQ(gpu_settings.obj_enabled, 0) << "the other settings are still stored";
    EXPECT_EQ(gpu_settings.output_scale, 2);
    EXPECT_EQ(scale_notices(), std::vector<pixtrel_value>{2});
}

TEST_F(dialog_test, settings_outlive_reset_and_restart) {
    pixtrel_headless_dialog_select(2);
    pixtrel_headless_dialog_click(1001);
    pixtrel_headless_dialog_click(1010);
    pixtrel_headless_dialog_click(1);
    ASSERT_EQ(gpu_config(nullptr), 0);
    const plugin_settings chosen = {2, 0, 1, 0, 2};
    ASSERT_TRUE(same(gpu_settings, chosen)) << describe(gpu_settings);

    run_frame();
    ASSERT_EQ(gpu_reset(), 1);
    EXPECT_TRUE(same(gpu_settings, chosen)) << "after gpu_reset: " << describe(gpu_settings);
    gpu_close();
    ASSERT_EQ(gpu_init(test_host_query), 1);
    ASSERT_EQ(gpu_reset(), 1);
    EXPECT_TRUE(same(gpu_settings, chosen)) << "after gpu_close and gpu_init: " << describe(gpu_settings);

    // The script is used up, so this dialog is merely opened and cancelled, to show that it is
    // filled from the settings that survived.
    EXPECT_EQ(gpu_config(nullptr), 1);
    const pixtrel_dialog_view v = view(PIXTREL_DIALOG_AT_INIT);
    EXPECT_EQ(v.selection, 2);
    EXPECT_EQ(check(v, 1001), 0);
    EXPECT_EQ(check(v, 1010), 1);
}

TEST_F(dialog_test, a_dialog_that_cannot_be_shown_changes_nothing) {
    const uint32_t opened = pixtrel_headless_dialog_count();
    pixtrel_headless_dialog_fail_next();
    // If a dialog did open, this OK would send a notice and host.calls would not be empty.
    pixtrel_headless_dialog_click(1);
    EXPECT_EQ(gpu_config(nullptr), -1);
    EXPECT_EQ(pixtrel_headless_dialog_count(), opened);
    EXPECT_TRUE(same(gpu_settings, settings_start_values));
    EXPECT_TRUE(host.calls.empty());
}

} // namespace
