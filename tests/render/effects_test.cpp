// Colour special effects: the reference renderer's effect selection and
// blend pass, and whole rows composed through gpu_hblank with the text
// backgrounds by both renderers.
#include <gtest/gtest.h>

#include <cstring>

#include "plugin/memory_map.h"
#include "plugin/state.h"
#include "render/effect_kernel_proofs.h"
#include "render/render_state.h"
#include "render_reference/effects.h"
#include "support/fixture.h"
#include "support/renderers.h"
#include "ui/settings.h"

namespace {

using kernel_proofs::blend_reference;
using reference::effect_choice;
using reference::gpu_blend_row;
using reference::gpu_select_effect;

// Packs three 5-bit fields with red in bits 0-4, green in 5-9 and blue in 10-14, so rgb(31, 0, 1)
// is 0x041F. Nothing is masked: an argument above 31 would spill into the next field. Bit 15 stays
// clear.
constexpr uint16_t rgb(int r, int g, int b) { return static_cast<uint16_t>(r | g << 5 | b << 10); }

// Fixture for driving the effect selection directly. A test writes the effect registers, names the
// layer drawn before, and checks the returned choice together with the globals the selection
// changes, effect_palette and last_drawn_layer.
class effects_test : public plugin_test {
protected:
    uint16_t* palette() const { return reinterpret_cast<uint16_t*>(memory() + PIXTREL_BG_PALETTE); }
    // EVA goes in the low byte of the second register and EVB in the high byte, so 7 and 9 are
    // written as 0x0907. Leaving the coefficients out writes zeros over those of an earlier call.
    void blend_registers(uint16_t bldcnt, int eva = 0, int evb = 0) {
        set_io16(0x050, bldcnt);
        set_io16(0x052, static_cast<uint16_t>(eva | evb << 8));
    }
    // Runs the selection for `layer` after `previous` was drawn.
    effect_choice select_after(int32_t previous, int32_t layer) {
        // The selection reads last_drawn_layer as the layer underneath and then replaces it with
        // `layer`, so it has to be set again before each call. -1 stands for a line on which no
        // background has been drawn yet.
        last_drawn_layer = previous;
        return gpu_select_effect(layer);
    }
};

TEST_F(effects_test, entry_points_agree_with_the_formulas_on_every_path) {
    // Each pass sets cpu_features to the path under test, then checks the blended row and the
    // rebuilt palette against the field-by-field formulas.
    for (const kernel_proofs::cpu_path& path : kernel_proofs::cpu_paths) kernel_proofs::prove_entry_points(path);
}

TEST_F(effects_test, no_effect_draws_from_the_bg_palette_and_never_blends) {
    blend_registers(0x1F1F, 16, 16); // targets everywhere, but effect 0
    for (int previous = -1; previous < 4; ++previous) {
        for (int layer = 0; layer < 4; ++layer) {
            const effect_choice c = select_after(previous, layer);
            EXPECT_EQ(c.palette, palette());
            EXPECT_FALSE(c.alpha);
            // The layer is recorded even when no effect applies, because the next selection on the
            // line depends on it.
            EXPECT_EQ(last_drawn_layer, layer);
        }
    }
}

// The target pair matches in either drawing order, and the background drawn later takes EVA. For
// example 0x0241 has bit 0 (first target BG0), bit 6 (effect 1) and bit 9 (second target BG1), so
// 1 then 0 and 0 then 1 both blend, while 2 then 0 does not because BG2 is in neither mask.
TEST_F(effects_test, alpha_blends_two_backgrounds_that_follow_each_other) {
    struct order_case {
        const char* what;
        uint16_t bldcnt;
        int previous, layer;
        bool alpha;
    };
    // Effect 1 in bits 6-7; first targets in bits 0-4, second in bits 8-12.
    const order_case cases[] = {
        {"BG1 then BG0: BG0 blended", 0x0241, 1, 0, true},
        {"BG0 then BG1: BG1 blended", 0x0241, 0, 1, true},
        {"BG0 after BG2", 0x0241, 2, 0, false},
        {"BG1 after BG2", 0x0241, 2, 1, false},
        {"first background of the line", 0x0241, -1, 0, false},
        {"first background of the line", 0x0241, -1, 1, false},
        {"BG3 then BG2", 0x0844, 3, 2, true},
        {"two first-target bits stand for BG0", 0x0246, 1, 0, true},
        {"two first-target bits stand for BG0", 0x0246, 2, 1, false},
        {"an empty first-target mask stands for BG0", 0x0240, 1, 0, true},
        {"an empty second-target mask stands for BG0", 0x0042, 0, 1, true},
        {"backdrop bits have no effect", 0x2261, 1, 0, true},
        {"OBJ as first target never blends a background", 0x0250, 1, 0, false},
        {"OBJ as first target never blends a background", 0x0250, 0, 1, false},
        {"OBJ as second target never blends a background", 0x1041, 0, 1, false},
    };
    for (const order_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << " (bldcnt " << std::hex << c.bldcnt << ")");
        // EVA and EVB differ so that swapping the two fields would show.
        blend_registers(c.bldcnt, 7, 9);
        const effect_choice choice = select_after(c.previous, c.layer);
        EXPECT_EQ(choice.alpha, c.alpha);
        // Alpha blending leaves the palette alone: the layer is drawn in its plain colours and the
        // mixing is done afterwards on the finished row.
        EXPECT_EQ(choice.palette, palette());
        if (c.alpha) {
            EXPECT_EQ(choice.eva, 7);
            EXPECT_EQ(choice.evb, 9);
        }
        EXPECT_EQ(last_drawn_layer, c.layer);
    }
    // An OBJ-only mask blends no pair of backgrounds in any order.
    blend_registers(0x1050, 8, 8);
    // Covers all 20 pairs, including the start of a line and a layer following itself.
    for (int previous = -1; previous < 4; ++previous)
        for (int layer = 0; layer < 4; ++layer) EXPECT_FALSE(select_after(previous, layer).alpha);
}

