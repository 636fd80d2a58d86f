/*
 * Defines the globals that the entry points, rendering and presentation share. All start at zero
 * or null, so plugin_started() stays false until both gpu_memory and frame_area are set.
 */
#include "plugin/state.h"

pt_module module_handle = nullptr;

int32_t screen_width = 0;
int32_t screen_height = 0;
int32_t lines_per_frame = 0;

cpu_feature_flags cpu_features = {0, 0};

uint8_t* gpu_memory = nullptr;
uint8_t* io_regs = nullptr;
void* frame_area = nullptr;
uint16_t* frame_buffer = nullptr;
uint16_t* aux_buffer = nullptr;

pixtrel_host_query_fn host_query = nullptr;
pixtrel_host_irq_fn host_irq = nullptr;
pt_window host_window = nullptr;
pt_dc window_dc = nullptr;
const char* error_text = nullptr;

int32_t current_line = 0;

int32_t skip_counter = 0;
pt_bitmap_info frame_bitmap_info = {};
pt_rect client_rect = {};
int64_t counter_frequency = 0;
int64_t pace_baseline = 0;
