/*
 * Plays the part of a host: it calls the plug-in's exports one by one and brackets each with
 * trace_call and trace_return, so that whatever the plug-in asks for meanwhile is traced between
 * the two. record_scenes runs a whole session: start, then the scenes frame by frame, then finish,
 * which is also needed after a failed start. Memory changes go through write, which keeps `image`
 * in step with the block, so write_image can send just the differences. The callbacks reach the
 * session through the file's `host` pointer, so one session runs at a time.
 */
#include "recording_host.h"

#include <cstring>

#include "scene_kit.h"
#include "pixtrel/pixtrel.h"
#include "plugin/state.h"
#include "trace/trace_writer.h"
#include "ui/resource.h"

namespace {

// The callbacks get no context argument. start sets this before gpu_init, which may already query,
// and finish clears it after gpu_close.
recording_host* host = nullptr;

void PIXTREL_FASTCALL record_irq(uint8_t bit, uint8_t ie_low, uint32_t) {
    trace_irq(bit, ie_low, 0);
    // The H-blank handler scrolls BG0 by the line: a raster effect written
    // inside the host's function.
    if (bit == 2 && host->hblank_effect) {
        const uint16_t line = static_cast<uint16_t>(gpu_memory[PIXTREL_IO + 6]);
        const uint16_t scroll = static_cast<uint16_t>((line * 3) & 0x1FF);
        host->write(PIXTREL_IO + 0x10, &scroll, 2);
    }
}

pixtrel_value PIXTREL_STDCALL record_query(int32_t kind, int32_t code, pixtrel_value value, pixtrel_value) {
    pixtrel_value answer = 0;
    if (kind == 0 && code == 0x500) answer = reinterpret_cast<pixtrel_value>(&host->surface);
    if (kind == 0 && code == 0) answer = reinterpret_cast<pixtrel_value>(&record_irq);
    // frame() watches this count to learn that a frame has ended.
    if (kind == 1 && code == 0x203) host->notices += 1;
    trace_query(kind, code, value, answer);
    return answer;
}

// Without a window the client size is 0, and the buffers are filled in only once the plug-in has
// started. start takes its first keyframe before gpu_init.
trace_keyframe keyframe_now(const recording_host& h) {
    trace_keyframe k{};
    k.frame = h.frames_ended;
    k.started = plugin_started();
    k.running = h.running;
    k.has_window = host_window != nullptr;
    k.has_irq_function = host_irq != nullptr;
    k.skip_counter = skip_counter;
    k.client_width = host_window != nullptr ? h.surface.width : 0;
    k.client_height = host_window != nullptr ? h.surface.height : 0;
    k.settings = gpu_settings;
    if (k.started) {
        k.memory = gpu_memory;
        k.frame_buffer = frame_buffer;
        k.aux_buffer = aux_buffer;
    }
    return k;
}

} // namespace

// Nothing is checked: the block must exist and offset + length must stay within
// PIXTREL_MEMORY_SIZE. Leaving `image` out would make the next write_image compare against old
// bytes.
void recording_host::write(uint32_t offset, const void* bytes, uint32_t length) {
    std::memcpy(gpu_memory + offset, bytes, length);
    std::memcpy(image.data() + offset, bytes, length);
    trace_memory(offset, static_cast<const uint8_t*>(bytes), length);
}

// Compares with `image`, not with gpu_memory, so bytes the plug-in changed by itself are not
// noticed here.
void recording_host::write_image(const uint8_t* next) {
    // Runs of changed bytes, joined across gaps of fewer than 16.
    uint32_t at = 0;
    while (at < PIXTREL_MEMORY_SIZE) {
        if (next[at] == image[at]) {
            ++at;
            continue;
        }
        // `end` is one past the last changed byte, so equal bytes at the tail are not sent.
        // Changes at 100 and 110 become one write of 11 bytes; at 100 and 117, with 16 equal bytes
        // between, they become two writes.
        uint32_t end = at + 1, same = 0;
        for (uint32_t i = end; i < PIXTREL_MEMORY_SIZE && same < 16; ++i) {
            if (next[i] != image[i]) end = i + 1, same = 0;
            else same += 1;
        }
        write(at, next + at, end - at);
        at = end;
    }
}

