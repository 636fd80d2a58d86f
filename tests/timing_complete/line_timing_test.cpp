// The complete plug-in's line timing, line by line as a host sees it: the
// DISPSTAT flags, VCOUNT, every interrupt request with its bit and order, the
// VCOUNT match, gpu_reset, and the bits a host writes itself.
#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "support/complete_plugin_fixture.h"

namespace {

constexpr uint8_t vblank_flag = 0x01, hblank_flag = 0x02, vcount_flag = 0x04;
constexpr uint8_t vblank_irq_enable = 0x08, hblank_irq_enable = 0x10, vcount_irq_enable = 0x20;

class complete_timing : public complete_plugin_test {
protected:
    void set_vcount_setting(uint8_t line) { io()[0x005] = line; }
    // (bit, VCOUNT) of every request so far.
    std::vector<std::pair<int, int>> requests() const {
        std::vector<std::pair<int, int>> r;
        for (const irq_call& c : host.irqs) r.emplace_back(c.bit, c.vcount);
        return r;
    }
};

TEST_F(complete_timing, flags_and_vcount_through_two_frames) {
    set_vcount_setting(100);
    for (int frame = 0; frame < 2; ++frame) {
        for (int line = 0; line < 228; ++line) {
            SCOPED_TRACE(testing::Message() << "frame " << frame << ", line " << line);
            const uint8_t vblank = (line >= 160 && line <= 226) ? vblank_flag : 0;
            const uint8_t match = line == 100 ? vcount_flag : 0;
            ASSERT_EQ(line_now(), line);
            ASSERT_EQ(get_io16(0x006), line);
            ASSERT_EQ(dispstat() & 0x07, vblank | match);
            gpu_hblank();
            ASSERT_EQ(line_now(), line);
            ASSERT_EQ(dispstat() & 0x07, vblank | match | hblank_flag);
            gpu_advance_line();
        }
    }
    EXPECT_EQ(host.line_at_frame_end, 228) << "the frame is presented while the counter holds 228";
    EXPECT_EQ(host.vcount_at_frame_end, 228);
    EXPECT_EQ(host.count(1, 0x203), 2u);
}

TEST_F(complete_timing, every_request_of_a_frame_in_order) {
    // Other IE bits ride along in the low byte handed to the host.
    const uint8_t ie = 0x07 | 0x40;
    io()[0x200] = ie;
    io()[0x004] = vblank_irq_enable | hblank_irq_enable | vcount_irq_enable;
    // Table: the VCOUNT setting, and the requests of one frame from line 0
    // as (bit, VCOUNT at the request).  H-blank (2) on every line 0-227;
    // V-blank (1) on entering 160; VCOUNT (4) on entering the set line, after
    // the V-blank request of the same line, at 0 on the wrap.
    for (const int setting : {0, 1, 100, 159, 160, 227, 228, 255}) {
        SCOPED_TRACE(setting);
        gpu_reset();
        io()[0x200] = ie;
        io()[0x004] = vblank_irq_enable | hblank_irq_enable | vcount_irq_enable;
        set_vcount_setting(static_cast<uint8_t>(setting));
        host.irqs.clear();
        run_frame();
        std::vector<std::pair<int, int>> want;
        for (int line = 0; line < 228; ++line) {
            want.emplace_back(2, line);
            const int next = line == 227 ? 0 : line + 1;
            if (next == 160) want.emplace_back(1, 160);
            if (next == setting) want.emplace_back(4, next);
        }
        EXPECT_EQ(requests(), want);
        for (const irq_call& c : host.irqs) {
            EXPECT_EQ(c.ie_low, ie);
            EXPECT_EQ(c.vector, 0x18u);
        }
    }
}

TEST_F(complete_timing, each_request_needs_its_dispstat_and_ie_bits) {
    // Bits 0-2 of the combination: DISPSTAT bits 3-5; bits 3-5: IE bits 0-2.
    for (int combo = 0; combo < 64; ++combo) {
        SCOPED_TRACE(combo);
        gpu_reset();
        io()[0x004] = static_cast<uint8_t>((combo & 7) << 3);
        io()[0x200] = static_cast<uint8_t>(combo >> 3);
        set_vcount_setting(50);
        host.irqs.clear();
        run_frame();
        int count[5] = {};
        for (const irq_call& c : host.irqs) count[c.bit] += 1;
        const bool vblank = (combo & 1) && (combo & 8), hblank = (combo & 2) && (combo & 16),
                   vcount = (combo & 4) && (combo & 32);
        EXPECT_EQ(count[1], vblank ? 1 : 0);
        EXPECT_EQ(count[2], hblank ? 228 : 0);
        EXPECT_EQ(count[4], vcount ? 1 : 0);
        EXPECT_EQ(host.irqs.size(), static_cast<std::size_t>(count[1] + count[2] + count[4]));
    }
}

TEST_F(complete_timing, a_new_setting_counts_from_the_next_change_of_line) {
    io()[0x004] = vcount_irq_enable;
    io()[0x200] = 0x04;
    run_to(50);
    set_vcount_setting(50);
    gpu_hblank();
    EXPECT_EQ(dispstat() & vcount_flag, 0) << "the line already running is not compared again";
    gpu_advance_line();
    EXPECT_EQ(dispstat() & vcount_flag, 0) << "line 51 against a setting of 50";
    set_vcount_setting(52);
    run_lines(1);
    EXPECT_EQ(dispstat() & vcount_flag, vcount_flag);
    EXPECT_EQ(requests(), (std::vector<std::pair<int, int>>{{4, 52}}));
    run_lines(1);
    EXPECT_EQ(dispstat() & vcount_flag, 0) << "cleared on leaving the line";
}

TEST_F(complete_timing, reset_clears_the_match_and_a_setting_of_0_matches_at_the_wrap) {
    io()[0x004] = vcount_irq_enable;
    io()[0x200] = 0x04;
    run_frame();
    ASSERT_EQ(dispstat() & vcount_flag, vcount_flag) << "setting 0, line 0 after the wrap";
    ASSERT_EQ(requests(), (std::vector<std::pair<int, int>>{{4, 0}}));

    run_lines(10);
    gpu_reset();
    io()[0x004] = vcount_irq_enable;
    io()[0x200] = 0x04;
    host.irqs.clear();
    EXPECT_EQ(dispstat() & vcount_flag, 0);
    gpu_hblank();
    EXPECT_EQ(dispstat() & vcount_flag, 0) << "line 0 of the reset is no change of line";
    gpu_advance_line();
    run_lines(226);
    EXPECT_EQ(line_now(), 227);
    EXPECT_TRUE(host.irqs.empty());
    run_lines(1);
    EXPECT_EQ(dispstat() & vcount_flag, vcount_flag);
    EXPECT_EQ(requests(), (std::vector<std::pair<int, int>>{{4, 0}}));
}

TEST_F(complete_timing, bits_the_host_writes_stand_until_their_own_event) {
    // Each bit the host writes into DISPSTAT's low bits keeps its value
    // until that bit's next event.
    set_vcount_setting(200);
    // V-blank flag set by the host at line 20: it stands through the frame's
    // events for the other bits, through 160 (set again) up to 227.
    run_to(20);
    io()[0x004] |= vblank_flag;
    for (int line = 20; line < 227; ++line) {
        ASSERT_EQ(dispstat() & vblank_flag, vblank_flag) << line;
        run_lines(1);
    }
    EXPECT_EQ(dispstat() & vblank_flag, 0) << "cleared on entering 227";

    // VCOUNT match written at line 10: stands through the H-blank, cleared
    // by the next change of line.
    run_to(10);
    io()[0x004] |= vcount_flag;
    gpu_hblank();
    EXPECT_EQ(dispstat() & vcount_flag, vcount_flag);
    gpu_advance_line();
    EXPECT_EQ(dispstat() & vcount_flag, 0);

    // V-blank flag cleared by the host at line 170: stays clear until the
    // next frame's 160.
    run_to(170);
    io()[0x004] &= static_cast<uint8_t>(~vblank_flag);
    run_lines(1);
    EXPECT_EQ(dispstat() & vblank_flag, 0);
    run_to(160);
    EXPECT_EQ(dispstat() & vblank_flag, vblank_flag);

    // H-blank flag cleared inside the H-blank: clear until gpu_advance_line,
    // set by the next H-blank; set between lines: stands until the advance.
    gpu_hblank();
    io()[0x004] &= static_cast<uint8_t>(~hblank_flag);
    EXPECT_EQ(dispstat() & hblank_flag, 0);
    gpu_advance_line();
    io()[0x004] |= hblank_flag;
    gpu_hblank();
    gpu_advance_line();
    EXPECT_EQ(dispstat() & hblank_flag, 0);
    // The high byte and the enable bits are the host's alone.
    EXPECT_EQ(io()[0x005], 200);
}

} // namespace
