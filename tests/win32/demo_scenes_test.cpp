// The demo's scenes in this process, on a memory block of the test's own:
// which interrupts each scene enables, and the V-counter match request
// reaching the split scene's handler through the demo host's host_irq, as a
// plug-in that makes the request would call it.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "demo_host.h"
#include "scene_runner.h"
#include "scenes.h"

namespace {

using namespace demo;

class demo_scenes : public ::testing::Test {
protected:
    std::vector<uint8_t> block = std::vector<uint8_t>(PIXTREL_MEMORY_SIZE, 0);
    memory_block mem;

    void SetUp() override {
        mem.base = block.data();
        host.mem = mem;
        runner = scene_runner();
        runner.auto_advance = false;
        choose_scenes(true);
    }
    void TearDown() override { host.mem = memory_block(); }

    uint16_t io(uint32_t reg) const { return mem.io_get16(reg); }
    // The request a plug-in makes when the line counter reaches `line`.
    void vcount_request(int line, uint8_t ie_low) {
        mem.io16(vcount, static_cast<uint16_t>(line));
        host_irq(4, ie_low, 0x18);
    }

    static int split_index() {
        for (int k = 0; k < scene_count(); ++k)
            if (scene_at(k).vcount != nullptr) return k;
        return -1;
    }
};

TEST_F(demo_scenes, the_classic_scenes_come_first_and_only_a_scene_with_a_vcount_handler_enables_its_interrupt) {
    ASSERT_EQ(scene_count(), 14);
    ASSERT_EQ(classic_scene_count(), 8);
    for (int k = 0; k < scene_count(); ++k) {
        const scene& s = scene_at(k);
        EXPECT_EQ(s.complete, k >= classic_scene_count()) << s.name;
        start_scene(mem, k);
        const uint16_t stat = io(dispstat), enabled = io(ie);
        const bool vcount_irq = s.vcount != nullptr;
        EXPECT_EQ((stat & vcount_irq_enable) != 0, vcount_irq) << s.name;
        EXPECT_EQ((enabled & irq_vcount) != 0, vcount_irq) << s.name;
        EXPECT_EQ((stat & hblank_irq_enable) != 0, s.hblank != nullptr) << s.name;
        EXPECT_NE(stat & vblank_irq_enable, 0) << s.name;
        // A classic scene leaves the line setting 0, as before there were
        // V-counter scenes; the split scene names a visible line.
        if (vcount_irq) {
            EXPECT_GT(stat >> 8, 0) << s.name;
            EXPECT_LT(stat >> 8, 160) << s.name;
        } else {
            EXPECT_EQ(stat >> 8, 0) << s.name;
        }
    }
}

TEST_F(demo_scenes, the_rotation_of_the_classic_scenes_wraps_after_the_last_classic_one) {
    choose_scenes(false);
    runner.auto_advance = true;
    runner.length = 1;
    start_scene(mem, classic_scene_count() - 1);
    scene_vblank(mem);
    EXPECT_EQ(runner.index, 0);
    start_scene(mem, classic_scene_count());
    EXPECT_EQ(runner.index, 0) << "a complete scene asked for wraps into the classic ones";
    choose_scenes(true);
    start_scene(mem, classic_scene_count() - 1);
    scene_vblank(mem);
    EXPECT_EQ(runner.index, classic_scene_count());
}

TEST_F(demo_scenes, a_vcount_request_runs_the_split_handler_which_switches_mode_layers_scroll_and_backdrop) {
    const int split = split_index();
    ASSERT_GE(split, 0);
    start_scene(mem, split);
    const int line = io(dispstat) >> 8;
    const uint8_t ie_low = static_cast<uint8_t>(io(ie));
    const uint16_t above = io(dispcnt), sky = mem.bg_colour_at(0);
    ASSERT_EQ(above & 7, 0);
    ASSERT_NE(above & bg_on(0), 0);

    // Not enabled in IE's low byte: nothing changes.
    vcount_request(line, static_cast<uint8_t>(ie_low & ~irq_vcount));
    EXPECT_EQ(io(dispcnt), above);

    vcount_request(line, ie_low);
    const uint16_t below = io(dispcnt);
    EXPECT_EQ(below & 7, 1) << "mode 1 below the split";
    EXPECT_EQ(below & bg_on(0), 0);
    EXPECT_NE(below & bg_on(1), 0);
    EXPECT_NE(below & bg_on(2), 0);
    EXPECT_NE(mem.bg_colour_at(0), sky);
    // The panel's first row on the split line, BG2 an affine 128 x 128.
    EXPECT_EQ(io(bgvofs(1)), static_cast<uint16_t>(-line & 0x1FF));
    EXPECT_EQ(io(bgcnt(2)) >> 14, affine_128);
    EXPECT_NE(mem.get16(PIXTREL_IO + bg2x) | mem.get16(PIXTREL_IO + bg2x + 2), 0);

    // The V-blank puts the playfield back.
    scene_vblank(mem);
    EXPECT_EQ(io(dispcnt), above);
    EXPECT_EQ(mem.bg_colour_at(0), sky);
}

} // namespace
