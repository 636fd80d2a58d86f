// Start-up, reset and shut-down of the plug-in.
#include <cstdint>
#include <cstring>

#include "pixtrel/pixtrel.h"
#include "plugin/host.h"
#include "plugin/host_window.h"
#include "plugin/identity.h"
#include "plugin/lifecycle.h"
#include "plugin/memory_map.h"
#include "plugin/state.h"

namespace {

constexpr uint32_t cpuid_mmx_bit = 1u << 23;
constexpr uint32_t cpuid_sse2_bit = 1u << 26;

} // namespace

const char* const error_no_mmx = "This program requires MMX to run";
const char* const error_no_memory = "Unable to allocate sufficient memory";

extern "C" uint8_t PIXTREL_STDCALL gpu_init(pixtrel_host_query_fn query) {
    // A host that starts again without gpu_close gets back what the earlier
    // start took (the memory, the window's device context) instead of losing
    // it; after a gpu_close this finds nothing to give back.
    release_plugin_memory();
    release_window_dc();
    host_query = query;
    current_line = 0;
    screen_width = frame_width;
    screen_height = frame_height;
    lines_per_frame = frame_lines;

    const uint32_t features = pt_cpuid_features();
    cpu_features.mmx = (features & cpuid_mmx_bit) ? 1 : 0;
    cpu_features.sse2 = (features & cpuid_sse2_bit) ? 1 : 0;
    if (!cpu_features.mmx) {
        error_text = error_no_mmx;
        return 0;
    }

    // Both allocations are made before either is tested; whichever succeeded
    // stays allocated until gpu_close.
    gpu_memory = static_cast<uint8_t*>(pt_alloc_memory_block(gpu_memory_size));
    frame_area = pt_alloc_zeroed(static_cast<std::size_t>(screen_width) * screen_height * 4 + 16);
    if (gpu_memory == nullptr || frame_area == nullptr) {
        error_text = error_no_memory;
        return 0;
    }
    // Clearing the low four bits and adding 16 gives a 16-byte boundary inside
    // the allocation whatever its own alignment.
    const uintptr_t area = reinterpret_cast<uintptr_t>(frame_area);
    frame_buffer = reinterpret_cast<uint16_t*>((area & ~static_cast<uintptr_t>(15)) + 16);
    aux_buffer = frame_buffer + screen_width * screen_height;

    start_plugin_renderer();

    name_host_window(reinterpret_cast<pt_window>(host_ask(host_code_window)));
    return 1;
}

extern "C" uint8_t PIXTREL_STDCALL gpu_reset(void) {
    // Before a successful gpu_init, or after gpu_close, there is nothing to
    // reset (and no callback to ask).
    if (!plugin_started()) return 0;
    host_irq = reinterpret_cast<pixtrel_host_irq_fn>(host_ask(host_code_irq_function));

    std::memset(gpu_memory, 0, gpu_memory_size);
    std::memset(frame_buffer, 0, frame_bytes);
    // Every sprite parked below the visible lines.
    for (uint32_t n = 0; n < oam_entries; ++n) gpu_memory[oam_offset + oam_entry_size * n] = 160;
    // No key pressed.
    gpu_memory[io_offset + reg_keyinput] = 0xFF;
    io_regs = gpu_memory + io_offset;

    frame_bitmap_info.masks[0] = 0x001F;
    frame_bitmap_info.masks[1] = 0x03E0;
    frame_bitmap_info.masks[2] = 0x7C00;

    current_line = 0;
    skip_counter = 0;

    counter_frequency = pt_counter_frequency();
    pace_baseline = pt_counter();
    reset_plugin_timing();
    return 1;
}

void release_plugin_memory() {
    pt_free(frame_area);
    pt_free_memory_block(gpu_memory);
    frame_area = nullptr;
    gpu_memory = nullptr;
    frame_buffer = nullptr;
    aux_buffer = nullptr;
    // The line entry points do nothing from here on.
    io_regs = nullptr;
}

extern "C" void PIXTREL_STDCALL gpu_close(void) {
    release_plugin_memory();
    release_window_dc();
}
