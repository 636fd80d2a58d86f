// The plug-in's buffers for the 32-bit core tests, in static storage: the
// kernels and entry points run on them without gpu_init, so that the tests
// choose every path themselves.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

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
