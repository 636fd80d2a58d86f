// The native target: a plug-in's core linked into the tool (the classic one
// into pixtrel-replay, the complete one into pixtrel-replay-complete; the
// comparison of its renderer with the reference is target_compare_*.cpp),
// its window a headless surface.  The surface is 480 x 340 whatever the recording's
// client area was: a picture at output scale 1 lands in its top-left
// 240 x 160, one at scale 2 is stretched to exactly 480 x 320 (the blit
// leaves the bottom 20 rows), and every second pixel of it is the picture.
#include <cstring>

#include "pixtrel/headless.h"
#include "pixtrel/pixtrel.h"
#include "plugin/state.h"
#include "replay_target.h"
#include "ui/resource.h"

namespace {

constexpr int32_t window_width = 480;
constexpr int32_t window_height = 340;
uint32_t window_pixels[window_width * window_height];
pixtrel_surface window = {window_width, window_height, window_pixels, 0, 0, 0, 0};
// The surface's blit count as of the last target_presentations call; only the growth since then is
// reported.
uint32_t blits_seen = 0;

// The host callback that target_call hands to gpu_init. The fourth argument is dropped, as
// replay_host_query takes three.
pixtrel_value PIXTREL_STDCALL query(int32_t kind, int32_t code, pixtrel_value value, pixtrel_value) {
    return static_cast<pixtrel_value>(replay_host_query(kind, code, value));
}

void PIXTREL_FASTCALL irq(uint8_t bit, uint8_t ie_low, uint32_t) { replay_host_irq(bit, ie_low); }

} // namespace

// The core is linked in, so there is nothing to load: path and renderer are ignored and error is
// left as it was.
bool target_load(const std::string&, trace_format::trace_renderer, std::string&) { return true; }

void target_unload() {}

// Recorded 64-bit arguments are narrowed to what each export takes. Exports without a result, and
// a value outside the switch, give 0.
uint64_t target_call(trace_export which, uint64_t arg0, uint64_t arg1) {
    switch (which) {
    case trace_gpu_init: return gpu_init(query);
    case trace_gpu_reset: return gpu_reset();
    case trace_gpu_close: gpu_close(); return 0;
    case trace_gpu_get: return gpu_get(static_cast<int32_t>(arg0));
    case trace_gpu_set: gpu_set(static_cast<int32_t>(arg0), static_cast<pixtrel_value>(arg1), 0); return 0;
    // The cast to 32 bits first keeps a negative result from being sign-extended: -1 would come
    // back as 0xFFFFFFFF.
    case trace_gpu_config: return static_cast<uint32_t>(gpu_config(nullptr));
    case trace_gpu_hblank: gpu_hblank(); return 0;
    case trace_gpu_advance_line: gpu_advance_line(); return 0;
    }
    return 0;
}

// Null until the plug-in has started, so a caller must test it before reading or writing the
// block.
uint8_t* target_memory() { return plugin_started() ? gpu_memory : nullptr; }
uint64_t target_window() { return reinterpret_cast<uintptr_t>(&window); }
uint64_t target_irq_function() { return reinterpret_cast<uintptr_t>(&irq); }

// Settings go in through the plug-in's own dialog: the answers are scripted first, then gpu_config
// runs the dialog, then gpu_settings is read back to see that they arrived.
bool target_apply_settings(const plugin_settings& s, std::string& error) {
    // Steps left by an earlier call that failed halfway would otherwise be played before these.
    pixtrel_headless_dialog_clear_script();
    // Both boxes of a pair are set, one on and one off: output_scale 2 clears IDC_SCALE_1X and
    // checks IDC_SCALE_2X. The first step refused ends the chain, and gpu_config is then not
    // called.
    const bool scripted = pixtrel_headless_dialog_select(s.frameskip) &&
                          pixtrel_headless_dialog_set_check(IDC_LIMIT_FPS, s.limit_fps != 0) &&
                          pixtrel_headless_dialog_set_check(IDC_OBJ, s.obj_enabled != 0) &&
                          pixtrel_headless_dialog_set_check(IDC_COLOR_FULL, s.truncate_colors == 0) &&
                          pixtrel_headless_dialog_set_check(IDC_COLOR_TRUNCATED, s.truncate_colors != 0) &&
                          pixtrel_headless_dialog_set_check(IDC_SCALE_1X, s.output_scale == 1) &&
                          pixtrel_headless_dialog_set_check(IDC_SCALE_2X, s.output_scale == 2) &&
                          pixtrel_headless_dialog_click(1);
    if (!scripted || gpu_config(nullptr) != 0) {
        error = "the dialog did not take the settings";
        return false;
    }
    // Flags are compared by value, not as true or false, so s must hold the very values the dialog
    // stores.
    if (gpu_settings.frameskip != s.frameskip || gpu_settings.limit_fps != s.limit_fps ||
        gpu_settings.obj_enabled != s.obj_enabled || gpu_settings.truncate_colors != s.truncate_colors ||
        gpu_settings.output_scale != s.output_scale) {
        error = "the dialog left other settings than asked for";
        return false;
    }
    return true;
}

