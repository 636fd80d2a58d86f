// Start-up, reset and shut-down.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "pixtrel/headless.h"
#include "plugin/memory_map.h"
#include "plugin/state.h"
#include "render/render_state.h"
#include "support/fixture.h"
#include "ui/settings.h"

namespace {

// Drives gpu_init, gpu_reset and gpu_close through good, failed, repeated and out-of-order starts
// and checks what the plug-in holds after them. startup_test makes the calls itself under a
// scripted CPUID value and scripted allocation failures, and reads the outcome from the byte,
// allocation and device-context counts and from the calls logged in host. It closes the plug-in
// and undoes the scripted values after each test, because that state is global. reset_test takes a
// running plug-in from plugin_test, dirties its state and looks at what gpu_reset restores and
// what it leaves.
constexpr int64_t mmx_and_sse2 = (1 << 23) | (1 << 26);

class startup_test : public ::testing::Test {
protected:
    void SetUp() override {
        pixtrel_headless_fail_allocations(0);
        make_surface(host.surface, host.surface_pixels, 320, 240);
        host.window = &host.surface;
        current_host = &host;
    }
    void TearDown() override {
        // Runs after tests that have already closed or never started successfully, so gpu_close
        // has to tolerate a repeated call. current_host is cleared only after it.
        gpu_close();
        pixtrel_headless_set_cpuid_edx(-1);
        pixtrel_headless_fail_allocations(0);
        current_host = nullptr;
    }
    std::string error() const {
        const char* text = reinterpret_cast<const char*>(gpu_get(0x601));
        // gpu_get returns 0 when there is no failure text, and building a std::string from a null
        // pointer is undefined, hence the substitute.
        return text != nullptr ? text : "(null)";
    }
    test_host host;
};

TEST_F(startup_test, without_mmx_refuses_before_allocating) {
    pixtrel_headless_set_cpuid_edx(1 << 26); // SSE2 alone is not enough
    const uint64_t before = pixtrel_headless_allocation_count();
    EXPECT_EQ(gpu_init(test_host_query), 0);
    EXPECT_EQ(error(), "This program requires MMX to run");
    EXPECT_EQ(pixtrel_headless_allocation_count(), before);
    EXPECT_TRUE(host.calls.empty()) << "the window is asked for only after the allocations";
}

TEST_F(startup_test, reads_both_feature_flags) {
    const struct {
        int64_t edx;
        // edx is 64 bits wide, so 0xFFFFFFFF arrives as 4294967295, all feature bits set, and
        // stays distinct from the -1 that TearDown passes.
        uint8_t mmx, sse2;
    } cases[] = {{mmx_and_sse2, 1, 1}, {1 << 23, 1, 0}, {0xFFFFFFFF, 1, 1}};
    for (const auto& c : cases) {
        pixtrel_headless_set_cpuid_edx(c.edx);
        ASSERT_EQ(gpu_init(test_host_query), 1);
        EXPECT_EQ(cpu_features.mmx, c.mmx);
        EXPECT_EQ(cpu_features.sse2, c.sse2);
        gpu_close();
    }
}

TEST_F(startup_test, failed_allocation_keeps_the_other_until_close) {
    // Bit 0 fails the memory block, bit 1 the frame area.
    for (uint32_t mask : {1u, 2u, 3u}) {
        SCOPED_TRACE(mask);
        pixtrel_headless_set_cpuid_edx(mmx_and_sse2);
        const uint64_t before = pixtrel_headless_allocation_count();
        pixtrel_headless_fail_allocations(mask);
        EXPECT_EQ(gpu_init(test_host_query), 0);
        EXPECT_EQ(error(), "Unable to allocate sufficient memory");
        // Each buffer is tried even if the other fails: mask 1 leaves the 153,616-byte frame area,
        // mask 2 the 262,144-byte memory block, mask 3 nothing. A failed request does not add to
        // the allocation count checked below.
        const uint64_t expected_held = (mask == 1 ? 153616u : 0u) + (mask == 2 ? 0x40000u : 0u);
        EXPECT_EQ(pixtrel_headless_bytes_held(), expected_held);
        EXPECT_EQ(pixtrel_headless_allocation_count() - before, mask == 3 ? 0u : 1u);
        EXPECT_TRUE(host.calls.empty());
        gpu_close();
        EXPECT_EQ(pixtrel_headless_bytes_held(), 0u);
    }
}

TEST_F(startup_test, starts_and_closes) {
    const uint32_t dcs = pixtrel_headless_dc_count();
    ASSERT_EQ(gpu_init(test_host_query), 1);
    EXPECT_EQ(gpu_get(0x601), 0u) << "no failure text after a good start";
    EXPECT_EQ(pixtrel_headless_bytes_held(), 0x40000u + 153616u);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].kind, 0);
    EXPECT_EQ(host.calls[0].code, 0x500);
    EXPECT_EQ(host.calls[0].value, 0u);
    EXPECT_EQ(host.calls[0].zero, 0u);
    EXPECT_EQ(host_window, &host.surface);
    EXPECT_EQ(window_dc, &host.surface);
    // The DC count only grows, so it is compared with its value before the start, while the held
    // count is the number not yet given back.
    EXPECT_EQ(pixtrel_headless_dc_count(), dcs + 1);
    EXPECT_EQ(pixtrel_headless_dcs_held(), 1u);

    // Both buffers on 16-byte boundaries, 76,800 bytes apart, inside the area.
    const auto area = reinterpret_cast<uintptr_t>(frame_area);
    const auto frame = reinterpret_cast<uintptr_t>(frame_buffer);
    EXPECT_EQ(frame % 16, 0u);
    EXPECT_GT(frame, area);
    // The frame starts at the next 16-byte boundary strictly above the area: 8 bytes in if the
    // area's address ends in 8, a full 16 if it is already aligned. That worst case still fits,
    // since 16 + 2 * 76,800 = 153,616.
    EXPECT_LE(frame, area + 16);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aux_buffer), frame + 76800);
    EXPECT_LE(reinterpret_cast<uintptr_t>(aux_buffer) + 76800, area + 153616);
    if (area % 16 == 0) {
        EXPECT_EQ(frame, area + 16);
    }

    gpu_close();
    EXPECT_EQ(pixtrel_headless_bytes_held(), 0u);
    EXPECT_EQ(pixtrel_headless_dcs_held(), 0u) << "the window's device context is given back";
}

