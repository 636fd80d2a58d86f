// The complete debug twin's checks that concern the timing: the rules it
// asks (timing/timing.h) are the complete timing's, so a host that keeps the
// contract with every interrupt of that timing on gets no finding, and the
// status bit and interrupt only that timing has are checked too; and its
// traces say they are the complete renderer's.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "debug/debug_log_fixture.h"
#include "pixtrel/pixtrel.h"
#include "plugin/state.h"
#include "support/fixture.h"
#include "timing/timing.h"
#include "trace/trace_format.h"
#include "ui/settings.h"

namespace {

constexpr uint32_t dispstat = 0x004, vcount_setting = 0x005, ie = 0x200;

// The log fixture with the frame limit off, and every interrupt on.
class complete_debug_test : public debug_log_test {
protected:
    void SetUp() override {
        debug_log_test::SetUp();
        gpu_settings.limit_fps = 0;
    }
    // H-blank, V-blank and V-count at `line`, all enabled.
    void every_interrupt(uint8_t line) {
        io()[dispstat] = 0x38;
        io()[vcount_setting] = line;
        io()[ie] = 0x07;
    }
};

// What the rules foretell before each line call is what the call then does:
// the interrupts it requests and the frame it ends.  The debug layer decides
// by them which lines it watches and which interrupts are due.
TEST_F(complete_debug_test, the_rules_foretell_what_each_line_call_of_the_complete_timing_does) {
    start();
    every_interrupt(100);
    int hblank_requests = 0;
    for (int step = 0; step < 2 * 228; ++step) {
        const int32_t line = current_line;
        SCOPED_TRACE(line);
        const uint16_t status = static_cast<uint16_t>(io()[dispstat] | io()[vcount_setting] << 8);
        const bool hblank_irq = hblank_requests_irq(io()[dispstat], io()[ie]);
        host.irqs.clear();
        gpu_hblank();
        EXPECT_EQ(host.irqs.size(), hblank_irq ? 1u : 0u);
        hblank_requests += hblank_irq;

        const bool vblank_irq = advance_starts_vblank() && vblank_requests_irq(io()[dispstat], io()[ie]);
        const bool vcount_irq = advance_requests_vcount_irq(status, io()[ie]);
        const bool ends = advance_ends_frame();
        host.irqs.clear();
        gpu_advance_line();
        std::set<uint8_t> bits;
        for (const irq_call& c : host.irqs) bits.insert(c.bit);
        EXPECT_EQ(bits.count(1), vblank_irq ? 1u : 0u);
        EXPECT_EQ(bits.count(4), vcount_irq ? 1u : 0u);
        EXPECT_EQ(ends, current_line == 0);
        EXPECT_EQ(vcount_irq, current_line == 100);
    }
    // Every line, the V-blank ones included, requests the H-blank interrupt.
    EXPECT_EQ(hblank_requests, 2 * 228);
    EXPECT_EQ(timing_status_bits(), 0x07);
}

TEST_F(complete_debug_test, a_host_with_every_interrupt_on_gets_no_finding) {
    start();
    every_interrupt(0); // the match on the wrap to line 0 too
    for (int frame = 0; frame < 3; ++frame)
        for (int line = 0; line < 228; ++line) {
            gpu_hblank();
            gpu_advance_line();
        }
    // The host moves the V-count setting and the enable bits, which are its own.
    io()[vcount_setting] = 150;
    io()[dispstat] = static_cast<uint8_t>(io()[dispstat] & ~0x10);
    for (int line = 0; line < 228; ++line) {
        gpu_hblank();
        gpu_advance_line();
    }
    gpu_close();
    EXPECT_TRUE(finding_ids().empty()) << log();
    EXPECT_NE(log().find("summary: no findings\n"), std::string::npos) << log();
}

struct timing_fault {
    const char* id;
    const char* what;       // a part of the finding's line
    bool host_irq_function; // the host answers host_query(0, 0) with its interrupt function
    void (*act)(complete_debug_test&, uint8_t* io);
};

TEST_F(complete_debug_test, the_complete_timings_own_status_bit_and_interrupt_are_checked) {
    const timing_fault cases[] = {
        // Bit 2 set by the host on a line that does not match the setting.
        {"host-wrote-status", "DISPSTAT bits 0-2 hold 4 where the plug-in left 0", true,
         [](complete_debug_test&, uint8_t* io) {
             io[vcount_setting] = 200;
             for (int line = 0; line < 3; ++line) gpu_hblank(), gpu_advance_line();
             io[dispstat] |= 0x04;
             gpu_hblank();
         }},
        // The V-count interrupt enabled, no function to request it with.
        {"no-irq-function", "the V-count interrupt is enabled", false,
         [](complete_debug_test&, uint8_t* io) {
             io[dispstat] = 0x20;
             io[vcount_setting] = 50;
             io[ie] = 0x04;
             for (int line = 0; line < 228; ++line) gpu_hblank(), gpu_advance_line();
         }},
    };
    for (const timing_fault& f : cases) {
        SCOPED_TRACE(f.id);
        TearDown();
        SetUp();
        if (!f.host_irq_function) host.irq_function = nullptr;
        start();
        f.act(*this, io());
        gpu_close();
        EXPECT_EQ(finding_ids(), std::multiset<std::string>{f.id}) << log();
        EXPECT_NE(log().find(f.what), std::string::npos) << log();
    }
}

} // namespace

namespace {

// A trace says which renderer recorded it by the name the debug twin writes
// into its header: this twin's name is the one the replay tool reads as the
// complete renderer's, the classic twin's and any other as the classic one's.
TEST(complete_debug_recorder, its_name_marks_its_traces_as_the_complete_renderers) {
    const char* name = reinterpret_cast<const char*>(gpu_get(0x600));
    ASSERT_NE(name, nullptr);
    trace_header h{};
    std::snprintf(h.dll_name, sizeof h.dll_name, "%s", name);
    EXPECT_EQ(trace_format::renderer_of(h), trace_format::renderer_complete) << name;
    for (const char* other : {"Pixtrel (debug)", "", "Pixtrel (complete)"}) {
        std::snprintf(h.dll_name, sizeof h.dll_name, "%s", other);
        EXPECT_EQ(trace_format::renderer_of(h), trace_format::renderer_classic) << other;
    }
}

} // namespace