// Bits 5-7 and 13-15 are ignored, so 0x00E0 gives 0 and 0. Values above 16 are passed on
// unclamped: 0x1F10 gives EVA 16 and EVB 31.
TEST_F(effects_test, alpha_coefficients_are_the_full_five_bit_fields) {
    set_io16(0x050, 0x0241);
    const struct {
        uint16_t bldalpha;
        int eva, evb;
    } cases[] = {{0x1F1F, 31, 31}, {0xFFFF, 31, 31}, {0x1F10, 16, 31}, {0x00E0, 0, 0}, {0x0805, 5, 8}};
    for (const auto& c : cases) {
        set_io16(0x052, c.bldalpha);
        // BG0 after BG1 matches the targets in 0x0241, so alpha is chosen and the coefficients are
        // meaningful.
        const effect_choice choice = select_after(1, 0);
        EXPECT_EQ(choice.eva, c.eva) << std::hex << c.bldalpha;
        EXPECT_EQ(choice.evb, c.evb) << std::hex << c.bldalpha;
    }
}

TEST_F(effects_test, brightness_rebuilds_the_palette_field_by_field) {
    // Field values 0, 1, 15, 31 in each position, bit 15 set in some entries.
    const uint16_t entries[] = {rgb(0, 1, 15), rgb(31, 0, 1), rgb(15, 31, 0), static_cast<uint16_t>(0x8000 | rgb(1, 15, 31))};
    for (int i = 0; i < 4; ++i) palette()[i] = entries[i];
    set_io16(0x054, 0xFFE8); // EVY 8; the bits above 4 have no effect

    // The scaled part is truncated before it is added: 0 gives 0 + 31 * 8 / 16 = 15, 1 gives 1 +
    // 15 = 16, and 15 gives 15 + 8 = 23.
    set_io16(0x050, 0x0080); // increase: 0, 1, 15, 31 become 15, 16, 23, 31
    effect_choice c = select_after(-1, 2);
    ASSERT_EQ(c.palette, effect_palette.data());
    EXPECT_FALSE(c.alpha);
    EXPECT_EQ(effect_palette[0], rgb(15, 16, 23));
    EXPECT_EQ(effect_palette[1], rgb(31, 15, 16));
    EXPECT_EQ(effect_palette[2], rgb(23, 31, 15));
    EXPECT_EQ(effect_palette[3], rgb(16, 23, 31)) << "bit 15 cleared";
    EXPECT_EQ(last_drawn_layer, 2);

    set_io16(0x050, 0x00C4); // decrease for BG2: 0, 1, 15, 31 become 0, 1, 8, 16
    // The second rebuild has to start from the BG palette and not from the brightened copy.
    // Truncation favours the brighter value here: 1 - 8 / 16 stays 1, 15 - 7 gives 8 and 31 - 15
    // gives 16.
    c = select_after(-1, 2);
    ASSERT_EQ(c.palette, effect_palette.data());
    EXPECT_EQ(effect_palette[0], rgb(0, 1, 8));
    EXPECT_EQ(effect_palette[1], rgb(16, 0, 1));
    EXPECT_EQ(effect_palette[2], rgb(8, 16, 0));
    EXPECT_EQ(effect_palette[3], rgb(1, 8, 16)) << "bit 15 cleared";
    for (int i = 0; i < 4; ++i) EXPECT_EQ(palette()[i], entries[i]) << "the BG palette itself is left alone";
}

