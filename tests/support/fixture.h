// A host of the plug-in for the native tests: a callback that records what
// it was asked and told, an interrupt function that records the requests,
// and two window surfaces.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pixtrel/headless.h"
#include "pixtrel/pixtrel.h"

struct host_call {
    int32_t kind;
    int32_t code;
    pixtrel_value value;
    pixtrel_value zero;
};

struct irq_call {
    uint8_t bit;
    uint8_t ie_low;
    uint32_t vector;
    int32_t vcount;  // VCOUNT as the host saw it at the request
};

struct test_host {
    std::vector<host_call> calls;
    std::vector<irq_call> irqs;
    pixtrel_surface surface{};
    std::vector<uint32_t> surface_pixels;
    pixtrel_host_irq_fn irq_function = nullptr; // what (0, 0) answers
    pixtrel_surface* window = nullptr;          // what (0, 0x500) answers
    int32_t line_at_frame_end = -1;             // gpu_get(0x200) and VCOUNT at the
    int32_t vcount_at_frame_end = -1;           // last frame-end notice

    // Calls with the given kind and code.
    std::size_t count(int32_t kind, int32_t code) const;
};

// The host the current test talks to.
extern test_host* current_host;

pixtrel_value PIXTREL_STDCALL test_host_query(int32_t kind, int32_t code, pixtrel_value value, pixtrel_value zero);
void PIXTREL_FASTCALL test_host_irq(uint8_t bit, uint8_t ie_low, uint32_t vector);

// Sizes a surface to width x height and points it at the given pixels.
void make_surface(pixtrel_surface& surface, std::vector<uint32_t>& pixels, int32_t width, int32_t height);

// gpu_init and gpu_reset against a fresh test_host, with the settings at
// their start values; gpu_close afterwards.
class plugin_test : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The memory block and its I/O area.
    uint8_t* memory() const;
    uint8_t* io() const { return memory() + PIXTREL_IO; }
    void set_io16(uint32_t offset, uint16_t value);
    void set_io32(uint32_t offset, uint32_t value);
    uint16_t get_io16(uint32_t offset) const;

    // One whole frame of 228 lines, gpu_hblank then gpu_advance_line.
    void run_frame();
    // Lines up to and including the H-blank of `row` from the frame start.
    void run_lines(int32_t count);

    test_host host;
    bool started = false;
};
