/*
 * Starts, drives and stops the plug-in for a benchmark. The session's constructor picks the window
 * that host_query reports, writes the settings and then starts the plug-in; load and run_frame
 * need that session alive. The window pointer and the settings are shared by the whole program, so
 * two sessions must not overlap.
 */
#include "bench_host.h"

#include "pixtrel/headless.h"
#include "pixtrel/pixtrel.h"
#include "plugin/state.h"
#include "ui/settings.h"

namespace pixtrel_bench {
namespace {

uint32_t surface_pixels[240 * 160];
pixtrel_surface surface = {240, 160, surface_pixels, 0, 0, 0, 0};
pixtrel_surface* host_window = nullptr;

void PIXTREL_FASTCALL ignore_irq(uint8_t, uint8_t, uint32_t) {}

pixtrel_value PIXTREL_STDCALL host_query(int32_t kind, int32_t code, pixtrel_value, pixtrel_value) {
    if (kind == 0 && code == 0x500) return reinterpret_cast<pixtrel_value>(host_window);
    if (kind == 0 && code == 0) return reinterpret_cast<pixtrel_value>(&ignore_irq);
    return 0;
}

} // namespace

plugin_session::plugin_session(bench_window window) {
    host_window = window == bench_window::surface ? &surface : nullptr;
    gpu_settings = settings_start_values;
    gpu_settings.limit_fps = 0;
    pixtrel_headless_set_cpuid_edx(-1);
    // host_query answers from host_window, so the pointer is set before this call. gpu_reset is
    // not tried when gpu_init fails.
    started_ = gpu_init(host_query) == 1 && gpu_reset() == 1;
}

plugin_session::~plugin_session() {
    gpu_close();
    gpu_settings = settings_start_values;
}

uint8_t* plugin_session::memory() const { return reinterpret_cast<uint8_t*>(gpu_get(PIXTREL_GET_MEMORY)); }

void plugin_session::load(const scene_info& scene) {
    gpu_reset();
    scene.build(memory());
}

void run_frame() {
    for (int32_t line = 0; line < 228; ++line) {
        gpu_hblank();
        gpu_advance_line();
    }
}

// The session does not zero this count, so callers compare two readings.
uint32_t surface_blits() { return surface.blit_count; }

uint32_t lit_pixels() {
    uint32_t n = 0;
    for (int32_t i = 0; i < frame_pixels; ++i) n += frame_buffer[i] != 0 ? 1 : 0;
    return n;
}

} // namespace pixtrel_bench