TEST_F(startup_test, starting_again_without_close_gives_back_the_earlier_start) {
    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE(start);
        ASSERT_EQ(gpu_init(test_host_query), 1);
        EXPECT_EQ(pixtrel_headless_bytes_held(), 0x40000u + 153616u);
        EXPECT_EQ(pixtrel_headless_dcs_held(), 1u);
    }
    // A start that fails after a good one holds only what it took itself.
    pixtrel_headless_fail_allocations(1);
    EXPECT_EQ(gpu_init(test_host_query), 0);
    EXPECT_EQ(pixtrel_headless_bytes_held(), 153616u);
    // The earlier start's device context has been released, and the failed start stops before it
    // asks for a window.
    EXPECT_EQ(pixtrel_headless_dcs_held(), 0u);
    gpu_close();
    EXPECT_EQ(pixtrel_headless_bytes_held(), 0u);
}

TEST_F(startup_test, a_host_with_no_window_gets_no_device_context) {
    host.window = nullptr;
    ASSERT_EQ(gpu_init(test_host_query), 1);
    EXPECT_EQ(window_dc, nullptr);
    EXPECT_EQ(pixtrel_headless_dcs_held(), 0u);
    gpu_close();
    EXPECT_EQ(pixtrel_headless_dcs_held(), 0u);
}

// A host that drives lines or resets before gpu_init, after gpu_close, or
// after a failed start: nothing happens and nothing is called.
TEST_F(startup_test, line_and_reset_entry_points_do_nothing_outside_init_and_close) {
    // Two frames' worth of lines would pass a frame end if the entry points did any work, so a
    // stray notice would show up in host.calls and a stray step in current_line.
    const auto untouched = [&](const char* when) {
        SCOPED_TRACE(when);
        const size_t calls = host.calls.size();
        EXPECT_EQ(gpu_reset(), 0);
        for (int i = 0; i < 2 * 228; ++i) {
            gpu_hblank();
            gpu_advance_line();
        }
        EXPECT_EQ(host.calls.size(), calls) << "no callback, no frame-end notice";
        EXPECT_EQ(current_line, 0);
    };
    // current_line is a global that an earlier test may have moved, and the check below compares
    // it with 0.
    current_line = 0;
    untouched("before gpu_init");
    ASSERT_EQ(gpu_init(test_host_query), 1);
    gpu_close();
    untouched("after gpu_close");
    // Mask 2 fails only the frame area. The memory block is then held, yet the plug-in must still
    // count as not started.
    pixtrel_headless_fail_allocations(2);
    EXPECT_EQ(gpu_init(test_host_query), 0);
    untouched("after a failed gpu_init");
    gpu_close();

    // Started but not yet reset: the lines wait for the first gpu_reset.
    ASSERT_EQ(gpu_init(test_host_query), 1);
    const size_t calls = host.calls.size();
    gpu_hblank();
    gpu_advance_line();
    EXPECT_EQ(host.calls.size(), calls);
    EXPECT_EQ(current_line, 0);
    EXPECT_EQ(gpu_reset(), 1);
    gpu_hblank();
    gpu_advance_line();
    EXPECT_EQ(current_line, 1);
}

