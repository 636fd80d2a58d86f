// A recording host for the native tests, the golden traces and the replay
// benchmark: it drives the plug-in (the native core) through the scene kit
// as a host does, and tells the trace writer what happens in the order the
// debug build's recorder does: each export's call, the queries and
// interrupt requests inside it with the host's memory changes inside its
// handlers, the return; memory changes between calls before the call that
// sees them; the settings after each dialog; the frame end with the
// presented picture; a new piece at the frame boundary when the writer asks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pixtrel/headless.h"
#include "scene_kit.h"
#include "ui/settings.h"

struct recording_options {
    std::string directory;
    uint64_t max_bytes = 64ull << 20;
    bool hblank_effect = true;  // H-blank interrupts whose handler scrolls BG0
    bool vblank_irq = true;
};

struct recording_host {
    pixtrel_surface surface{};
    std::vector<uint32_t> pixels;
    std::vector<uint8_t> image;  // the block as the host last wrote it
    std::vector<std::string> pieces;  // every piece opened, in order
    uint32_t frames_ended = 0;
    uint32_t notices = 0;
    bool hblank_effect = true;
    bool running = false;
    bool window_named = true;

    // trace_open and the start of the session (gpu_init, gpu_get(0x206),
    // gpu_reset); false when either failed.
    bool start(const recording_options& options);
    // Loads scene `index` of scene_kit::scenes (or the path scenes after
    // them) and runs `frames` frames of it, stepping it when it moves.
    void scene(uint32_t index, uint32_t frames);
    // One frame of 228 lines.
    void frame();
    // Changes the settings through the dialog (OK), recorded.
    void settings(const plugin_settings& s);
    // gpu_set(0x500) with the window or none.
    void name_window(bool on);
    // gpu_close and trace_close.
    void finish();

    // Host writes into the block between calls, recorded.
    void write(uint32_t offset, const void* bytes, uint32_t length);
    // Writes the differences between `image` and the block as it was.
    void write_image(const uint8_t* next);
};

// Records the standard session used by the golden traces and the tests:
// scenes `first` .. `first + count - 1`, `frames` frames each, with a
// settings change in the middle of the session.  Returns the pieces.
std::vector<std::string> record_scenes(const recording_options& options, uint32_t first, uint32_t count,
                                       uint32_t frames);

// Scenes record_scenes and recording_host::scene know: scene_kit::scenes,
// then scene_kit::path_scenes.
inline uint32_t scene_kit_scene_total() {
    return scene_kit::scene_count + sizeof scene_kit::path_scenes / sizeof scene_kit::path_scenes[0];
}
