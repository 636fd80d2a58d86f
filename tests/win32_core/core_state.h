// The plug-in's buffers for the 32-bit core tests, in static storage: the
// kernels and entry points run on them without gpu_init, so that the tests
// choose every path themselves.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "foreign_host/foreign_call.h"
#include "plugin/state.h"
#include "ui/settings.h"

class core_state : public ::testing::Test {
protected:
    void SetUp() override {
        alignas(16) static uint8_t memory[0x40000];
        alignas(16) static uint16_t frames[2 * 240 * 160];
        saved_features = cpu_features;
        gpu_memory = memory;
        io_regs = memory + 0x1D000;
        frame_buffer = frames;
        aux_buffer = frames + 240 * 160;
        screen_width = 240;
        screen_height = 160;
        gpu_settings = settings_start_values;
    }
    void TearDown() override {
        cpu_features = saved_features;
        gpu_settings = settings_start_values;
        gpu_memory = io_regs = nullptr;
        frame_buffer = aux_buffer = nullptr;
    }
    cpu_feature_flags saved_features{};
};

// Runs `body` at each of the four stack alignments a host built by another
// compiler can give: the kernels it calls are entered at ESP = 0, 4, 8 and
// 12 mod 16 in turn.
template <typename F>
void at_every_alignment(F body) {
    uint32_t seen = 0;
    for (uint32_t lower_by : stack_lowerings) {
        SCOPED_TRACE("stack lowered by " + std::to_string(lower_by));
        const std::string broken = run_on_lowered_stack(lower_by, [&] {
            seen |= 1u << stack_alignment_here();
            body();
        });
        EXPECT_EQ(broken, "");
    }
    EXPECT_EQ(seen, 0x1111u) << "entered at ESP = 0, 4, 8 and 12 mod 16";
}
