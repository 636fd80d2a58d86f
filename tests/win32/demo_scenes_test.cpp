// The demo's scenes in this process, on a memory block of the test's own:
// which interrupts each scene enables, the V-counter match request reaching
// the split scene's handler through the demo host's host_irq, as a plug-in
// that makes the request would call it, and the sprite art laid out for
// either plug-in.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "demo_host.h"
#include "scene_runner.h"
#include "scenes.h"
#include "sprite_art.h"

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

// A sprite pixel's colour index (16-colour ones without the bank) as the
// classic plug-in reads it: row y of the sprite is the run of bytes from
// 8 * y (256 colours) or 4 * y (16 colours) bytes after its first tile.
int classic_pixel(const uint8_t* tiles, int tile, bool colours256, int x, int y) {
    const uint8_t* first = tiles + 32 * tile;
    if (colours256) return first[8 * y + x];
    const uint8_t pair = first[4 * y + x / 2];
    return (x & 1) != 0 ? pair >> 4 : pair & 15;
}
// As the hardware reads it in the one-dimensional mapping: tile (x / 8,
// y / 8) of a sprite `width` pixels wide is the sprite's tile
// (y / 8) * (width / 8) + x / 8, two tile numbers each in 256 colours.
int hardware_pixel(const uint8_t* tiles, int tile, bool colours256, int width, int x, int y) {
    const int n = (y / 8) * (width / 8) + x / 8;
    const int fx = x % 8, fy = y % 8;
    if (colours256) return tiles[32 * (tile + 2 * n) + 8 * fy + fx];
    const uint8_t pair = tiles[32 * (tile + n) + 4 * fy + fx / 2];
    return (fx & 1) != 0 ? pair >> 4 : pair & 15;
}

TEST(demo_sprite_art, laid_out_for_the_hardware_it_shows_the_pictures_the_classic_plugin_reads_from_the_runs) {
    std::vector<uint8_t> classic_block(PIXTREL_MEMORY_SIZE, 0), hardware_block(PIXTREL_MEMORY_SIZE, 0);
    memory_block classic, hardware;
    classic.base = classic_block.data();
    hardware.base = hardware_block.data();
    hardware.hardware = true;
    EXPECT_EQ(classic.sprite_mapping(), 0);
    EXPECT_EQ(hardware.sprite_mapping(), obj_1d);
    const sprite_tiles c = load_sprite_art(classic, "PIXTREL");
    const sprite_tiles h = load_sprite_art(hardware, "PIXTREL");
    ASSERT_EQ(c.letter_count, 7);
    ASSERT_EQ(h.letter_count, 7);
    EXPECT_LE(h.next, 1024) << "past the end of sprite tile memory";

    struct picture {
        const char* name;
        int classic_tile, hardware_tile, width, height;
        bool colours256;
    };
    std::vector<picture> pictures = {
        {"letter P, left", c.letters[0][0], h.letters[0][0], 8, 16, false},
        {"letter L, right", c.letters[6][1], h.letters[6][1], 8, 16, false},
        {"star", c.star, h.star, 8, 8, false},
        {"ball", c.ball, h.ball, 8, 8, false},
        {"bubble", c.bubble, h.bubble, 8, 8, false},
        {"rocket", c.rocket, h.rocket, 8, 32, false},
        {"bird, wings up", c.bird[0], h.bird[0], 8, 8, true},
        {"bird, wings down", c.bird[1], h.bird[1], 8, 8, true},
        {"fish", c.fish, h.fish, 8, 8, true},
        {"candle", c.candle, h.candle, 8, 16, true},
    };
    for (int k = 0; k < 12; ++k)
        pictures.push_back({"block", c.blocks[k], h.blocks[k], sprite_width(k / 4, k % 4), sprite_height(k / 4, k % 4),
                            true});
    const uint8_t* classic_tiles = classic.base + PIXTREL_OBJ_TILES;
    const uint8_t* hardware_tiles = hardware.base + PIXTREL_OBJ_TILES;
    for (const picture& p : pictures) {
        SCOPED_TRACE(std::string(p.name) + " " + std::to_string(p.width) + " x " + std::to_string(p.height));
        if (p.colours256) {
            EXPECT_EQ(p.hardware_tile % 2, 0) << "a 256-colour tile starts on an even number";
        }
        int drawn = 0, differing = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                const int a = classic_pixel(classic_tiles, p.classic_tile, p.colours256, x, y);
                drawn += a != 0;
                differing += a != hardware_pixel(hardware_tiles, p.hardware_tile, p.colours256, p.width, x, y);
            }
        EXPECT_GT(drawn, 0) << "an empty picture";
        EXPECT_EQ(differing, 0);
    }
}

} // namespace