TEST_F(effects_test, brightness_increase_reaches_every_background_and_decrease_only_first_targets) {
    palette()[5] = rgb(10, 10, 10);
    // At EVY 16 an increase takes any field to 31, so entry 5 turns white whatever its colour: 10
    // + 21 * 16 / 16 = 31.
    set_io16(0x054, 16);
    for (uint16_t targets : {0x0000, 0x001F, 0x1F00}) {
        set_io16(0x050, static_cast<uint16_t>(0x0080 | targets));
        for (int layer = 0; layer < 4; ++layer) {
            // Cleared each time, since the white left by the previous pass would otherwise hide a
            // rebuild that did not happen.
            effect_palette[5] = 0;
            ASSERT_EQ(select_after(-1, layer).palette, effect_palette.data()) << layer;
            EXPECT_EQ(effect_palette[5], 0x7FFF);
        }
    }
    set_io16(0x050, 0x00C0 | 0x0A | 0x0500); // first targets BG1 and BG3; second targets do not count
    for (int layer = 0; layer < 4; ++layer) {
        const bool darkened = layer == 1 || layer == 3;
        const effect_choice c = select_after(-1, layer);
        // A background that is not a first target gets the BG palette itself, not an unchanged
        // copy in effect_palette.
        EXPECT_EQ(c.palette, darkened ? effect_palette.data() : palette()) << layer;
        EXPECT_EQ(last_drawn_layer, layer);
    }
}

TEST_F(effects_test, evy_above_16_acts_as_16) {
    palette()[0] = rgb(3, 17, 30);
    palette()[1] = 0xFFFF;
    // Without the limit, EVY 31 would turn a field of 3 into 3 + 28 * 31 / 16 = 57, which no
    // longer fits in 5 bits and would spill into its neighbour.
    for (int evy = 16; evy < 32; ++evy) {
        set_io16(0x054, static_cast<uint16_t>(evy));
        set_io16(0x050, 0x0080);
        select_after(-1, 0);
        EXPECT_EQ(effect_palette[0], 0x7FFF) << evy;
        EXPECT_EQ(effect_palette[1], 0x7FFF) << evy;
        // Decrease needs the first-target bit of the layer being drawn, hence bit 0 for BG0; the
        // increase above works with no target bits.
        set_io16(0x050, 0x00C1);
        select_after(-1, 0);
        EXPECT_EQ(effect_palette[0], 0x0000) << evy;
        EXPECT_EQ(effect_palette[1], 0x0000) << evy;
    }
}

TEST_F(effects_test, blend_pass_extremes) {
    struct blend_case {
        const char* what;
        int eva, evb;
        uint16_t top, below, out;
    };
    // Each product is divided by 16 on its own before the sum, so 9 at 8/8 is 4 + 4 = 8. At 12/12
    // a field of 10 becomes 7 + 7 = 14, and 31 becomes 23 + 23 = 46, which is limited to 31.
    const blend_case cases[] = {
        {"EVA 16, EVB 0 copies the top row", 16, 0, 0x8000 | rgb(1, 20, 31), rgb(31, 31, 31), rgb(1, 20, 31)},
        {"31 x 31 + 31 x 31 is limited to 31", 31, 31, rgb(31, 31, 31), rgb(31, 31, 31), rgb(31, 31, 31)},
        {"8/8: 31 over 0 gives 15", 8, 8, rgb(31, 31, 31), rgb(0, 0, 0), rgb(15, 15, 15)},
        {"8/8: a transparent 9 over itself gives 8", 8, 8, rgb(9, 9, 9), rgb(9, 9, 9), rgb(8, 8, 8)},
        {"above 16 in all a field can grow", 12, 12, rgb(10, 0, 31), rgb(10, 0, 31), rgb(14, 0, 31)},
        {"0/0 gives black", 0, 0, rgb(31, 31, 31), rgb(31, 31, 31), 0},
    };
    for (const blend_case& c : cases) {
        SCOPED_TRACE(c.what);
        const int row = 42;
        // Distinct fill values in both buffers make a write outside the row under test visible.
        for (int i = 0; i < 240 * 160; ++i) {
            frame_buffer[i] = 0x1234;
            aux_buffer[i] = 0x4321;
        }
        for (int x = 0; x < 240; ++x) {
            aux_buffer[row * 240 + x] = c.top;
            frame_buffer[row * 240 + x] = c.below;
        }
        // The blend pass works on row current_line - 1. It reads the top pixels from aux_buffer
        // and the ones below from frame_buffer, where it also leaves the result.
        current_line = row + 1;
        gpu_blend_row(c.eva, c.evb);
        // Put back before the checks, because a failing ASSERT_EQ leaves the test at once.
        current_line = 0;
        for (int x = 0; x < 240; ++x) ASSERT_EQ(frame_buffer[row * 240 + x], c.out) << x;
        // The pixels directly before and after the row catch a kernel that runs past either end.
        EXPECT_EQ(frame_buffer[(row - 1) * 240 + 239], 0x1234);
        EXPECT_EQ(frame_buffer[(row + 1) * 240], 0x1234);
        EXPECT_EQ(aux_buffer[row * 240], c.top);
    }
}

