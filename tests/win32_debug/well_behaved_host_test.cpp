// Hosts that keep every rule, some of them right at a rule's edge, against
// both debug DLLs: each must report nothing and draw the pictures of the
// plug-in it is built from (pixtrel.dll's, pixtrel-complete.dll's).  And the
// demo host, run as a user runs it, with each debug DLL.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>
#include <tuple>

#include "rig_host.h"
#include "win32/debug_dll.h"

namespace {

namespace kit = scene_kit;


// Output scale 2 on a client area of 21 rows: one row of picture.
void scale_2_on_21_rows(host_script& r) { r.frames_at_scale_2(21); }

// Three sessions in one load, each closed.
void started_again_after_close(host_script& r) {
    r.finish(0);
    r.finish(1);
    r.finish(2);
}

// On every line the host writes DISPSTAT's enable bits and V-count setting
// and IE, keeping the plug-in's flags, as an emulated game's writes land.
void host_writes_the_registers_it_owns(host_script& r) {
    EXPECT_TRUE(r.host.start());
    for (int l = 0; l < 228; ++l) {
        const uint16_t flags = kit::get16(r.host.memory, dispstat_offset) & 3;
        kit::put16(r.host.memory, dispstat_offset, static_cast<uint16_t>(flags | 0x38 | (l & 0xFF) << 8));
        kit::put16(r.host.memory, io + kit::io_ie, static_cast<uint16_t>(l % 2 ? 0x03 : 0x2003));
        r.host.line();
    }
    r.draw(2);
    r.host.close();
}

// The interrupt handler asks for the line and makes a setting on the host's
// own thread, inside the plug-in's call.
host_script* current_run = nullptr;
void query_from_the_handler(uint8_t) {
    current_run->host.calls += 2;
    current_run->host.dll.get(0x200);
    current_run->host.dll.set(0x101, 0, 0);
}
void calls_from_inside_the_interrupt_handler(host_script& r) {
    EXPECT_TRUE(r.host.start());
    host_irq_handler = query_from_the_handler;
    r.draw(3);
    host_irq_handler = nullptr;
    r.host.close();
}

// A new window named, then the old one destroyed.
void window_replaced_before_the_old_one_is_destroyed(host_script& r) {
    HWND other = side_window(300, 200);
    EXPECT_TRUE(r.host.start());
    r.host.set(0x500, as_value(other));
    r.host.frame();
    r.host.set(0x500, as_value(main_window));
    DestroyWindow(other);
    pump();
    r.host.frame();
    r.host.set(0x500, as_value(main_window)); // the same window again
    r.draw(4);
    r.host.close();
}

// No interrupt function, and no interrupt ever enabled.
void no_interrupt_function_and_no_interrupts(host_script& r) {
    host_answer_irq = 0;
    EXPECT_TRUE(r.host.start());
    r.draw(5, false);
    r.host.close();
}

// gpu_reset between two lines in the middle of a frame, as at a reset of
// the emulated machine.
void reset_in_the_middle_of_a_frame(host_script& r) {
    EXPECT_TRUE(r.host.start());
    r.lines(100);
    EXPECT_EQ(r.host.reset(), 1);
    r.lines(200);
    r.draw(6);
    r.host.close();
}

// The host moves its emulation to another thread between calls: one call
// at a time, never two at once.
void every_call_from_a_second_thread_in_turn(host_script& r) {
    EXPECT_TRUE(r.host.start());
    std::thread other([&r] { r.draw(0); });
    other.join();
    r.host.close();
}

struct good_host {
    const char* name;
    void (*run)(host_script&);
};

const good_host good_hosts[] = {
    {"output_scale_2_on_a_client_21_rows_high", scale_2_on_21_rows},
    {"started_again_after_each_gpu_close", started_again_after_close},
    {"writes_DISPSTAT_enable_bits_V_count_setting_and_IE_on_every_line", host_writes_the_registers_it_owns},
    {"calls_gpu_get_and_gpu_set_from_inside_its_interrupt_handler", calls_from_inside_the_interrupt_handler},
    {"names_a_new_window_before_destroying_the_old", window_replaced_before_the_old_one_is_destroyed},
    {"gives_no_interrupt_function_and_enables_no_interrupt", no_interrupt_function_and_no_interrupts},
    {"resets_in_the_middle_of_a_frame", reset_in_the_middle_of_a_frame},
    {"calls_from_a_second_thread_in_turn", every_call_from_a_second_thread_in_turn},
};

using good_host_run = std::tuple<good_host, plugin_dll>;

class well_behaved_host : public ::testing::TestWithParam<good_host_run> {
protected:
    static void SetUpTestSuite() {
        for (const plugin_dll& t : debug_twins) draw_reference_pictures(t.plugin);
    }
};

TEST_P(well_behaved_host, is_reported_with_no_finding_and_gets_the_plugins_pictures) {
    const auto& [host_case, twin] = GetParam();
    debug_folder folder;
    behave(main_window);
    host_script r;
    current_run = &r;
    ASSERT_TRUE(r.host.load(twin.file)) << twin.file << " or one of its exports is missing";
    host_case.run(r);
    r.host.unload();
    current_run = nullptr;
    const std::string callbacks = host_log.broken;
    behave(main_window);
    expect_no_findings(folder.log(), host_case.name);
    EXPECT_EQ(r.host.broken, "") << "calls the debug DLL gave back out of the convention";
    EXPECT_EQ(callbacks, "") << "the debug DLL's calls into the host";
    expect_reference_pictures(r, twin.plugin);
}

INSTANTIATE_TEST_SUITE_P(edges, well_behaved_host,
                         ::testing::Combine(::testing::ValuesIn(good_hosts), ::testing::ValuesIn(debug_twins)),
                         [](const ::testing::TestParamInfo<good_host_run>& info) {
                             return std::string(std::get<1>(info.param).label) + "__" + std::get<0>(info.param).name;
                         });

// The demo as a user runs it: pixtrel-debug.dll with the classic scenes,
// pixtrel-complete-debug.dll with every scene, the complete display's too.
class debug_dll_with_the_demo : public ::testing::TestWithParam<plugin_dll> {};

TEST_P(debug_dll_with_the_demo, the_demo_host_is_reported_with_no_finding) {
    const plugin_dll& twin = GetParam();
    const bool complete = twin.renderer == plugin_renderer::complete;
    debug_folder folder;
    // Each of the fourteen scenes for 20 frames.
    const std::string frames = complete ? "280" : "240";
    const run_result r = run_demo("--dll \"" + program_directory() + twin.file + "\" --frames " + frames +
                                      (complete ? " --scenes all --scene-frames 20" : ""),
                                  folder.dir);
    ASSERT_TRUE(r.started) << "pixtrel-demo.exe did not start";
    ASSERT_TRUE(r.finished) << "pixtrel-demo.exe did not end";
    EXPECT_EQ(r.exit_code, 0u) << r.out << r.err;
    EXPECT_NE(r.out.find("frames driven: " + frames), std::string::npos) << r.out << r.err;
    const debug_log log = folder.log();
    expect_no_findings(log, "the demo");
    bool host_named = false;
    for (const std::string& l : log.lines)
        host_named |= l.rfind("host: ", 0) == 0 && l.find("pixtrel-demo.exe") != std::string::npos;
    EXPECT_TRUE(host_named) << "the header names the host's executable\n" << as_text(log);
}

INSTANTIATE_TEST_SUITE_P(twins, debug_dll_with_the_demo, ::testing::ValuesIn(debug_twins),
                         [](const ::testing::TestParamInfo<plugin_dll>& info) { return std::string(info.param.label); });

} // namespace
