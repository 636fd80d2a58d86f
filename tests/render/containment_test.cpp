// Over many random register and memory states: composing a row writes only
// that row of frame_buffer, at most that row of aux_buffer, and nothing of
// the memory block but DISPCNT bit 10 in the bitmap modes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "plugin/state.h"
#include "render/render.h"
#include "render/render_state.h"
#include "support/render_fixture.h"
#include "ui/settings.h"

namespace {

constexpr uint32_t memory_size = 0x40000;
constexpr uint32_t dispcnt_high = 0x1D001; // DISPCNT bits 8-15
constexpr std::size_t area_bytes = 240 * 160 * 4 + 16;

class containment : public render_test {
protected:
    std::mt19937 rng{20240611};

    uint32_t next() { return rng(); }
    uint32_t below(uint32_t n) { return rng() % n; }
    bool chance(uint32_t percent) { return below(100) < percent; }

    // Random bytes everywhere, then registers biased towards the cases that
    // draw: a random mode, often visible sprites, often an effect with
    // single-layer targets, extreme affine values now and then.
    void randomise() {
        uint8_t* m = memory();
        for (uint32_t i = 0; i < memory_size; i += 4) {
            const uint32_t v = next();
            std::memcpy(m + i, &v, 4);
        }
        uint16_t dispcnt = static_cast<uint16_t>((next() & 0xFFF8) | below(8));
        if (chance(70)) dispcnt |= 0x1000;
        set_io16(0x00, dispcnt);
        if (chance(60)) {
            const uint16_t first = static_cast<uint16_t>(1u << below(5));
            const uint16_t second = static_cast<uint16_t>(1u << below(5));
            set_io16(0x50, static_cast<uint16_t>(below(4) << 6 | first | second << 8 | (next() & 0xE020)));
        }
        const uint32_t extremes[] = {0x07FFFFFF, 0x08000000, 0x0FFFFFFF, 0xFFFFFFFF, 0};
        if (chance(30)) set_io32(0x28, extremes[below(5)]);
        if (chance(30)) set_io32(0x2C, extremes[below(5)]);
        const uint16_t steps[] = {0x7FFF, 0x8000, 0xFFFF, 0x0100, 0};
        for (uint32_t reg = 0x20; reg <= 0x26; reg += 2)
            if (chance(30)) set_io16(reg, steps[below(5)]);
        // Parts of the OAM on visible rows and near the right edge.
        for (int k = 0; k < 128; ++k) {
            uint8_t* e = m + 0x20000 + 8 * k;
            if (chance(50)) e[0] = static_cast<uint8_t>(below(170));
            if (chance(30)) {
                const uint16_t x = static_cast<uint16_t>(180 + below(60));
                e[2] = static_cast<uint8_t>(x);
                e[3] = static_cast<uint8_t>((e[3] & 0xFE) | (x >> 8));
            }
        }

        // The compositor's own state as earlier lines may have left it.
        bg2_latched_x = chance(50) ? (io_read32_here(0x28) & 0x0FFFFFFF) : next();
        bg2_latched_y = chance(50) ? (io_read32_here(0x2C) & 0x0FFFFFFF) : next();
        bg2_ref_x = static_cast<int32_t>(next());
        bg2_ref_y = static_cast<int32_t>(next());
        bg2_pb = static_cast<int16_t>(next());
        bg2_pd = static_cast<int16_t>(next());
        layers_drawn = 0;
        last_drawn_layer = static_cast<int32_t>(below(6)) - 1;

        gpu_settings.frameskip = static_cast<int32_t>(below(6));
        skip_counter = chance(85) ? gpu_settings.frameskip : static_cast<int32_t>(below(6));
        gpu_settings.obj_enabled = chance(85) ? 1 : 0;
        cpu_features.sse2 = chance(50) ? 1 : 0;

        for (std::size_t i = 0; i < area_bytes; ++i) area()[i] = static_cast<uint8_t>(next());
    }
    uint32_t io_read32_here(uint32_t offset) {
        uint32_t v;
        std::memcpy(&v, io() + offset, 4);
        return v;
    }
    uint8_t* area() { return static_cast<uint8_t*>(frame_area); }

