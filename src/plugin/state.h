// The plug-in's process-wide state.  It exists once; every entry point runs
// on the host's thread, one call at a time.
#pragma once

#include <array>
#include <cstdint>

#include "platform/platform.h"
#include "pixtrel/pixtrel.h"

constexpr int32_t frame_width = 240;
constexpr int32_t frame_height = 160;
constexpr int32_t frame_pixels = frame_width * frame_height;
constexpr int32_t frame_bytes = frame_pixels * 2;
constexpr int32_t frame_lines = 228;

extern pt_module module_handle;

extern int32_t screen_width;
extern int32_t screen_height;
extern int32_t lines_per_frame;

struct cpu_feature_flags {
    uint8_t mmx;
    uint8_t sse2;
};
extern cpu_feature_flags cpu_features;

extern uint8_t* gpu_memory;
extern uint8_t* io_regs;
extern void* frame_area;
extern uint16_t* frame_buffer;
extern uint16_t* aux_buffer;

extern pixtrel_host_query_fn host_query;
extern pixtrel_host_irq_fn host_irq;
extern pt_window host_window;
extern pt_dc window_dc;
extern const char* error_text;

extern int32_t current_line;

// gpu_init has succeeded and gpu_close has not been called since.
inline bool plugin_started() { return gpu_memory != nullptr && frame_area != nullptr; }

// Frame output.
extern int32_t skip_counter;
extern pt_bitmap_info frame_bitmap_info;
extern pt_rect client_rect;
extern int64_t counter_frequency;
extern int64_t pace_baseline;
