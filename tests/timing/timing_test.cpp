// The line counter, the status flags, VCOUNT and the interrupt requests.
#include <gtest/gtest.h>

#include "plugin/memory_map.h"
#include "plugin/state.h"
#include "support/fixture.h"

namespace {

// Reads the status byte and VCOUNT from the I/O area, as a game would, to set them against the
// counter from gpu_get(0x200).
class timing_test : public plugin_test {
protected:
    uint8_t dispstat() const { return io()[0x004]; }
    uint16_t vcount() const { return get_io16(0x006); }
};

TEST_F(timing_test, requests_follow_every_combination_of_enable_bits) {
    // Each bit of combo is one enable, and a request needs both its status enable and its IE bit.
    // Combo 5 sets both V-blank bits and gives V-blank requests; combo 6 pairs the H-blank enable
    // with the V-blank IE bit and gives none.
    for (int combo = 0; combo < 16; ++combo) {
        const bool vblank_enable = combo & 1, hblank_enable = combo & 2, ie_vblank = combo & 4, ie_hblank = combo & 8;
        SCOPED_TRACE(combo);
        gpu_reset();
        host.irqs.clear();
        io()[0x004] = static_cast<uint8_t>((vblank_enable ? 0x08 : 0) | (hblank_enable ? 0x10 : 0));
        // Other IE bits ride along in the low byte handed to the host.
        const uint8_t ie = static_cast<uint8_t>((ie_vblank ? 1 : 0) | (ie_hblank ? 2 : 0) | 0x84);
        io()[0x200] = ie;
        // The high IE byte is filled too, so that ie_low is seen to carry the low byte alone, such
        // as 0x87 for combo 15.
        io()[0x201] = 0x3F;

        for (int frame = 0; frame < 2; ++frame) run_frame();

        std::size_t hblanks = 0, vblanks = 0;
        for (const irq_call& c : host.irqs) {
            EXPECT_EQ(c.ie_low, ie);
            EXPECT_EQ(c.vector, 0x18u);
            if (c.bit == 2) {
                EXPECT_EQ(c.vcount, static_cast<int32_t>(hblanks % 160)) << "H-blank requests on lines 0-159 only";
                ++hblanks;
            } else {
                ASSERT_EQ(c.bit, 1);
                EXPECT_EQ(c.vcount, 161) << "V-blank requested on entering line 161";
                ++vblanks;
            }
        }
        EXPECT_EQ(hblanks, (hblank_enable && ie_hblank) ? 320u : 0u);
        EXPECT_EQ(vblanks, (vblank_enable && ie_vblank) ? 2u : 0u);
    }
}

TEST_F(timing_test, flags_and_counter_through_a_frame) {
    io()[0x004] = 0x18;
    io()[0x200] = 0x03;
    for (int frame = 0; frame < 2; ++frame) {
        for (int line = 0; line < 228; ++line) {
            SCOPED_TRACE(line);
            const bool vblank = line >= 161;
            ASSERT_EQ(gpu_get(0x200), static_cast<pixtrel_value>(line));
            ASSERT_EQ(vcount(), line);
            ASSERT_EQ(dispstat() & 0x03, vblank ? 0x01 : 0x00);
            gpu_hblank();
            ASSERT_EQ(gpu_get(0x200), static_cast<pixtrel_value>(line)) << "the counter is back after the H-blank";
            ASSERT_EQ(dispstat() & 0x03, vblank ? 0x03 : 0x02);
            gpu_advance_line();
        }
        EXPECT_EQ(gpu_get(0x200), 0u);
        EXPECT_EQ(vcount(), 0);
        EXPECT_EQ(dispstat() & 0x03, 0);
    }
}

TEST_F(timing_test, presentation_sees_line_228) {
    run_lines(227);
    EXPECT_EQ(host.count(1, 0x203), 0u);
    // The frame end reaches the host while VCOUNT and the counter hold 228.
    host.calls.clear();
    // Back to -1, so a value left from an earlier notice can't satisfy the checks below.
    host.line_at_frame_end = -1;
    gpu_hblank();
    gpu_advance_line();
    ASSERT_EQ(host.count(1, 0x203), 1u);
    EXPECT_EQ(host.line_at_frame_end, 228);
    EXPECT_EQ(host.vcount_at_frame_end, 228);
    EXPECT_EQ(gpu_get(0x200), 0u);
    EXPECT_EQ(vcount(), 0);
}

TEST_F(timing_test, only_the_status_bits_and_vcount_low_byte_are_written) {
    // Bits 0 and 1 are clear in this value, so masking them out of the register must give it back
    // whole. Bits 3 and 4 are clear as well, which leaves both requests disabled.
    set_io16(0x004, 0xA5E4); // bits 2, 5-7 and the high byte belong to the game
    set_io16(0x006, 0xAB00);
    io()[0x200] = 0;
    for (int line = 0; line < 228 * 2; ++line) {
        gpu_hblank();
        ASSERT_EQ(get_io16(0x004) & ~0x0003, 0xA5E4);
        gpu_advance_line();
        ASSERT_EQ(get_io16(0x004) & ~0x0003, 0xA5E4);
        ASSERT_EQ(get_io16(0x006) >> 8, 0xAB);
    }
}

TEST_F(timing_test, reset_restarts_the_frame_mid_way) {
    run_lines(170);
    ASSERT_EQ(dispstat() & 0x01, 0x01);
    gpu_hblank();
    gpu_reset();
    EXPECT_EQ(gpu_get(0x200), 0u);
    EXPECT_EQ(dispstat(), 0);
    EXPECT_EQ(vcount(), 0);
    host.calls.clear();
    run_frame();
    EXPECT_EQ(host.count(1, 0x203), 1u) << "a whole frame from line 0 after the reset";
}

TEST_F(timing_test, without_an_interrupt_function_nothing_is_requested) {
    gpu_set(0, 0, 0);
    io()[0x004] = 0x18;
    io()[0x200] = 0x03;
    run_lines(170);
    EXPECT_TRUE(host.irqs.empty());
    EXPECT_EQ(dispstat() & 0x01, 0x01) << "the flags still follow the lines";
    // The function set through gpu_set takes effect at the next request.
    gpu_set(0, reinterpret_cast<pixtrel_value>(&test_host_irq), 0);
    run_lines(58);
    gpu_hblank();
    ASSERT_EQ(host.irqs.size(), 1u);
    EXPECT_EQ(host.irqs[0].bit, 2);
}

} // namespace