    // Checks that, of frame_area, only row r of frame_buffer and of aux_buffer
    // changed, and of the memory block only the bits in `allowed` of the high
    // byte of DISPCNT.
    void expect_contained(int r, const std::vector<uint8_t>& memory_before, const std::vector<uint8_t>& area_before,
                          uint8_t allowed) {
        const uint8_t* m = memory();
        for (uint32_t i = 0; i < memory_size; ++i) {
            if (i == dispcnt_high) {
                ASSERT_EQ(m[i] & ~allowed, memory_before[i] & ~allowed) << "DISPCNT";
                continue;
            }
            ASSERT_EQ(m[i], memory_before[i]) << "memory block offset " << std::hex << i;
        }
        const auto* frame_row_start = reinterpret_cast<const uint8_t*>(frame_buffer + 240 * r);
        const auto* aux_row_start = reinterpret_cast<const uint8_t*>(aux_buffer + 240 * r);
        const uint8_t* a = area();
        for (std::size_t i = 0; i < area_bytes; ++i) {
            const uint8_t* p = a + i;
            const bool in_rows = (p >= frame_row_start && p < frame_row_start + 480) ||
                                 (p >= aux_row_start && p < aux_row_start + 480);
            if (in_rows) continue;
            ASSERT_EQ(a[i], area_before[i]) << "frame area byte " << i << ", row " << r;
        }
    }
};

TEST_P(containment, a_composed_row_changes_nothing_else) {
    int drawn_bitmap_rows = 0, drawn_tiled_rows = 0;
    for (int state = 0; state < 400; ++state) {
        SCOPED_TRACE(state);
        randomise();
        const int r = static_cast<int>(below(160));
        const uint16_t dispcnt = get_io16(0x00);
        const bool bitmap_mode = (dispcnt & 7) >= 3;
        const bool drawn = skip_counter == gpu_settings.frameskip;
        const std::vector<uint8_t> memory_before(memory(), memory() + memory_size);
        const std::vector<uint8_t> area_before(area(), area() + area_bytes);

        current_line = r + 1;
        renderer().render_line();
        ASSERT_EQ(current_line, r + 1);
        current_line = 0;

        expect_contained(r, memory_before, area_before, (bitmap_mode && drawn) ? 0x04 : 0x00);
        if (bitmap_mode && drawn) {
            EXPECT_TRUE(memory()[dispcnt_high] & 0x04);
        }
        if (HasFatalFailure()) return;
        drawn_bitmap_rows += bitmap_mode && drawn;
        drawn_tiled_rows += !bitmap_mode && drawn;
    }
    // The random states reached both families.
    EXPECT_GT(drawn_bitmap_rows, 50);
    EXPECT_GT(drawn_tiled_rows, 50);
}

TEST_P(containment, a_background_drawn_at_any_point_of_the_line_changes_only_its_rows) {
    int blended = 0;
    for (int state = 0; state < 300; ++state) {
        SCOPED_TRACE(state);
        randomise();
        const int r = static_cast<int>(below(160));
        const int32_t layer = static_cast<int32_t>(below(4));
        layers_drawn = static_cast<int32_t>(below(4));
        // Alpha between this background and the one before it, half the time.
        if (chance(50)) {
            const uint16_t partner = static_cast<uint16_t>(below(4));
            set_io16(0x50, static_cast<uint16_t>(0x40 | 1u << layer | 1u << (8 + partner)));
            last_drawn_layer = partner;
            blended += layers_drawn != 0;
        }
        const std::vector<uint8_t> memory_before(memory(), memory() + memory_size);
        const std::vector<uint8_t> area_before(area(), area() + area_bytes);
        const int32_t drawn_before = layers_drawn;

        current_line = r + 1;
        renderer().draw_text_bg(layer);
        ASSERT_EQ(current_line, r + 1);
        current_line = 0;

        EXPECT_EQ(layers_drawn, drawn_before + 1);
        EXPECT_EQ(last_drawn_layer, layer);
        expect_contained(r, memory_before, area_before, 0x00);
        if (HasFatalFailure()) return;
    }
    EXPECT_GT(blended, 50);
}

PIXTREL_BOTH_RENDERERS(containment);

} // namespace
