// trace_scene_recorder: sessions of the scene kit recorded by the debug
// library itself (the native pixtrel_debug_core), for the trace tests.  It
// is a host: it answers the plug-in's queries with its window and interrupt
// function, writes each scene into the memory block between frames, scrolls
// BG0 from its H-blank handler, and drives 228 lines a frame.  What the
// trace holds is what the debug build records; the tests read and replay it
// in their own process, whose plug-in is the one without the debug layer.
//
//   trace_scene_recorder DIR FIRST COUNT FRAMES [--max-mb N] [--sessions N] [--nested] [--between-lines]
//
// Records into DIR (PIXTREL_DEBUG_DIR) scenes FIRST .. FIRST + COUNT - 1 of
// the scene kit (scene_kit::scenes, then scene_kit::path_scenes), FRAMES
// frames each, after a start with the frame limit off; halfway through
// (COUNT > 1) it sets frameskip 1, the colour conversion and the stretched
// picture, then takes the window away for a frame (a no-window finding) and
// names it again.  --max-mb caps the trace (PIXTREL_TRACE_MAX_MB);
// --sessions N records N sessions in the process, one after another;
// --nested makes the handlers call into the plug-in: the H-blank handler
// reads the line with gpu_get(0x200) (not recorded), the V-blank handler
// names the window again with gpu_set(0x500) (recorded inside the
// interrupt).  Exit status 0 when every session started.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../scenes/scene_kit.h"
#include "pixtrel/headless.h"
#include "pixtrel/pixtrel.h"
#include "ui/resource.h"
#include "ui/settings.h"

namespace {

std::vector<uint32_t> pixels(240 * 160);
pixtrel_surface surface = {240, 160, pixels.data(), 0, 0, 0, 0};
uint8_t* block = nullptr;
bool nested = false;
bool between_lines = false;
uint32_t frames_run = 0;

void PIXTREL_FASTCALL host_irq(uint8_t bit, uint8_t, uint32_t) {
    if (bit == 1 && nested) gpu_set(0x500, reinterpret_cast<pixtrel_value>(&surface), 0);
    if (bit != 2) return;
    // A raster effect: BG0 scrolled by the line, written inside the handler.
    const uint16_t line = nested ? static_cast<uint16_t>(gpu_get(0x200)) : block[PIXTREL_IO + 6];
    scene_kit::put16(block, PIXTREL_IO + 0x10, static_cast<uint16_t>((line * 3) & 0x1FF));
}

pixtrel_value PIXTREL_STDCALL host_query(int32_t kind, int32_t code, pixtrel_value, pixtrel_value) {
    if (kind == 0 && code == 0x500) return reinterpret_cast<pixtrel_value>(&surface);
    if (kind == 0 && code == 0) return reinterpret_cast<pixtrel_value>(&host_irq);
    return 0;
}

void frame() {
    for (int line = 0; line < 228; ++line) {
        gpu_hblank();
        gpu_advance_line();
        if (between_lines && line + 1 < 160) block[(line + 1) * 480] = static_cast<uint8_t>(frames_run * 16 + line);
    }
    frames_run += 1;
}

void settings(const plugin_settings& s) {
    pixtrel_headless_dialog_clear_script();
    pixtrel_headless_dialog_select(s.frameskip);
    pixtrel_headless_dialog_set_check(IDC_LIMIT_FPS, s.limit_fps);
    pixtrel_headless_dialog_set_check(IDC_OBJ, s.obj_enabled);
    pixtrel_headless_dialog_set_check(IDC_COLOR_FULL, s.truncate_colors == 0);
    pixtrel_headless_dialog_set_check(IDC_COLOR_TRUNCATED, s.truncate_colors != 0);
    pixtrel_headless_dialog_set_check(IDC_SCALE_1X, s.output_scale == 1);
    pixtrel_headless_dialog_set_check(IDC_SCALE_2X, s.output_scale == 2);
    pixtrel_headless_dialog_click(1);
    gpu_config(nullptr);
}

const scene_kit::scene_info& scene(uint32_t index) {
    return index < scene_kit::scene_count ? scene_kit::scenes[index] : scene_kit::path_scenes[index - scene_kit::scene_count];
}

// The scene over the block as gpu_reset leaves it, with the interrupts on;
// VCOUNT and DISPSTAT's status bits stay the plug-in's.
void load(const scene_kit::scene_info& info) {
    std::vector<uint8_t> next(PIXTREL_MEMORY_SIZE, 0);
    for (uint32_t n = 0; n < 128; ++n) next[PIXTREL_OAM + 8 * n] = 160;
    next[PIXTREL_IO + 0x130] = 0xFF;
    info.build(next.data());
    scene_kit::put16(next.data(), PIXTREL_IO + scene_kit::io_dispstat, 0x18);
    scene_kit::put16(next.data(), PIXTREL_IO + scene_kit::io_ie, 3);
    std::memcpy(next.data() + PIXTREL_IO + 6, block + PIXTREL_IO + 6, 2);
    next[PIXTREL_IO + 4] = static_cast<uint8_t>((next[PIXTREL_IO + 4] & ~3) | (block[PIXTREL_IO + 4] & 3));
    std::memcpy(block, next.data(), next.size());
}

bool session(uint32_t first, uint32_t count, uint32_t frames) {
    gpu_settings = settings_start_values;
    if (gpu_init(host_query) != 1) return false;
    block = reinterpret_cast<uint8_t*>(gpu_get(0x206));
    if (gpu_reset() != 1) return false;
    plugin_settings s = gpu_settings;
    s.limit_fps = 0;
    settings(s);
    for (uint32_t i = 0; i < count; ++i) {
        if (i == count / 2 && count > 1) {
            settings({1, 0, 1, 1, 2});
            gpu_set(0x500, 0, 0);
            frame();
            gpu_set(0x500, reinterpret_cast<pixtrel_value>(&surface), 0);
        }
        const scene_kit::scene_info& info = scene(first + i);
        load(info);
        for (uint32_t f = 0; f < frames; ++f) {
            if (info.step != nullptr) info.step(block, f);
            frame();
        }
    }
    gpu_close();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const uint32_t total = scene_kit::scene_count + sizeof scene_kit::path_scenes / sizeof scene_kit::path_scenes[0];
    if (argc < 5) {
        std::fprintf(stderr, "usage: trace_scene_recorder DIR FIRST COUNT FRAMES [--max-mb N] [--sessions N] [--nested] "
                     "[--between-lines]\n");
        return 2;
    }
    const uint32_t first = static_cast<uint32_t>(std::atoi(argv[2]));
    const uint32_t count = static_cast<uint32_t>(std::atoi(argv[3]));
    const uint32_t frames = static_cast<uint32_t>(std::atoi(argv[4]));
    int sessions = 1;
    for (int i = 5; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--max-mb" && i + 1 < argc) {
            setenv("PIXTREL_TRACE_MAX_MB", argv[++i], 1);
        } else if (option == "--sessions" && i + 1 < argc) {
            sessions = std::atoi(argv[++i]);
        } else if (option == "--nested") {
            nested = true;
        } else if (option == "--between-lines") {
            between_lines = true;
        } else {
            std::fprintf(stderr, "trace_scene_recorder: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    if (first + count > total) {
        std::fprintf(stderr, "trace_scene_recorder: there are %u scenes\n", total);
        return 2;
    }
    setenv("PIXTREL_DEBUG_DIR", argv[1], 1);
    unsetenv("PIXTREL_TRACE");
    for (int n = 0; n < sessions; ++n) {
        if (!session(first, count, frames)) return 1;
    }
    return 0;
}
