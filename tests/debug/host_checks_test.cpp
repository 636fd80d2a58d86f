// The debug build's host checks, natively: each faulty host is reported
// with exactly its ID, once, counted in the summary, and a host that keeps
// the contract gets no finding at all.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include <unistd.h>

#include "debug_log_fixture.h"
#include "pixtrel/headless.h"
#include "pixtrel/pixtrel.h"
#include "support/fixture.h"
#include "ui/resource.h"
#include "ui/settings.h"

namespace {

// This file runs against both debug twins: pixtrel-debug (debug_tests) and
// pixtrel-complete-debug (complete_debug_tests).
#ifdef PIXTREL_COMPLETE_TWIN
#define PIXTREL_EXPECTED_DEBUG_NAME "Pixtrel (complete, debug)"
#else
#define PIXTREL_EXPECTED_DEBUG_NAME "Pixtrel (debug)"
#endif

// The id serves twice: as the one finding expected in the log and as the key of its summary line.
// The act makes the faulty calls; the loop closes the session after it.
struct faulty_host {
    const char* id;
    std::function<void(debug_log_test&)> act;
};

// The fixture's helpers are protected, so the using-declarations make them public for the lambdas
// of the table. Those receive the base class and cast down, which is valid because run() passes a
// faulty_hosts object.
class faulty_hosts : public debug_log_test {
public:
    void run(const faulty_host& f) { f.act(*this); }
    using debug_log_test::io;
    using debug_log_test::lines;
    using debug_log_test::start;
    test_host& the_host() { return host; }
};

TEST_F(faulty_hosts, each_fault_is_reported_with_its_id_alone) {
    const faulty_host cases[] = {
        {"call-before-init", [](debug_log_test&) { gpu_reset(); }},
        {"lines-before-reset",
         [](debug_log_test&) {
             // The init succeeds and only the reset is left out, so the line calls that follow are
             // the sole fault.
             ASSERT_EQ(gpu_init(test_host_query), 1);
             gpu_hblank();
             gpu_advance_line();
         }},
        {"call-after-close",
         [](debug_log_test& t) {
             static_cast<faulty_hosts&>(t).start();
             gpu_close();
             gpu_hblank();
             gpu_advance_line();
         }},
        {"init-twice",
         [](debug_log_test& t) {
             static_cast<faulty_hosts&>(t).start();
             // start() has already made the first init, and no gpu_close comes between the two.
             ASSERT_EQ(gpu_init(test_host_query), 1);
             ASSERT_EQ(gpu_reset(), 1);
         }},
        {"hblank-twice",
         [](debug_log_test& t) {
             static_cast<faulty_hosts&>(t).start();
             gpu_hblank();
             gpu_hblank();
             // A single advance ends the line, leaving the doubled H-blank as the only call out of
             // order.
             gpu_advance_line();
         }},
        {"advance-without-hblank",
         [](debug_log_test& t) {
             static_cast<faulty_hosts&>(t).start();
             gpu_advance_line();
         }},
        {"host-wrote-vcount",
         [](debug_log_test& t) {
             auto& h = static_cast<faulty_hosts&>(t);
             h.start();
             h.lines(3);
             // Offset 6 is VCOUNT, which the plug-in counts itself; the line run afterwards gives
             // the debug build a call in which to notice the foreign value.
             h.io()[6] = 100;
             h.lines(1);
         }},
        {"host-wrote-status",
         [](debug_log_test& t) {
             auto& h = static_cast<faulty_hosts&>(t);
             h.start();
             h.lines(3);
             h.io()[4] |= 1; // the V-blank flag, on a visible line
             h.lines(1);
         }},
        {"no-window",
         [](debug_log_test& t) {
             // Cleared before start(), so the session never has a window; the 228 lines then make
             // up a whole frame, with a picture due to be shown.
             static_cast<faulty_hosts&>(t).the_host().window = nullptr;
             static_cast<faulty_hosts&>(t).start();
             static_cast<faulty_hosts&>(t).lines(228);
         }},
        {"no-irq-function",
         [](debug_log_test& t) {
             auto& h = static_cast<faulty_hosts&>(t);
             h.the_host().irq_function = nullptr;
             h.start();
             h.io()[4] = 0x10; // H-blank interrupt enabled
             // IE bit 1 is the H-blank interrupt. Both this bit and the DISPSTAT one must be set
             // before a request is due, and only then does the absent function matter.
             h.io()[0x200] = 0x02;
             h.lines(228);
         }},
        {"small-window",
         [](debug_log_test& t) {
             auto& h = static_cast<faulty_hosts&>(t);
             // Refills the surface host.window already points to, now 20 rows high instead of 160.
             make_surface(h.the_host().surface, h.the_host().surface_pixels, 240, 20);
             // These clicks wait in the queue until gpu_config opens the dialog below; OK makes it
             // return 0 with the 2x scale stored.
             pixtrel_headless_dialog_click(IDC_SCALE_2X);
             pixtrel_headless_dialog_click(1);
             h.start();
             ASSERT_EQ(gpu_config(nullptr), 0);
             h.lines(228);
         }},
    };
    for (const faulty_host& f : cases) {
        SCOPED_TRACE(f.id);
        // googletest has already run SetUp once and will run TearDown after the last case, so
        // tearing down first keeps the pairs balanced. Each case thereby gets its own folder and
        // an empty log.
        TearDown();
        SetUp();
        run(f);
        // The summary is written at the close, and the log must be read before TearDown removes
        // the folder.
        gpu_close();
        const std::multiset<std::string> ids = finding_ids();
        // Comparing multisets also fails on a repeat: the right ID on two finding lines is not
        // equal to one.
        EXPECT_EQ(ids, std::multiset<std::string>{f.id}) << log();
        EXPECT_NE(log().find(std::string("summary: ") + f.id + ": "), std::string::npos) << log();
    }
}

TEST_F(faulty_hosts, a_finding_is_reported_once_and_counted_every_time) {
    start();
    // Three faulty advances, then a full frame of correct lines that adds nothing: one finding
    // line, but a count of 3 in the summary.
    for (int i = 0; i < 3; ++i) gpu_advance_line();
    lines(228);
    gpu_close();
    EXPECT_EQ(finding_ids(), std::multiset<std::string>{"advance-without-hblank"});
    EXPECT_NE(log().find("summary: advance-without-hblank: 3\n"), std::string::npos) << log();
    // Where and what: the frame, the line and the call, then the fix.
    EXPECT_NE(log().find("advance-without-hblank: frame 0, line 0, call 3: gpu_advance_line was called with no "
                         "gpu_hblank"),
              std::string::npos)
        << log();
}

TEST_F(faulty_hosts, a_host_that_keeps_the_contract_gets_no_finding) {
    start();
    // DISPSTAT bits 3 and 4 enable V-blank and H-blank, matched by IE bits 0 and 1 below.
    io()[4] = 0x18; // both interrupts
    io()[0x200] = 0x03;
    for (int frame = 0; frame < 3; ++frame) lines(228);
    // Closing after a failed start is what a host should do.
    gpu_close();
    // Makes gpu_init fail and return 0; allocations are allowed again before the close so that
    // later calls and tests are not affected.
    pixtrel_headless_fail_allocations(1);
    EXPECT_EQ(gpu_init(test_host_query), 0);
    pixtrel_headless_fail_allocations(0);
    gpu_close();
    EXPECT_TRUE(finding_ids().empty()) << log();
    const std::string text = log();
    EXPECT_NE(text.find("== " PIXTREL_EXPECTED_DEBUG_NAME " "), std::string::npos);
    EXPECT_NE(text.find("\nhost: "), std::string::npos);
    EXPECT_NE(text.find("\nprocessor: MMX yes"), std::string::npos);
    // These are settings_start_values {0, 1, 1, 0, 1} in words; the fixture restores them before
    // each test.
    EXPECT_NE(text.find("\nsettings: frameskip 0, frame limit on, sprites on, colours full, scale 1\n"),
              std::string::npos);
    // Follows from the fixture setting PIXTREL_TRACE to 0.
    EXPECT_NE(text.find("\ntrace: off\n"), std::string::npos);
    EXPECT_NE(text.find("summary: no findings\n"), std::string::npos) << text;
    EXPECT_NE(text.find("summary: threads: 1 ("), std::string::npos) << text;
}

TEST_F(faulty_hosts, names_itself_as_the_debug_build) {
    EXPECT_STREQ(reinterpret_cast<const char*>(gpu_get(0x600)), PIXTREL_EXPECTED_DEBUG_NAME);
}

} // namespace