// Whole rows through gpu_hblank: mode 0 with 256-colour text backgrounds
// drawn back to front by priority.  Background n has its map in screen block
// 16 + n and shows tile 1 + n, whose pixels all have index 1 + n; BG0 shows
// tile 0 (index 0, transparent) in its odd tile columns, the others cover the
// whole row.
class effects_scene : public effects_test, public testing::WithParamInterface<const renderer_entry*> {
protected:
    void SetUp() override {
        effects_test::SetUp();
        gpu_settings.limit_fps = 0;
        gpu_line_renderer = GetParam()->render_line;
        lay_out();
    }
    void TearDown() override {
        // The renderer is chosen through a global pointer, so it is restored for the tests that
        // follow.
        gpu_line_renderer = gpu_render_line;
        effects_test::TearDown();
    }
    // Tile 0 is not written here, so BG0's odd columns are transparent only while its 64 bytes are
    // zero. Palette index 1 + n holds the colour of background n, and index 0 the backdrop.
    void lay_out() {
        for (int n = 0; n < 4; ++n) {
            for (int i = 0; i < 64; ++i) memory()[64 * (1 + n) + i] = static_cast<uint8_t>(1 + n);
            for (int row = 0; row < 32; ++row)
                for (int column = 0; column < 32; ++column)
                    set_map(n, column, row, n == 0 && column % 2 == 1 ? 0 : static_cast<uint16_t>(1 + n));
        }
        palette()[0] = backdrop;
        for (int n = 0; n < 4; ++n) palette()[1 + n] = colour[n];
    }
    // A screen block is 0x800 bytes of two-byte entries, 32 to a row: background 1, column 2, row
    // 3 lands at 0x8800 + 2 * 98 = 0x88C4.
    void set_map(int bg, int column, int row, uint16_t entry) {
        std::memcpy(memory() + 0x800 * (16 + bg) + 2 * (32 * row + column), &entry, 2);
    }
    // Background n shown at the given priority: 256 colours from character
    // block 0, or 16 colours from character block 1.
    void show(int n, int priority, bool colours_256 = true) {
        // Priority sits in the low bits, 0x80 selects 256 colours, 0x04 selects character block 1
        // and the screen block starts at bit 8. show(1, 1) therefore writes 0x1181.
        set_io16(0x008 + 2 * n, static_cast<uint16_t>(priority | (colours_256 ? 0x80 : 0x04) | (16 + n) << 8));
        // Adds this background's enable bit and keeps those already set; nothing here turns a
        // background off again.
        set_io16(0x000, static_cast<uint16_t>(get_io16(0x000) | 0x100 << n));
    }
    uint16_t at(int x, int row) const { return frame_buffer[row * 240 + x]; }
    static bool even_tile(int x) { return (x / 8) % 2 == 0; }

    const uint16_t colour[4] = {rgb(20, 10, 31), rgb(31, 5, 0), rgb(6, 30, 12), rgb(17, 17, 3)};
    const uint16_t backdrop = rgb(2, 4, 6);
};