// Copies the keyframe straight into the core's buffers, so the unnamed limits string is left
// alone. k's three pointers must cover the full sizes copied; its running, window and IRQ flags
// are not applied here.
bool target_restore(const trace_keyframe& k, std::string&, std::string& error) {
    if (!plugin_started()) {
        error = "gpu_init failed";
        return false;
    }
    std::memcpy(gpu_memory, k.memory, PIXTREL_MEMORY_SIZE);
    std::memcpy(frame_buffer, k.frame_buffer, 240 * 160 * 2);
    std::memcpy(aux_buffer, k.aux_buffer, 240 * 160 * 2);
    skip_counter = k.skip_counter;
    return true;
}

// Packs the block, the frame buffer and the auxiliary buffer end to end into state, 76,800 bytes
// for each of the last two. k's pointers lead into state, so they hold only while its storage
// stays put; keep_checkpoint in view_index.cpp sets them again after moving it.
bool target_snapshot(trace_keyframe& k, std::vector<uint8_t>& state) {
    if (!plugin_started()) return false;
    state.resize(PIXTREL_MEMORY_SIZE + 2 * 240 * 160 * 2);
    std::memcpy(state.data(), gpu_memory, PIXTREL_MEMORY_SIZE);
    std::memcpy(state.data() + PIXTREL_MEMORY_SIZE, frame_buffer, 240 * 160 * 2);
    std::memcpy(state.data() + PIXTREL_MEMORY_SIZE + 240 * 160 * 2, aux_buffer, 240 * 160 * 2);
    k.started = true;
    k.running = io_regs != nullptr;
    k.has_window = host_window != nullptr;
    k.has_irq_function = host_irq != nullptr;
    k.skip_counter = skip_counter;
    k.memory = state.data();
    k.frame_buffer = reinterpret_cast<const uint16_t*>(state.data() + PIXTREL_MEMORY_SIZE);
    k.aux_buffer = reinterpret_cast<const uint16_t*>(state.data() + PIXTREL_MEMORY_SIZE + 240 * 160 * 2);
    return true;
}

// Each call uses up what it reports: with 5 blits counted and 3 seen it returns 2, and 0 if asked
// again at once.
int32_t target_presentations() {
    const int32_t n = static_cast<int32_t>(window.blit_count - blits_seen);
    blits_seen = window.blit_count;
    return n;
}

bool target_picture(int32_t scale, uint16_t* picture) {
    // Any scale but 2 is read as 1. At scale 2 the last pixel read is (478, 318), still inside the
    // picture.
    const int32_t step = scale == 2 ? 2 : 1;
    for (int32_t y = 0; y < 160; ++y) {
        for (int32_t x = 0; x < 240; ++x) {
            const uint32_t p = window_pixels[(y * step) * window_width + x * step];
            // Keeps the top five bits of each channel and puts red lowest: 0x00FF8040 gives r 31,
            // g 16, b 8, stored as 0x221F.
            const uint32_t r = (p >> 16 & 0xFF) >> 3, g = (p >> 8 & 0xFF) >> 3, b = (p & 0xFF) >> 3;
            picture[y * 240 + x] = static_cast<uint16_t>(r | g << 5 | b << 10);
        }
    }
    return true;
}
