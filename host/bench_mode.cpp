// pixtrel-demo --bench.
//
// The plug-in's settings change only through its dialog, so a second thread
// waits for the dialog that gpu_config opens (class #32770, a window of the
// thread that called gpu_config, whatever the plug-in's caption), sets its
// controls as a user would and presses OK, while the
// main thread sits in the dialog's modal loop.  Each scene is then loaded
// into the memory block and driven for whole frames of 228 lines, timed with
// the performance counter.  A memcpy of 76,800 bytes (one 240 x 160 layer of
// 16-bit pixels), measured in the same run, is the reference each frame is
// compared with.
#include "bench_mode.h"

#include <cstdio>
#include <cstring>

#include "../scenes/scene_kit.h"
#include "demo_host.h"
#include "scene_runner.h"
#include "scenes.h"

namespace demo {

namespace {

// Controls of the settings dialog.
constexpr int id_frameskip = 1000;
constexpr int id_limit_fps = 1001;
constexpr int id_colour_full = 1007;
constexpr int id_colour_truncated = 1008;

struct wanted_settings {
    int frameskip;
    bool truncate;
};

struct dialog_job {
    wanted_settings settings;
    DWORD config_thread; // the thread in gpu_config's modal loop
    bool done;
};

// EnumThreadWindows's callback: stops at the first dialog box.
BOOL CALLBACK take_dialog(HWND window, LPARAM found) {
    char name[16];
    if (GetClassNameA(window, name, sizeof name) == 0 || std::strcmp(name, "#32770") != 0) return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// The dialog box among the top-level windows of `thread`, or null.
HWND dialog_of_thread(DWORD thread) {
    HWND found = nullptr;
    EnumThreadWindows(thread, take_dialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Whether the dialog's controls show the wanted settings.
bool controls_show(HWND dialog, const wanted_settings& w) {
    return SendDlgItemMessageA(dialog, id_limit_fps, BM_GETCHECK, 0, 0) == BST_UNCHECKED &&
           SendDlgItemMessageA(dialog, id_frameskip, CB_GETCURSEL, 0, 0) == w.frameskip &&
           SendDlgItemMessageA(dialog, id_colour_truncated, BM_GETCHECK, 0, 0) == (w.truncate ? BST_CHECKED : BST_UNCHECKED) &&
           SendDlgItemMessageA(dialog, id_colour_full, BM_GETCHECK, 0, 0) == (w.truncate ? BST_UNCHECKED : BST_CHECKED);
}

// Waits for the settings dialog to be up (shown, which the modal loop does
// once the dialog has filled its controls), sets the controls with the
// wanted settings and the frame limit off until they read back so, and
// presses OK.  Gives up after five seconds.
DWORD WINAPI operate_dialog(void* param) {
    auto* job = static_cast<dialog_job*>(param);
    for (int tries = 0; tries < 1000; ++tries, Sleep(5)) {
        HWND dialog = dialog_of_thread(job->config_thread);
        if (dialog == nullptr || !IsWindowVisible(dialog)) continue;
        const wanted_settings& w = job->settings;
        SendDlgItemMessageA(dialog, id_limit_fps, BM_SETCHECK, BST_UNCHECKED, 0);
        SendDlgItemMessageA(dialog, id_frameskip, CB_SETCURSEL, static_cast<WPARAM>(w.frameskip), 0);
        SendDlgItemMessageA(dialog, id_colour_full, BM_SETCHECK, w.truncate ? BST_UNCHECKED : BST_CHECKED, 0);
        SendDlgItemMessageA(dialog, id_colour_truncated, BM_SETCHECK, w.truncate ? BST_CHECKED : BST_UNCHECKED, 0);
        if (!controls_show(dialog, w)) continue;
        PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
        job->done = true;
        return 0;
    }
    // Not confirmed: close the dialog so that gpu_config returns.
    HWND dialog = dialog_of_thread(job->config_thread);
    if (dialog != nullptr) PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    return 1;
}

bool apply(const plugin_library& lib, HWND owner, const wanted_settings& settings) {
    dialog_job job{settings, GetCurrentThreadId(), false};
    HANDLE thread = CreateThread(nullptr, 0, operate_dialog, &job, 0, nullptr);
    if (thread == nullptr) return false;
    const int32_t result = lib.config(owner);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return job.done && result == 0;
}

LONGLONG counter() {
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return c.QuadPart;
}

double counter_seconds(LONGLONG ticks) {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(ticks) / static_cast<double>(f.QuadPart);
}

// The line calls, with the demo's V-blank handler run between them where
// a call raised it, as the demo runs it.
void drive_lines(const plugin_library& lib, int count) {
    for (int line = 0; line < count; ++line) {
        lib.hblank();
        run_pending_handlers();
        lib.advance_line();
        run_pending_handlers();
    }
}

void drive_frame(const plugin_library& lib) { drive_lines(lib, 228); }


// Seconds per memcpy of one layer-frame, the best of several rounds.
double memcpy_reference() {
    constexpr std::size_t bytes = 240 * 160 * 2;
    static uint8_t source[bytes + 16], target[bytes + 16];
    uint8_t* from = source + (16 - reinterpret_cast<uintptr_t>(source) % 16) % 16;
    uint8_t* to = target + (16 - reinterpret_cast<uintptr_t>(target) % 16) % 16;
    for (std::size_t i = 0; i < bytes; ++i) from[i] = static_cast<uint8_t>(i * 131 + 7);
    double best = 1e9;
    for (int round = 0; round < 20; ++round) {
        const int copies = 500;
        const LONGLONG t0 = counter();
        for (int k = 0; k < copies; ++k) {
            std::memcpy(to, from, bytes);
            __asm__ __volatile__("" : : "r"(to) : "memory");
        }
        const double s = counter_seconds(counter() - t0) / copies;
        if (s < best) best = s;
    }
    return best;
}

uint8_t* memory_block(const plugin_library& lib) {
    return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(lib.get(PIXTREL_GET_MEMORY)));
}

// Loads the scene after a reset and runs `warm_up` frames.
void load(const plugin_library& lib, const scene_kit::scene_info& scene, int warm_up) {
    lib.reset();
    scene.build(memory_block(lib));
    for (int f = 0; f < warm_up; ++f) drive_frame(lib);
}

struct frame_times {
    long frames;
    double frame;   // seconds per frame, end to end
    double compose; // of which the 160 visible lines (the composition)
    double present; // and the last line, which presents the frame
};

// Frames of the loaded scene, `frames` of them or about a second's worth.
frame_times time_frames(const plugin_library& lib, const scene_kit::scene_info& scene, long frames) {
    uint8_t* memory = memory_block(lib);
    LONGLONG compose = 0, present = 0;
    const LONGLONG start = counter();
    long f = 0;
    for (;;) {
        if (scene.step != nullptr) scene.step(memory, static_cast<uint32_t>(f));
        const LONGLONG t0 = counter();
        drive_lines(lib, 160);
        const LONGLONG t1 = counter();
        drive_lines(lib, 67);
        const LONGLONG t2 = counter();
        drive_lines(lib, 1);
        const LONGLONG t3 = counter();
        compose += t1 - t0;
        present += t3 - t2;
        ++f;
        if (frames > 0 ? f >= frames : counter_seconds(t3 - start) >= 1.0) break;
    }
    const double n = static_cast<double>(f);
    return {f, counter_seconds(counter() - start) / n, counter_seconds(compose) / n, counter_seconds(present) / n};
}

void report(void (*print)(const std::string&), const char* name, const frame_times& t, double layers,
            double reference) {
    char line[200];
    std::snprintf(line, sizeof line, "%-36s %7ld %10.2f %8.0f %10.2f %8.2fx %10.2f", name, t.frames, t.frame * 1e6,
                  1.0 / t.frame, t.compose * 1e6, t.compose / (layers * reference), t.present * 1e6);
    print(line);
}

// The bytes of the *.pxtrace files in `folder` (0 without one).
unsigned long long trace_bytes(const std::string& folder) {
    if (folder.empty()) return 0;
    unsigned long long total = 0;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "\\*.pxtrace").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return 0;
    do {
        total += (static_cast<unsigned long long>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return total;
}

// Makes `lib` the plug-in the demo's host functions serve.
void serve(const plugin_library& lib) {
    host.lib = lib;
    host.mem.base = memory_block(lib);
    host.mem.hardware = draws_as_hardware(plugin_name(lib));
}

// One of the demo's own scenes, driven by its interrupt handlers as in the
// demo, for `frames` frames after a warm-up: seconds per frame.
double time_demo_scene(const plugin_library& lib, int index, long frames) {
    serve(lib);
    lib.reset();
    runner.auto_advance = false;
    start_scene(host.mem, index);
    for (int f = 0; f < 10; ++f) drive_frame(lib);
    const LONGLONG t0 = counter();
    for (long f = 0; f < frames; ++f) drive_frame(lib);
    return counter_seconds(counter() - t0) / static_cast<double>(frames);
}

} // namespace

int run_bench_comparison(const plugin_library lib, const plugin_library against, HWND owner, long frames,
                         const std::string& trace_folder, void (*print)(const std::string& line)) {
    using scene_kit::scenes;
    host.blit_detection = false;
    // Copies: serving one DLL rewrites host.lib, which the caller's may be.
    const plugin_library served = host.lib;
    if (!apply(lib, owner, {0, false}) || !apply(against, owner, {0, false})) {
        print("the settings dialogs could not be operated; no figures");
        return 1;
    }
    char line[240];
    print("frame limit off; each scene on both DLLs in turn, us per frame end to end (the blit included)");
    print("benchmark scene                          this  against    ratio");
    for (const scene_kit::scene_info& scene : scenes) {
        serve(against);
        load(against, scene, 30);
        const frame_times b = time_frames(against, scene, frames);
        serve(lib);
        load(lib, scene, 30);
        const frame_times a = time_frames(lib, scene, frames);
        std::snprintf(line, sizeof line, "%-36s %8.1f %8.1f %7.2fx", scene.name, a.frame * 1e6, b.frame * 1e6,
                      a.frame / b.frame);
        print(line);
    }
    // The demo's scenes write the memory block from their interrupt
    // handlers every frame and line, as a game does: what a recording costs.
    const long demo_frames = frames > 0 ? frames : 600;
    print("demo scene (its interrupt handlers)      this  against    ratio  trace MB per minute at 60 fps");
    for (int k = 0; k < runner.count; ++k) {
        const double b = time_demo_scene(against, k, demo_frames);
        const unsigned long long before = trace_bytes(trace_folder);
        const double a = time_demo_scene(lib, k, demo_frames);
        const unsigned long long grown = trace_bytes(trace_folder) - before;
        std::snprintf(line, sizeof line, "%-36s %8.1f %8.1f %7.2fx  %.2f", scene_at(k).name, a * 1e6, b * 1e6, a / b,
                      static_cast<double>(grown) / demo_frames * 3600.0 / 1e6);
        print(line);
    }
    serve(served);
    apply(lib, owner, {0, false});
    apply(against, owner, {0, false});
    return 0;
}

int run_bench_mode(const plugin_library& lib, HWND owner, long frames, void (*print)(const std::string& line)) {
    using scene_kit::scenes;
    // The frame-end notice then costs the host nothing: no read-back of the
    // window to tell presented frames from skipped ones.
    host.blit_detection = false;
    const double reference = memcpy_reference();
    char line[200];
    std::snprintf(line, sizeof line, "memcpy of 76,800 bytes (one layer-frame): %.2f us", reference * 1e6);
    print(line);
    print(plugin_name(lib) + ", frame limit off; \"compose\" is the 160 visible lines, \"present\" the frame's last line "
          "(conversion and blit), \"x memcpy\" the composition against the layer-frames the scene writes");
    print("scene                                 frames   us/frame      fps compose us x memcpy present us");

    if (!apply(lib, owner, {0, false})) {
        print("the settings dialog could not be operated; no figures");
        return 1;
    }
    for (const scene_kit::scene_info& scene : scenes) {
        load(lib, scene, 30);
        report(print, scene.name, time_frames(lib, scene, frames), scene.layer_frames, reference);
    }

    // The loaded scene with the colour conversion on.
    if (!apply(lib, owner, {0, true})) return 1;
    load(lib, scenes[0], 30);
    report(print, "loaded_tiled, conversion on", time_frames(lib, scenes[0], frames), scenes[0].layer_frames,
           reference);

    // Frameskip 5: after a reset, frames 1-5 of every six are left out and
    // the sixth is drawn and presented.  The five skipped ones are timed
    // together.
    if (!apply(lib, owner, {5, false})) return 1;
    load(lib, scenes[0], 0);
    const long cycles = frames > 0 ? (frames + 5) / 6 : 2000;
    LONGLONG skipped = 0, all = 0;
    for (long c = 0; c < cycles; ++c) {
        const LONGLONG t0 = counter();
        for (int f = 0; f < 5; ++f) drive_frame(lib);
        const LONGLONG t1 = counter();
        drive_frame(lib);
        skipped += t1 - t0;
        all += counter() - t0;
    }
    std::snprintf(line, sizeof line, "%-36s %7ld %10.3f %8.0f", "skipped frame (frameskip 5)", cycles * 5,
                  counter_seconds(skipped) / (cycles * 5.0) * 1e6, cycles * 5.0 / counter_seconds(skipped));
    print(line);
    std::snprintf(line, sizeof line, "%-36s %7ld %10.2f %8.0f", "loaded_tiled, frameskip 5 (average)", cycles * 6,
                  counter_seconds(all) / (cycles * 6.0) * 1e6, cycles * 6.0 / counter_seconds(all));
    print(line);

    // Back to the start values but the limit, for whatever runs next.
    apply(lib, owner, {0, false});
    return 0;
}

} // namespace demo