TEST_P(effects_scene, blending_follows_the_drawing_order) {
    struct scene {
        const char* what;
        int priority[4]; // -1: not shown
        int eva, evb;
        // Expected pixel in BG0's even tile columns and in its odd ones.
        uint16_t even, odd;
    };
    const uint16_t c0 = colour[0], c1 = colour[1], c2 = colour[2];
    // A higher priority number is drawn earlier. Where BG0 is transparent the pass still mixes the
    // row, so BG1 is blended with itself and loses a little to truncation: at 6/10 its red 31
    // becomes 11 + 19 = 30. With BG1 on top, the odd columns mix it with the backdrop instead.
    const scene scenes[] = {
        {"BG1 then BG0: BG0 takes EVA, BG1 EVB", {0, 1, -1, -1}, 6, 10, blend_reference(c0, c1, 6, 10),
         blend_reference(c1, c1, 6, 10)},
        {"BG0 then BG1: BG1 takes EVA", {1, 0, -1, -1}, 6, 10, blend_reference(c1, c0, 6, 10),
         blend_reference(c1, backdrop, 6, 10)},
        {"BG1, BG2, BG0: nothing blended", {0, 2, 1, -1}, 6, 10, c0, c2},
        {"BG0 alone is never blended", {0, -1, -1, -1}, 6, 10, c0, backdrop},
        {"EVA 16, EVB 0 shows BG0 over BG1", {0, 1, -1, -1}, 16, 0, c0, c1},
        {"BG3 then BG0 with BG3 not a target", {0, -1, -1, 1}, 6, 10, c0, colour[3]},
    };
    for (const scene& s : scenes) {
        SCOPED_TRACE(s.what);
        // show only adds enable bits, so without a reset BG2 from one scene would still be visible
        // in the next.
        gpu_reset();
        lay_out();
        for (int n = 0; n < 4; ++n)
            if (s.priority[n] >= 0) show(n, s.priority[n]);
        blend_registers(0x0241, s.eva, s.evb); // first target BG0, second BG1
        // Draws rows 0 to 100, which covers both rows checked below.
        run_lines(101);
        for (int row : {0, 100})
            for (int x = 0; x < 240; ++x)
                ASSERT_EQ(at(x, row), even_tile(x) ? s.even : s.odd) << "x " << x << " row " << row;
    }
}

TEST_P(effects_scene, a_blended_16_colour_background_blends_its_own_row) {
    // BG0 in 16 colours over BG1: tile 1 (nibbles 1) in even columns, tile 2
    // (nibbles 0, palette entry 16) in odd ones, both from bank 1 and opaque.
    for (int i = 0; i < 32; ++i) memory()[0x4000 + 32 * 1 + i] = 0x11;
    for (int i = 0; i < 32; ++i) memory()[0x4000 + 32 * 2 + i] = 0x00;
    // Entries 0x1001 and 0x1002 carry palette bank 1 in the top four bits and the tile number in
    // the low ones. Map row 0 is enough for the single line drawn.
    for (int column = 0; column < 32; ++column) set_map(0, column, 0, column % 2 == 0 ? 0x1001 : 0x1002);
    // Bank 1 starts at entry 16, so nibble 0 is expected to show this colour, unlike index 0 in
    // the 256-colour scenes.
    palette()[16] = rgb(1, 2, 3);
    palette()[17] = rgb(30, 20, 10);
    show(0, 0, false);
    show(1, 1);
    blend_registers(0x0241, 9, 7);
    for (int i = 0; i < 240 * 160; ++i) aux_buffer[i] = 0x7FFF; // stale contents must not show
    run_lines(1);
    // BG0 is drawn last and takes EVA 9: in even columns red is 30 * 9 / 16 + 31 * 7 / 16 = 16 +
    // 13 = 29.
    for (int x = 0; x < 240; ++x)
        ASSERT_EQ(at(x, 0), blend_reference(even_tile(x) ? palette()[17] : palette()[16], colour[1], 9, 7)) << x;
}

TEST_P(effects_scene, brightness_applies_per_background_on_the_same_line) {
    using kernel_proofs::brightness_reference;
    show(0, 0);
    show(1, 1);
    set_io16(0x054, 8);

    // Decrease with BG0 the only first target: BG1 keeps the BG palette.
    set_io16(0x050, 0x00C1);
    // BG1 shows through BG0's transparent columns, so one row proves that the palette is chosen
    // anew for each background.
    run_lines(1); // row 0
    for (int x = 0; x < 240; ++x)
        ASSERT_EQ(at(x, 0), even_tile(x) ? brightness_reference(colour[0], 8, brightness_direction::decrease)
                                         : colour[1])
            << x;

    // Increase with no target bits: both backgrounds brightened.
    set_io16(0x050, 0x0080);
    // Drawing continues with the next line, so the register change takes effect between two rows
    // of the same frame.
    run_lines(1); // row 1
    for (int x = 0; x < 240; ++x)
        ASSERT_EQ(at(x, 1), brightness_reference(even_tile(x) ? colour[0] : colour[1], 8,
                                                 brightness_direction::increase))
            << x;
}

// A TEST_P body runs only for the parameters its suite is instantiated with, so the scene tests
// depend on this line. SetUp installs each entry's render_line.
PIXTREL_BOTH_RENDERERS(effects_scene);

} // namespace
