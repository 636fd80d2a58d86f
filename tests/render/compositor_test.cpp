// The line compositor: the BG2 affine latch, the frame-skip gate, the mosaic
// sizes, the layer sort and the walk over the backgrounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#include "plugin/state.h"
#include "render/render.h"
#include "render/render_state.h"
#include "support/render_fixture.h"
#include "ui/settings.h"

namespace {

// ------------------------------------------------------------------ the sort

struct sort_case {
    // Indexed by layer: priorities[k] goes to layer k. Layer 4 has no slot here because the test
    // gives it a fixed priority.
    int32_t priorities[4];
    int32_t expected_layers[5]; // layer_order after the sort
};

TEST(layer_sort, orders_by_descending_priority_then_descending_layer) {
    // These are plain TESTs, so they loop over the renderers themselves instead of taking one as a
    // parameter; the trace names the one that failed.
    for (const renderer_entry& r : renderers) {
        SCOPED_TRACE(r.name);
        const sort_case cases[] = {
            {{0, 1, 2, 3}, {4, 3, 2, 1, 0}}, {{3, 2, 1, 0}, {4, 0, 1, 2, 3}}, {{0, 0, 0, 0}, {4, 3, 2, 1, 0}},
            {{0, 1, 3, 2}, {4, 2, 3, 1, 0}}, {{3, 3, 0, 0}, {4, 1, 0, 3, 2}}, {{2, 0, 2, 1}, {4, 2, 0, 3, 1}},
            {{1, 3, 3, 1}, {4, 2, 1, 3, 0}},
        };
        for (const sort_case& c : cases) {
            for (int32_t k = 0; k < 4; ++k) layer_table[k] = {k, c.priorities[k]};
            // Priority 10 lies above the 0 to 3 the other layers can have, so layer 4 must sort
            // first, which is why each expected list starts with 4.
            layer_table[4] = {4, 10};
            r.sort_layers(5);
            // Both orders are joined into digit strings so that a failure prints them whole:
            // priorities 0 1 3 2 must give "42310".
            std::string got, want;
            for (int32_t k = 0; k < 5; ++k) {
                got += std::to_string(layer_order[k].layer);
                want += std::to_string(c.expected_layers[k]);
                // The priority must travel with its layer; sorting the layer numbers alone would
                // fail here.
                EXPECT_EQ(layer_order[k].priority, layer_order[k].layer == 4 ? 10 : c.priorities[layer_order[k].layer]);
            }
            EXPECT_EQ(got, want) << c.priorities[0] << c.priorities[1] << c.priorities[2] << c.priorities[3];
            // The table itself is left as it was.
            for (int32_t k = 0; k < 4; ++k) EXPECT_EQ(layer_table[k].layer, k);
        }
    }
}

TEST(layer_sort, every_priority_combination_gives_the_ordering_rule) {
    for (const renderer_entry& r : renderers) {
        SCOPED_TRACE(r.name);
        for (int32_t code = 0; code < 256; ++code) {
            // Two bits of code per layer, so 256 codes cover all combinations of four priorities.
            // Code 0xE4 gives layers 0 to 3 the priorities 0, 1, 2 and 3.
            for (int32_t k = 0; k < 4; ++k) layer_table[k] = {k, (code >> (2 * k)) & 3};
            layer_table[4] = {4, 10};
            r.sort_layers(5);
            ASSERT_EQ(layer_order[0].layer, 4) << code;
            // The rule is strict and transitive, so checking neighbours settles the whole order
            // and also rules out a layer that appears twice. The last step compares entries 3 and
            // 4.
            for (int32_t k = 1; k < 4; ++k) {
                const layer_entry& a = layer_order[k];
                const layer_entry& b = layer_order[k + 1];
                ASSERT_TRUE(a.priority > b.priority || (a.priority == b.priority && a.layer > b.layer)) << code;
            }
        }
    }
}

TEST(layer_sort, sorts_only_the_first_n_entries) {
    for (const renderer_entry& r : renderers) {
        SCOPED_TRACE(r.name);
        for (int32_t k = 0; k < 5; ++k) layer_table[k] = {k, k};
        // 9 is no layer of the table, so an entry the sort did not write can be told from one it
        // did.
        for (int32_t k = 0; k < 5; ++k) layer_order[k] = {9, 9};
        r.sort_layers(3);
        EXPECT_EQ(layer_order[0].layer, 2);
        EXPECT_EQ(layer_order[1].layer, 1);
        EXPECT_EQ(layer_order[2].layer, 0);
        EXPECT_EQ(layer_order[3].layer, 9);
        EXPECT_EQ(layer_order[4].layer, 9);
    }
}

// ------------------------------------------------------------------ the walk

// Four 256-colour backgrounds laid out so that the row tells which of them
// were drawn and in which order.  Tile column g (8 pixels) of background n
// holds index n + 1 when n belongs to group g, else index 0:
//   groups 0-3: {0} {1} {2} {3}; groups 4-9: the six pairs; group 10: none.
// A background that was drawn shows in its own group; of a pair that was
// drawn, the later one shows in the pair's group; group 10 shows BG palette
// entry 0 once any background was drawn (the first is drawn opaque).
const std::vector<std::vector<int>> groups = {{0}, {1}, {2}, {3}, {0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}, {}};

class compositor : public render_test {
protected:
    void SetUp() override {
        render_test::SetUp();
        fill_palettes();
        for (int n = 0; n < 4; ++n) {
            // Tile n + 1 is filled with index n + 1, so a pixel's colour names its background.
            // Tile 0 is not written and has to hold index 0.
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) set_tile256_pixel(0, n + 1, x, y, static_cast<uint8_t>(n + 1));
            for (int g = 0; g < static_cast<int>(groups.size()); ++g) {
                const bool member = std::count(groups[g].begin(), groups[g].end(), n) != 0;
                // The map of background n is in screen block 8 + n, which must agree with the
                // block set_priorities puts into BGnCNT.
                set_map_entry(8 + n, g, 0, member ? static_cast<uint16_t>(n + 1) : 0);
            }
        }
    }
    void set_priorities(int p0, int p1, int p2, int p3) {
        const int p[4] = {p0, p1, p2, p3};
        // Bit 7 selects 256 colours, bits 8 and up the screen block, bits 0-1 the priority, so p
        // must be 0 to 3. BG2 with priority 3 gets 0xA83. The tile base stays 0, where SetUp put
        // the tiles.
        for (int n = 0; n < 4; ++n) set_io16(0x08 + 2 * n, static_cast<uint16_t>(0x80 | (8 + n) << 8 | p[n]));
    }
    // The backgrounds drawn on row r, in drawing order, read from the row.
    std::vector<int> drawn_order(int r) {
        const uint16_t* row = frame_row(r);
        auto group_colour = [&](int g) { return row[8 * g]; };
        std::vector<int> drawn;
        for (int n = 0; n < 4; ++n)
            if (group_colour(n) == bg_colour(n + 1)) drawn.push_back(n);
        // Accepts the pair in either order. Groups 4 to 9 hold each pair of different backgrounds,
        // so -1 comes back only when a equals b.
        auto pair_group = [](int a, int b) {
            for (int g = 4; g < 10; ++g)
                if ((groups[g][0] == a && groups[g][1] == b) || (groups[g][0] == b && groups[g][1] == a)) return g;
            return -1;
        };
        // A background's place is the number of drawn ones that lie under it.
        std::vector<int> order(drawn.size(), -1);
        // If BG1 is drawn and then BG0, group 4 shows BG0's colour: BG0 has one background below
        // it and BG1 none, giving {1, 0}. Should two backgrounds get the same place, a -1 stays in
        // order and the comparison fails.
        for (int a : drawn) {
            std::size_t below = 0;
            // The test b != a has to come first: pair_group(a, a) is -1 and would read before the
            // row.
            for (int b : drawn) below += (b != a && group_colour(pair_group(a, b)) == bg_colour(a + 1)) ? 1 : 0;
            if (below < order.size()) order[below] = a;
        }
        return order;
    }
};