class reset_test : public plugin_test {};

TEST_F(reset_test, clears_the_block_parks_sprites_and_releases_keys) {
    // Nonzero fill patterns make sure that every zero found afterwards was written by gpu_reset
    // and was not there already.
    std::memset(memory(), 0x5A, PIXTREL_MEMORY_SIZE);
    std::memset(frame_buffer, 0x33, 76800);
    std::memset(aux_buffer, 0x44, 76800);
    current_line = 99;
    skip_counter = 3;
    layers_drawn = 2;
    last_drawn_layer = 1;
    ASSERT_EQ(gpu_reset(), 1);

    const uint8_t* m = memory();
    for (uint32_t i = 0; i < PIXTREL_MEMORY_SIZE; ++i) {
        uint8_t expected = 0;
        // The first byte of each of the 128 eight-byte entries from 0x20000 holds 160, the first
        // row below the 160-line screen; the other seven bytes are 0.
        if (i >= 0x20000 && i < 0x20400 && (i - 0x20000) % 8 == 0) expected = 160;
        // This is offset 0x130 from io_regs. Only the low byte is set; 0x1D131 must read 0.
        if (i == 0x1D130) expected = 0xFF;
        ASSERT_EQ(m[i], expected) << "offset 0x" << std::hex << i;
    }
    for (int i = 0; i < 38400; ++i) ASSERT_EQ(frame_buffer[i], 0) << i;
    for (int i = 0; i < 38400; ++i) ASSERT_EQ(aux_buffer[i], 0x4444) << "aux_buffer keeps its contents";
    EXPECT_EQ(gpu_get(0x200), 0u);
    EXPECT_EQ(skip_counter, 0);
    EXPECT_EQ(layers_drawn, 0);
    EXPECT_EQ(last_drawn_layer, -1);
    EXPECT_EQ(io_regs, m + 0x1D000);
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(layer_table[k].layer, k);
        EXPECT_EQ(layer_table[k].priority, k);
    }
    // The masks stand in red, green, blue order, so red is the lowest five bits of a pixel.
    EXPECT_EQ(frame_bitmap_info.masks[0], 0x001Fu);
    EXPECT_EQ(frame_bitmap_info.masks[1], 0x03E0u);
    EXPECT_EQ(frame_bitmap_info.masks[2], 0x7C00u);
}

TEST_F(reset_test, asks_for_the_interrupt_function_and_restarts_the_clock) {
    int64_t now = 5000;
    // The clock is passed as a lambda without captures, which can reach a static pointer but not
    // the local now.
    static int64_t* clock = nullptr;
    clock = &now;
    pixtrel_headless_set_clock([] { return *clock; }, 1234);
    // Calls made during the fixture's own start are dropped, so that calls[0] is the one gpu_reset
    // makes.
    host.calls.clear();
    ASSERT_EQ(gpu_reset(), 1);
    ASSERT_EQ(host.calls.size(), 1u);
    EXPECT_EQ(host.calls[0].kind, 0);
    EXPECT_EQ(host.calls[0].code, 0);
    EXPECT_EQ(host_irq, &test_host_irq);
    EXPECT_EQ(counter_frequency, 1234);
    EXPECT_EQ(pace_baseline, 5000);
}

TEST_F(reset_test, leaves_the_settings_alone) {
    gpu_settings = {4, 0, 0, 1, 2};
    ASSERT_EQ(gpu_reset(), 1);
    gpu_close();
    // The fixture's flag is kept in step by hand: it stays false between the close and the next
    // successful start, also if that start fails and the ASSERT leaves the test.
    started = false;
    ASSERT_EQ(gpu_init(test_host_query), 1);
    started = true;
    EXPECT_EQ(gpu_settings.frameskip, 4);
    EXPECT_EQ(gpu_settings.limit_fps, 0);
    EXPECT_EQ(gpu_settings.obj_enabled, 0);
    EXPECT_EQ(gpu_settings.truncate_colors, 1);
    EXPECT_EQ(gpu_settings.output_scale, 2);
}

} // namespace