bool recording_host::start(const recording_options& options) {
    host = this;
    hblank_effect = options.hblank_effect;
    pixels.assign(240 * 160, 0);
    surface = {};
    surface.width = 240;
    surface.height = 160;
    // The surface points into `pixels`, which must not be resized during the session.
    surface.pixels = pixels.data();
    image.assign(PIXTREL_MEMORY_SIZE, 0);
    gpu_settings = settings_start_values;
    trace_session_info info{};
    info.dll_name = "Pixtrel (recording test host)";
    info.dll_version = "1.0.0";
    info.host_path = "tests/trace/recording_host";
    info.mmx = 1;
    info.sse2 = 1;
    info.start_time = 1700000000;
    info.settings = gpu_settings;
    if (!trace_open(options.directory.c_str(), options.max_bytes, info, keyframe_now(*this))) return false;
    pieces.push_back(trace_path());

    trace_call(trace_gpu_init, reinterpret_cast<uintptr_t>(&record_query), 0, 0);
    const uint8_t ok = gpu_init(record_query);
    trace_return(trace_gpu_init, ok);
    if (ok != 1) return false;
    trace_call(trace_gpu_get, 0x206, 0, 0);
    trace_return(trace_gpu_get, gpu_get(0x206));
    trace_call(trace_gpu_reset, 0, 0, 0);
    const uint8_t reset = gpu_reset();
    trace_return(trace_gpu_reset, reset);
    running = reset == 1;
    // What gpu_reset left in the block is the baseline for the first write_image.
    std::memcpy(image.data(), gpu_memory, PIXTREL_MEMORY_SIZE);
    // Frames paced by the limit would make the tests slow; the replay
    // switches it off anyway.
    plugin_settings s = gpu_settings;
    s.limit_fps = 0;
    settings(s);
    return running;
}

// The old script is cleared first so that no earlier steps mix in, and the click comes last, after
// every control is set.
void recording_host::settings(const plugin_settings& s) {
    pixtrel_headless_dialog_clear_script();
    pixtrel_headless_dialog_select(s.frameskip);
    pixtrel_headless_dialog_set_check(IDC_LIMIT_FPS, s.limit_fps);
    pixtrel_headless_dialog_set_check(IDC_OBJ, s.obj_enabled);
    pixtrel_headless_dialog_set_check(IDC_COLOR_FULL, s.truncate_colors == 0);
    pixtrel_headless_dialog_set_check(IDC_COLOR_TRUNCATED, s.truncate_colors != 0);
    pixtrel_headless_dialog_set_check(IDC_SCALE_1X, s.output_scale == 1);
    pixtrel_headless_dialog_set_check(IDC_SCALE_2X, s.output_scale == 2);
    pixtrel_headless_dialog_click(1);
    trace_call(trace_gpu_config, 0, 0, 0);
    const int32_t result = gpu_config(nullptr);
    trace_return(trace_gpu_config, static_cast<uint32_t>(result));
    // Records what the dialog really left, which need not equal `s`.
    trace_settings(gpu_settings);
}

void recording_host::name_window(bool on) {
    const pixtrel_value w = on ? reinterpret_cast<pixtrel_value>(&surface) : 0;
    trace_call(trace_gpu_set, 0x500, w, 0);
    gpu_set(0x500, w, 0);
    trace_return(trace_gpu_set, 0);
    window_named = on;
}