// order lists the backgrounds from back to front, and is empty when none may be drawn.
struct walk_case {
    const char* name;
    uint16_t dispcnt;
    int priorities[4];
    std::vector<int> order;
};

TEST_P(compositor, walks_the_sorted_backgrounds_from_back_to_front_past_the_mode_s_skipped_entries) {
    // A mode skips entries by their place in the sorted order, not by layer number. Mode 1 passes
    // over the first background: with priorities 0 1 3 2 the sort gives 2 3 1 0, so BG2 is left
    // out and BG3 is drawn. Mode 2 passes over the first two. The enable bits apply to what
    // remains, so a disabled background is not replaced by a skipped one.
    const walk_case cases[] = {
        {"mode 0, 3 2 1 0", 0x0F00, {3, 2, 1, 0}, {0, 1, 2, 3}},
        {"mode 0, all 0", 0x0F00, {0, 0, 0, 0}, {3, 2, 1, 0}},
        {"mode 0, 0 1 3 2", 0x0F00, {0, 1, 3, 2}, {2, 3, 1, 0}},
        {"mode 0, only BG1", 0x0200, {0, 0, 0, 0}, {1}},
        {"mode 0, BG0 and BG2", 0x0500, {1, 0, 0, 3}, {0, 2}},
        {"mode 1, 0 1 2 3", 0x0F01, {0, 1, 2, 3}, {2, 1, 0}},
        {"mode 1, 0 1 3 2", 0x0F01, {0, 1, 3, 2}, {3, 1, 0}},
        {"mode 1, 0 1 3 2, BG3 off", 0x0701, {0, 1, 3, 2}, {1, 0}},
        {"mode 2, all 0", 0x0F02, {0, 0, 0, 0}, {1, 0}},
        {"mode 2, 3 2 1 0", 0x0F02, {3, 2, 1, 0}, {2, 3}},
        {"mode 2, 0 1 2 3, BG0 BG1 off", 0x0C02, {0, 1, 2, 3}, {}},
        {"mode 0, DISPCNT bits 13-15 and 3", 0xE208, {0, 0, 0, 0}, {1}},
    };
    for (const walk_case& c : cases) {
        SCOPED_TRACE(c.name);
        set_priorities(c.priorities[0], c.priorities[1], c.priorities[2], c.priorities[3]);
        set_io16(0x00, c.dispcnt);
        fill_frame(row_sentinel);
        compose_row(0);
        EXPECT_EQ(drawn_order(0), c.order);
        // Index 0 is transparent except in the first background drawn, so the sentinel survives
        // here only if no background was drawn.
        EXPECT_EQ(frame_row(0)[8 * 10], c.order.empty() ? row_sentinel : bg_colour(0));
        // The count is back at 0 once the row is done, while last_drawn_layer keeps the frontmost
        // background, or -1 if there was none.
        EXPECT_EQ(layers_drawn, 0);
        EXPECT_EQ(last_drawn_layer, c.order.empty() ? -1 : c.order.back());
        EXPECT_EQ(frame_row(1)[0], row_sentinel);
    }
}

