// The catalogue of faulty hosts.  Each host breaks one rule of the host
// contract in one way, calling each debug DLL (pixtrel-debug.dll,
// pixtrel-complete-debug.dll) through the foreign-call thunk, and otherwise
// behaves: it goes on to draw scenes and closes.  The debug DLL must report
// exactly that finding, in one line, naming the call where it happened,
// count it in the summary, give every call back in the calling convention
// (even after a host function that broke it), and draw the pictures its
// plug-in (pixtrel.dll, pixtrel-complete.dll) draws for the same scenes.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "debug/findings.h"
#include "dll_imports.h"
#include "rig_host.h"
#include "win32/debug_dll.h"

namespace {

namespace kit = scene_kit;


host_script* current_run = nullptr;

// What the debug DLL handed to the debugger's output.
std::string debugger_output;
void WINAPI watched_debug_output(const char* text) {
    debugger_output += text;
    OutputDebugStringA(text);
}

// ---------------------------------------------------------- the faults

void reset_before_init(host_script& r) {
    r.mark();
    EXPECT_EQ(r.host.reset(), 0) << "gpu_reset does nothing before gpu_init";
    r.finish(0);
}
void hblank_before_init(host_script& r) {
    r.mark();
    r.host.hblank();
    r.finish(1);
}
void advance_before_init(host_script& r) {
    r.mark();
    r.host.advance_line();
    r.finish(2);
}
void close_before_init(host_script& r) {
    r.mark();
    r.host.close();
    r.finish(3);
}

void lines_before_reset(host_script& r) {
    EXPECT_EQ(r.host.init(), 1);
    r.mark();
    r.lines(2);
    r.draw(4);
    r.host.close();
}
// The ignored gpu_hblank leaves nothing behind: the first line after the
// reset starts with gpu_hblank, which is no second one.
void hblank_before_reset(host_script& r) {
    EXPECT_EQ(r.host.init(), 1);
    r.mark();
    r.host.hblank();
    r.draw(5);
    r.host.close();
}

// Four calls after gpu_close, then a new start, which is no fault.
void calls_after_close(host_script& r) {
    EXPECT_TRUE(r.host.start());
    r.draw(6);
    r.host.close();
    r.mark();
    EXPECT_EQ(r.host.reset(), 0) << "gpu_reset does nothing after gpu_close";
    r.host.hblank();
    r.host.advance_line();
    r.host.close();
    r.finish(6);
}

void init_twice(host_script& r) {
    EXPECT_TRUE(r.host.start());
    r.draw(0);
    r.mark();
    EXPECT_EQ(r.host.init(), 1);
    r.draw(1);
    r.host.close();
}

void unload_without_close(host_script& r) {
    EXPECT_TRUE(r.host.start());
    r.draw(2);
    r.host.unload();
}

// Twice in one frame, at lines 50 and 151.
void hblank_twice(host_script& r) {
    EXPECT_TRUE(r.host.start());
    r.lines(50);
    r.host.hblank();
    r.mark();
    r.host.hblank();
    r.host.advance_line();
    r.lines(100);
    r.host.hblank();
    r.host.hblank();
    r.host.advance_line();
    r.lines(76);
    r.draw(3);
    r.host.close();
}

// Twice, at lines 70 and 131.
void advance_without_hblank(host_script& r) {
    EXPECT_TRUE(r.host.start());
    r.lines(70);
    r.mark();
    r.host.advance_line();
    r.lines(60);
    r.host.advance_line();
    r.draw(4);
    r.host.close();
}

// Written twice, at lines 40 and 90, between two calls.
void host_writes_vcount(host_script& r) {
    EXPECT_TRUE(r.host.start());
    r.lines(40);
    r.mark();
    r.host.memory[vcount_offset] = 0x99;
    r.lines(50);
    r.host.memory[vcount_offset] ^= 0x40;
    r.lines(10);
    r.draw(5);
    r.host.close();
}

// The V-blank flag set on line 30, where the plug-in keeps it clear.
void host_sets_vblank_flag(host_script& r) {
    EXPECT_TRUE(r.host.start());
    r.lines(30);
    r.mark();
    r.host.memory[dispstat_offset] |= 1;
    r.lines(10);
    r.draw(6);
    r.host.close();
}

// DISPSTAT rewritten whole with its enable bits on line 170, which clears
// the V-blank flag the plug-in had set.
void host_rewrites_dispstat(host_script& r) {
    EXPECT_TRUE(r.host.start());
    r.lines(170);
    r.mark();
    kit::put16(r.host.memory, dispstat_offset, 0x18);
    r.draw(0);
    r.host.close();
}

void no_window_at_init(host_script& r) {
    host_answer_window = 0;
    r.mark();
    EXPECT_TRUE(r.host.start());
    r.host.frame();
    r.host.set(0x500, as_value(main_window));
    r.draw(1);
    r.host.close();
}
void no_window_by_set(host_script& r) {
    EXPECT_TRUE(r.host.start());
    r.draw(2);
    r.mark();
    r.host.set(0x500, 0);
    r.host.frame();
    r.host.set(0x500, as_value(main_window));
    r.draw(2);
    r.host.close();
}

void destroyed_window_at_init(host_script& r) {
    host_answer_window = destroyed_window();
    r.mark();
    EXPECT_TRUE(r.host.start());
    r.host.set(0x500, as_value(main_window));
    r.draw(3);
    r.host.close();
}
// Reported at the gpu_set only: no frame can be presented into it.
void destroyed_window_by_set(host_script& r) {
    const uint32_t dead = destroyed_window();
    EXPECT_TRUE(r.host.start());
    r.mark();
    r.host.set(0x500, dead);
    r.host.frame();
    r.host.set(0x500, as_value(main_window));
    r.draw(4);
    r.host.close();
}
// Reported at both frames that end after the destruction.
void window_destroyed_while_frames_run(host_script& r) {
    HWND other = side_window(300, 200);
    EXPECT_TRUE(r.host.start());
    r.host.set(0x500, as_value(other));
    r.host.frame();
    DestroyWindow(other);
    pump();
    r.host.frame();
    r.host.frame();
    r.host.set(0x500, as_value(main_window));
    r.draw(5);
    r.host.close();
}

// Reported at every interrupt due: 160 H-blanks and a V-blank in each of
// the two frames drawn.
void no_irq_function_from_query(host_script& r) {
    host_answer_irq = 0;
    EXPECT_TRUE(r.host.start());
    r.draw(6);
    r.host.close();
}
// gpu_set(0, 0) with the interrupts enabled: reported through one frame,
// after which the next reset fetches the host's function again.
void no_irq_function_by_set(host_script& r) {
    EXPECT_TRUE(r.host.start());
    r.host.set(0, 0);
    kit::memory_sink s{r.host.memory};
    s.reg16(kit::io_dispstat, 0x18);
    s.reg16(kit::io_ie, 0x03);
    r.mark();
    r.host.frame();
    r.draw(0);
    r.host.close();
}

// Reported at each of the two frames presented at scale 2.
void small_window_at_2x(host_script& r) { r.frames_at_scale_2(20); }

// The host's H-blank handler lets a second thread ask for the line while the
// plug-in's gpu_hblank is still running on the first, twice.
int concurrent_calls_left = 0;
void call_from_another_thread(uint8_t) {
    if (concurrent_calls_left <= 0) return;
    concurrent_calls_left -= 1;
    host_script& r = *current_run;
    r.marked_call = r.marked_call != 0 ? r.marked_call : r.host.calls + 1;
    r.host.calls += 1;
    auto get = r.host.dll.get;
    std::thread other([get] { get(0x200); });
    other.join();
}
void concurrent_call(host_script& r) {
    EXPECT_TRUE(r.host.start());
    concurrent_calls_left = 2;
    host_irq_handler = call_from_another_thread;
    r.draw(2);
    host_irq_handler = nullptr;
    r.host.close();
}

// host_query breaking its convention on every call, from gpu_init on.
template <uint32_t fault>
void query_abi(host_script& r) {
    foreign_host_fault = fault;
    r.mark();
    EXPECT_EQ(r.host.init(foreign_faulty_host_query_address()), 1);
    EXPECT_EQ(r.host.reset(), 1);
    r.draw(3);
    r.host.close();
}

// The interrupt function breaking its convention on every request.
template <uint32_t fault>
void irq_abi(host_script& r) {
    host_answer_irq = foreign_faulty_host_irq_address();
    foreign_host_fault = fault;
    EXPECT_TRUE(r.host.start());
    r.draw(4);
    r.host.close();
}

// Every export entered with the direction flag set: each call reported.
void entered_with_direction_flag(host_script& r) {
    r.host.entry_flags = enter_with_direction_flag;
    r.mark();
    EXPECT_TRUE(r.host.start());
    r.draw(5);
    r.draw(0);
    r.host.close();
}

// --------------------------------------------------------- the catalogue

// The count the summary gives a finding where it is the host's own count
// of calls: every host_query the plug-in made, every interrupt it
// requested, every export the host called (each one broke the rule).
// And every interrupt due (H-blank and V-blank enabled) in one or two
// frames, which the plug-in's timing decides.
enum : long { every_query = -1, every_irq = -2, every_export = -3, due_in_a_frame = -4, due_in_two_frames = -5 };

struct fault_case {
    const char* id;
    const char* name;
    void (*provoke)(host_script&);
    long times; // the count the summary gives, or one of the counts above
};

const fault_case catalogue[] = {
    {"call-before-init", "gpu_reset_before_gpu_init", reset_before_init, 1},
    {"call-before-init", "gpu_hblank_before_gpu_init", hblank_before_init, 1},
    {"call-before-init", "gpu_advance_line_before_gpu_init", advance_before_init, 1},
    {"call-before-init", "gpu_close_before_gpu_init", close_before_init, 1},
    {"lines-before-reset", "two_lines_before_the_first_gpu_reset", lines_before_reset, 4},
    {"lines-before-reset", "gpu_hblank_before_the_first_gpu_reset", hblank_before_reset, 1},
    {"call-after-close", "four_calls_after_gpu_close_then_a_new_start", calls_after_close, 4},
    {"init-twice", "gpu_init_again_while_started", init_twice, 1},
    {"unload-without-close", "FreeLibrary_while_started", unload_without_close, 1},
    {"hblank-twice", "gpu_hblank_twice_on_two_lines", hblank_twice, 2},
    {"advance-without-hblank", "gpu_advance_line_alone_on_two_lines", advance_without_hblank, 2},
    {"host-wrote-vcount", "VCOUNT_written_twice", host_writes_vcount, 2},
    {"host-wrote-status", "the_V_blank_flag_set_on_a_visible_line", host_sets_vblank_flag, 1},
    {"host-wrote-status", "DISPSTAT_rewritten_whole_in_the_V_blank", host_rewrites_dispstat, 1},
    {"no-window", "host_query_answers_no_window", no_window_at_init, 1},
    {"no-window", "gpu_set_0x500_with_0", no_window_by_set, 1},
    {"bad-window", "a_destroyed_window_at_gpu_init", destroyed_window_at_init, 1},
    {"bad-window", "a_destroyed_window_by_gpu_set_0x500", destroyed_window_by_set, 1},
    {"bad-window", "the_window_destroyed_while_frames_run", window_destroyed_while_frames_run, 2},
    {"no-irq-function", "host_query_answers_no_interrupt_function", no_irq_function_from_query, due_in_two_frames},
    {"no-irq-function", "gpu_set_0_with_0_and_the_interrupts_enabled", no_irq_function_by_set, due_in_a_frame},
    {"small-window", "output_scale_2_on_a_client_20_rows_high", small_window_at_2x, 2},
    {"concurrent-call", "gpu_get_from_a_second_thread_inside_gpu_hblank", concurrent_call, 2},
    {"query-abi", "host_query_keeps_its_arguments", query_abi<host_fault_keeps_arguments>, every_query},
    {"query-abi", "host_query_changes_EBX", query_abi<host_fault_changes_ebx>, every_query},
    {"query-abi", "host_query_changes_ESI", query_abi<host_fault_changes_esi>, every_query},
    {"query-abi", "host_query_changes_EDI", query_abi<host_fault_changes_edi>, every_query},
    {"query-abi", "host_query_changes_EBP", query_abi<host_fault_changes_ebp>, every_query},
    {"query-abi", "host_query_sets_the_direction_flag", query_abi<host_fault_sets_direction_flag>, every_query},
    {"irq-abi", "the_interrupt_function_keeps_its_argument", irq_abi<host_fault_keeps_arguments>, every_irq},
    {"irq-abi", "the_interrupt_function_changes_EBX", irq_abi<host_fault_changes_ebx>, every_irq},
    {"irq-abi", "the_interrupt_function_changes_ESI", irq_abi<host_fault_changes_esi>, every_irq},
    {"irq-abi", "the_interrupt_function_changes_EDI", irq_abi<host_fault_changes_edi>, every_irq},
    {"irq-abi", "the_interrupt_function_changes_EBP", irq_abi<host_fault_changes_ebp>, every_irq},
    {"irq-abi", "the_interrupt_function_sets_the_direction_flag", irq_abi<host_fault_sets_direction_flag>, every_irq},
    {"entry-direction-flag", "every_export_entered_with_the_direction_flag_set", entered_with_direction_flag,
     every_export},
};

std::set<std::string> every_id() {
    std::set<std::string> ids;
    for (const fault_case& c : catalogue) ids.insert(c.id);
    return ids;
}

using fault_run = std::tuple<fault_case, plugin_dll>;

class faulty_host : public ::testing::TestWithParam<fault_run> {
protected:
    static void SetUpTestSuite() {
        for (const plugin_dll& t : debug_twins) draw_reference_pictures(t.plugin);
    }
};

TEST_P(faulty_host, is_reported_once_with_its_own_id_and_the_pictures_stay_right) {
    const auto& [c, twin] = GetParam();
    ASSERT_EQ(reference_pictures(twin.plugin).size(), kit::scene_count);
    debug_folder folder;
    behave(main_window);
    host_script r;
    current_run = &r;
    ASSERT_TRUE(r.host.load(twin.file)) << twin.file << " or one of its exports is missing";
    debugger_output.clear();
    ASSERT_NE(hook_import(r.host.dll.module, "kernel32.dll", "OutputDebugStringA",
                          reinterpret_cast<void*>(&watched_debug_output)),
              nullptr);
    c.provoke(r);
    if (r.host.dll.module != nullptr) r.host.unload();
    current_run = nullptr;
    const std::string callbacks = host_log.broken;
    const long queries = host_log.queries;
    const long irq_requests = host_log.irq_requests[1] + host_log.irq_requests[2];
    const uint64_t export_calls = r.host.thunk_calls;
    behave(main_window);

    const debug_log log = folder.log();
    const std::string shown = "the log:\n" + as_text(log);
    EXPECT_GE(log.headers, 1) << shown;
    EXPECT_TRUE(log.malformed.empty()) << "lines out of the format; " << shown;
    EXPECT_EQ(log.ids(), std::set<std::string>{c.id}) << shown;
    EXPECT_EQ(log.findings_of(c.id), 1) << "reported once, when first seen; " << shown;
    for (const finding_line& f : log.findings) {
        EXPECT_NE(debugger_output.find(f.text), std::string::npos)
            << "the finding not handed to OutputDebugStringA: " << f.text << "\nit had:\n" << debugger_output;
        if (f.id != c.id || r.marked_call == 0) continue;
        EXPECT_EQ(f.call, r.marked_call) << "the call named: " << f.text;
        if (r.marked_line >= 0) {
            EXPECT_EQ(f.line, r.marked_line) << "the line named: " << f.text;
        }
        break;
    }
    long times = c.times;
    if (times == every_query) times = queries;
    if (times == every_irq) times = irq_requests;
    if (times == every_export) times = static_cast<long>(export_calls);
    if (times == due_in_a_frame) times = twin.hblank_requests + 1;
    if (times == due_in_two_frames) times = 2 * (twin.hblank_requests + 1);
    EXPECT_GT(times, 0) << "the host made no call of the kind counted";
    EXPECT_EQ(log.summary_count(c.id), times) << shown;
    for (const std::string& other : every_id()) {
        if (other == c.id) continue;
        EXPECT_EQ(log.summary_count(other), -1) << other << " in the summary; " << shown;
    }

    EXPECT_EQ(r.host.broken, "") << "calls the debug DLL gave back out of the convention";
    EXPECT_EQ(callbacks, "") << "the debug DLL's calls into the host";
    expect_reference_pictures(r, twin.plugin);
}

INSTANTIATE_TEST_SUITE_P(catalogue, faulty_host,
                         ::testing::Combine(::testing::ValuesIn(catalogue), ::testing::ValuesIn(debug_twins)),
                         [](const ::testing::TestParamInfo<fault_run>& info) {
                             const fault_case& c = std::get<0>(info.param);
                             std::string name =
                                 std::string(std::get<1>(info.param).label) + "__" + c.id + "__" + c.name;
                             for (char& ch : name)
                                 if (ch == '-') ch = '_';
                             return name;
                         });

// Every finding of the debug build's table, by its ID, has a faulty host in
// the catalogue, and the catalogue provokes nothing else.
TEST(faulty_host_catalogue, provokes_every_finding_of_the_host_contract) {
    std::set<std::string> table;
    for (const finding_kind& kind : finding_kinds) table.insert(kind.name);
    EXPECT_EQ(every_id(), table);
}

} // namespace