void recording_host::frame() {
    for (int32_t line = 0; line < 228; ++line) {
        trace_call(trace_gpu_hblank, 0, 0, 0);
        gpu_hblank();
        trace_return(trace_gpu_hblank, 0);
        // Both counts are taken just before gpu_advance_line, so a difference afterwards belongs
        // to that call alone.
        const uint32_t notices_before = notices;
        const uint32_t blits_before = surface.blit_count;
        trace_call(trace_gpu_advance_line, 0, 0, 0);
        gpu_advance_line();
        trace_return(trace_gpu_advance_line, 0);
        if (notices != notices_before) {
            const bool presented = surface.blit_count != blits_before;
            // With truncated colours the picture is taken from aux_buffer, otherwise from
            // frame_buffer.
            const uint16_t* picture = gpu_settings.truncate_colors != 0 ? aux_buffer : frame_buffer;
            trace_frame_end(frames_ended, presented, presented ? picture : nullptr, window_named ? surface.width : 0,
                            window_named ? surface.height : 0);
            frames_ended += 1;
            if (trace_wants_new_piece()) {
                // Comes after the count goes up, so the keyframe carries the number of the frame
                // about to start: once frame 0 has ended, it says 1.
                trace_new_piece(keyframe_now(*this));
                if (trace_is_open()) pieces.push_back(trace_path());
            }
        }
    }
}

void recording_host::scene(uint32_t index, uint32_t frames) {
    const uint32_t plain = scene_kit::scene_count;
    // Indices 0 to 6 are the plain scenes and 7 to 11 the path scenes; a larger index is not
    // caught.
    const scene_kit::scene_info& info = index < plain ? scene_kit::scenes[index] : scene_kit::path_scenes[index - plain];
    // The scene over the block as gpu_reset leaves it, with the interrupts on.
    std::vector<uint8_t> next(PIXTREL_MEMORY_SIZE, 0);
    for (uint32_t n = 0; n < 128; ++n) next[PIXTREL_OAM + 8 * n] = 160;
    next[PIXTREL_IO + 0x130] = 0xFF;
    info.build(next.data());
    // With the H-blank effect DISPSTAT gets 0x18 and IE 3; without it, 0x08 and 1.
    scene_kit::put16(next.data(), PIXTREL_IO + scene_kit::io_dispstat, (hblank_effect ? 0x10 : 0) | 0x08);
    scene_kit::put16(next.data(), PIXTREL_IO + scene_kit::io_ie, (hblank_effect ? 2 : 0) | 1);
    // The plug-in's own status bits and VCOUNT stay as it keeps them.
    std::memcpy(next.data() + PIXTREL_IO + 6, gpu_memory + PIXTREL_IO + 6, 2);
    // Only the two low bits come from the plug-in: 0x18 with both of them set becomes 0x1B.
    next[PIXTREL_IO + 4] = static_cast<uint8_t>((next[PIXTREL_IO + 4] & ~3) | (gpu_memory[PIXTREL_IO + 4] & 3));
    write_image(next.data());
    for (uint32_t f = 0; f < frames; ++f) {
        if (info.step != nullptr) {
            // Starts from `image` because the H-blank handler has moved the BG0 scroll since; the
            // old `next` would put the earlier value back.
            std::memcpy(next.data(), image.data(), PIXTREL_MEMORY_SIZE);
            info.step(next.data(), f);
            write_image(next.data());
        }
        frame();
    }
}

// The trace closes after gpu_close has returned, so that the call and its queries are still
// recorded.
void recording_host::finish() {
    trace_call(trace_gpu_close, 0, 0, 0);
    gpu_close();
    trace_return(trace_gpu_close, 0);
    running = false;
    trace_close();
    gpu_settings = settings_start_values;
    host = nullptr;
}

std::vector<std::string> record_scenes(const recording_options& options, uint32_t first, uint32_t count,
                                       uint32_t frames) {
    recording_host h;
    if (!h.start(options)) {
        h.finish();
        return {};
    }
    for (uint32_t i = 0; i < count; ++i) {
        // With 7 scenes the change comes before the fourth and lasts to the end. A single scene
        // never gets it, as 1 / 2 is 0 and the count test fails.
        if (i == count / 2 && count > 1) {
            // Halfway: frameskip 1, the colour conversion and the stretched
            // picture, then a stretch without a window and with it again.
            h.settings({1, 0, 1, 1, 2});
            h.name_window(false);
            h.frame();
            h.name_window(true);
        }
        h.scene(first + i, frames);
    }
    h.finish();
    return h.pieces;
}