TEST_P(compositor, sprites_lie_in_front_of_every_background_and_over_an_empty_tiled_row) {
    set_priorities(0, 0, 0, 0);
    set_obj_byte(0, 3); // sprite tile 0, 256 colours: first pixel index 3
    // The sprite has the lowest priority and the backgrounds the highest, yet it must still end up
    // in front.
    set_oam(0, 0x2000, 0x0000, 0x0C00); // priority bits 3
    for (uint16_t dispcnt : {0x1F00, 0x1000}) {
        SCOPED_TRACE(dispcnt);
        set_io16(0x00, dispcnt);
        fill_frame(row_sentinel);
        compose_row(0);
        EXPECT_EQ(frame_row(0)[0], obj_colour(3));
        // Pixel 1 of the sprite is transparent. With equal priorities BG0 is drawn last, so its
        // colour shows in group 0; with sprites alone nothing has filled the row and the sentinel
        // stays.
        EXPECT_EQ(frame_row(0)[1], dispcnt == 0x1000 ? row_sentinel : bg_colour(1));
    }
}

// --------------------------------------------------------- the affine latch

class affine_latch : public render_test {
protected:
    void SetUp() override {
        render_test::SetUp();
        // Mode 6: the compositor runs its steps but draws nothing.
        set_io16(0x00, 0x0006);
    }
};

TEST_P(affine_latch, steps_the_reference_points_by_the_previous_line_s_increments) {
    set_io32(0x28, 0x00000100);
    set_io32(0x2C, 0x00000200);
    set_io16(0x22, 0x0010); // PB
    set_io16(0x26, 0xFFF0); // PD = -16
    compose_row(0);
    EXPECT_EQ(bg2_ref_x, 0x100);
    EXPECT_EQ(bg2_ref_y, 0x200);
    EXPECT_EQ(bg2_pb, 0x10);
    EXPECT_EQ(bg2_pd, -16);
    // The increments changed on line 1 act from line 2 on.
    set_io16(0x22, 0x0001);
    compose_row(1);
    EXPECT_EQ(bg2_ref_x, 0x110);
    EXPECT_EQ(bg2_ref_y, 0x1F0);
    compose_row(2);
    EXPECT_EQ(bg2_ref_x, 0x111);
    EXPECT_EQ(bg2_ref_y, 0x1E0);
}

TEST_P(affine_latch, compares_with_the_value_at_the_last_load) {
    set_io32(0x28, 0x1000);
    set_io32(0x2C, 0x2000);
    set_io16(0x22, 0x0100);
    set_io16(0x26, 0x0100);
    compose_row(0);
    compose_row(1);
    // Rewriting the latched value is not noticed; bits 28-31 are ignored.
    set_io32(0x28, 0xF0001000);
    // The masked register still equals the latched 0x1000, so the points step on: 0x1000 + 2 *
    // 0x100 = 0x1200.
    compose_row(2);
    EXPECT_EQ(bg2_ref_x, 0x1200);
    EXPECT_EQ(bg2_ref_y, 0x2200);
    // A different value in BG2X alone reloads both points.
    set_io32(0x28, 0x3000);
    compose_row(3);
    EXPECT_EQ(bg2_ref_x, 0x3000);
    // BG2Y was not written, so going back to 0x2000 instead of on to 0x2300 shows that both points
    // were reloaded.
    EXPECT_EQ(bg2_ref_y, 0x2000);
    EXPECT_EQ(bg2_latched_x, 0x3000u);
    compose_row(4);
    EXPECT_EQ(bg2_ref_x, 0x3100);
    // So does BG2Y alone.
    set_io32(0x2C, 0x0FFFFFFF);
    compose_row(5);
    EXPECT_EQ(bg2_ref_x, 0x3000);
    EXPECT_EQ(bg2_ref_y, -1);
}

TEST_P(affine_latch, the_top_row_reloads_even_when_the_registers_did_not_change) {
    set_io32(0x28, 0x500);
    set_io16(0x22, 0x0020);
    run_frame();
    // Row 0 loads the point and the 159 rows after it each add PB, ending at 0x18E0.
    EXPECT_EQ(bg2_ref_x, 0x500 + 159 * 0x20);
    compose_row(0);
    EXPECT_EQ(bg2_ref_x, 0x500);
}

TEST_P(affine_latch, reference_points_are_28_bit_signed_and_steps_16_bit_signed) {
    struct {
        uint32_t reg;
        int32_t point;
    } points[] = {{0x08000000, -134217728}, {0x07FFFFFF, 134217727}, {0xF0000100, 0x100},
                  {0x0FFFFF00, -256},       {0x1FFFFFFF, -1},       {0, 0}};
    for (const auto& p : points) {
        set_io32(0x28, p.reg);
        set_io32(0x2C, p.reg);
        compose_row(0);
        EXPECT_EQ(bg2_ref_x, p.point) << std::hex << p.reg;
        EXPECT_EQ(bg2_ref_y, p.point) << std::hex << p.reg;
        // The latch keeps the masked register without sign extension: 0x0FFFFF00 stays as it is
        // while the point becomes -256.
        EXPECT_EQ(bg2_latched_x, p.reg & 0x0FFFFFFF);
    }
    set_io16(0x20, 0x8000);
    set_io16(0x22, 0x7FFF);
    set_io16(0x24, 0xFFFF);
    set_io16(0x26, 0x0001);
    compose_row(0);
    EXPECT_EQ(bg2_pa, -32768);
    EXPECT_EQ(bg2_pb, 32767);
    EXPECT_EQ(bg2_pc, -1);
    EXPECT_EQ(bg2_pd, 1);
}

// ------------------------------------------------- frame skipping and mosaic

TEST_P(compositor, draws_only_when_the_skip_counter_equals_the_frameskip_setting) {
    // Mode 3 bitmap: any drawn row shows VRAM.
    set_io16(0x00, 0x0003);
    // Copies the low two bytes of i, so pixel i holds colour i and a drawn row shows 5 at pixel 5.
    for (int i = 0; i < 240; ++i) std::memcpy(memory() + 2 * i, &i, 2);
    // The counter must equal the setting, not merely reach it: with frameskip 2, counter 3 draws
    // nothing.
    struct {
        int32_t frameskip;
        int32_t counter;
        bool drawn;
    } cases[] = {{0, 0, true}, {2, 0, false}, {2, 1, false}, {2, 2, true}, {2, 3, false}, {5, 5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frameskip << " " << c.counter);
        gpu_settings.frameskip = c.frameskip;
        skip_counter = c.counter;
        // A drawn case leaves bit 10 set in DISPCNT, so it is cleared again here; otherwise the
        // check below would see the bit of an earlier case.
        set_io16(0x00, 0x0003);
        fill_frame(row_sentinel);
        set_io32(0x28, 0x100 * (c.counter + 1));
        compose_row(0);
        EXPECT_EQ(frame_row(0)[5], c.drawn ? 5 : row_sentinel);
        // DISPCNT bit 10 is set only by a drawn bitmap row.
        EXPECT_EQ((get_io16(0x00) & 0x0400) != 0, c.drawn);
        // The latch runs either way.
        EXPECT_EQ(bg2_ref_x, 0x100 * (c.counter + 1));
        EXPECT_EQ(skip_counter, c.counter);
    }
}

TEST_P(compositor, with_frameskip_2_one_frame_in_three_is_composed) {
    gpu_settings.frameskip = 2;
    set_io16(0x00, 0x0003);
    // Only the low byte of each 16-bit pixel is written, which makes its colour 1 as long as the
    // high byte is 0.
    for (uint32_t i = 0; i < 240 * 160; ++i) memory()[2 * i] = 1;
    set_io16(0x22, 0x0003);
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        run_frame();
        // The reference point has to step through skipped frames too, to 159 * 3 = 477.
        EXPECT_EQ(bg2_ref_x, 159 * 3);
        // The counter runs 0, 1, 2 over the three frames and matches the setting only in the last,
        // so the first two must leave the buffer at 0.
        EXPECT_EQ(frame_row(159)[239], frame == 2 ? 1 : 0);
        EXPECT_EQ(frame_row(0)[0], frame == 2 ? 1 : 0);
    }
}

TEST_P(compositor, mosaic_sizes_come_from_mosaic_only_when_bg2cnt_bit_6_is_set) {
    set_io16(0x00, 0x0006);
    // The low nibble 7 is the horizontal size and the next one, 0xA, the vertical size 10; the
    // high byte must have no effect on the background sizes.
    set_io16(0x4C, 0xFFA7);
    compose_row(0);
    EXPECT_EQ(bg_mosaic_h, 0);
    EXPECT_EQ(bg_mosaic_v, 0);
    set_io16(0x0C, 0x0040);
    compose_row(1);
    EXPECT_EQ(bg_mosaic_h, 7);
    EXPECT_EQ(bg_mosaic_v, 10);
    set_io16(0x0C, 0x0000);
    // MOSAIC still holds its sizes, so the zeros show that BG2CNT is read again for each line.
    compose_row(2);
    EXPECT_EQ(bg_mosaic_h, 0);
    EXPECT_EQ(bg_mosaic_v, 0);
}

TEST_P(compositor, leaves_current_line_as_it_found_it) {
    set_io16(0x00, 0x1F00);
    set_oam(0, 0x0000, 0x0000, 0x0000);
    for (int mode : {0, 1, 2, 3, 4, 5, 6, 7}) {
        set_io16(0x00, static_cast<uint16_t>(0x1F00 | mode));
        // render_line composes row current_line - 1, so 77 stands for row 76. It is called
        // directly so that the value checked is the one set here.
        current_line = 77;
        renderer().render_line();
        EXPECT_EQ(current_line, 77);
    }
}

// TEST_P bodies run only for the parameters their suite is instantiated with, so each of the two
// fixture classes needs its own line.
PIXTREL_BOTH_RENDERERS(compositor);
PIXTREL_BOTH_RENDERERS(affine_latch);

} // namespace
