// pixtrel-demo: a small host for pixtrel.dll.
//
//   pixtrel-demo [--dll PATH] [--scenes classic|all] [--scene K] [--scene-frames F]
//       A window; F1 opens the plug-in's settings, Space / Right / N the next
//       scene, Left / P the previous one, 1-9 and 0 scenes 1-10, Shift+1-4
//       scenes 11-14, A auto-advance on/off, R resets the emulated machine,
//       Escape quits.  The title names the plug-in (its gpu_get(0x600)).
//   pixtrel-demo --frames N [--screenshot DIR] [--at F1,F2,...] [--scale 1|2]
//                [--frameskip K] [--keep-limit] [--dll PATH] [--scenes classic|all]
//                [--scene K] [--scene-frames F]
//       Headless: runs N frames as fast as the plug-in goes (the frame-rate
//       limit switched off in its settings dialog, unless --keep-limit; the
//       frameskip and the output size set there too),
//       saves PNG screenshots of the picture after the chosen frames (by
//       default one in the middle of every scene) and prints a summary line
//       that starts with the plug-in's name.
//   The scenes: the classic ones, and after them the complete ones, which
//   show what only the complete plug-in draws.  By default a plug-in named
//   "Pixtrel (complete...)" gets all of them, any other the classic ones;
//   --scenes chooses.  On such a plug-in the classic scenes lay out their
//   sprites and program their layers as the hardware reads them, so that
//   they look as they do on pixtrel.dll.
//   pixtrel-demo --bench [--frames N] [--dll PATH] [--against PATH]
//       Headless: each benchmark scene for N frames (default about a second)
//       with the frame limit off, and a table of the times and frames per
//       second (bench_mode.h).  With --against, the scenes (and the demo's
//       own) on both DLLs in turn, their ratio, and the growth of the debug
//       build's trace files.
//   pixtrel-demo --version
//       Prints the release's version.
#include <windows.h>

#include <objbase.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "bench_mode.h"
#include "demo_host.h"
#include "demo_window.h"
#include "plugin_library.h"
#include "scene_runner.h"
#include "scenes.h"
#include "screenshot.h"
#include "settings_robot.h"

namespace {

using namespace demo;
using namespace hostkit;

struct options {
    std::string dll;
    bool headless = false;
    long frames = 0;
    std::string screenshot_dir;
    std::set<long> at;
    int scale = 1;
    int frameskip = 0;
    bool keep_limit = false;
    bool bench = false;
    std::string against;
    bool version = false;
    int first_scene = 0;
    int scene_frames = 0; // 0: the mode's default
    int all_scenes = -1;  // -1: by the plug-in's name
};

// Output for the command line.  A GUI program has standard handles only
// when its starter gave it some; without them it borrows the parent's
// console if there is one.
void write_handle(DWORD which, const std::string& text) {
    HANDLE h = GetStdHandle(which);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) {
        if (AttachConsole(ATTACH_PARENT_PROCESS)) h = GetStdHandle(which);
    }
    if (h == nullptr || h == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}
bool have_console_output() {
    HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
    return (h != nullptr && h != INVALID_HANDLE_VALUE) || AttachConsole(ATTACH_PARENT_PROCESS);
}
void print_out(const std::string& line) { write_handle(STD_OUTPUT_HANDLE, line + "\n"); }
void print_err(const std::string& line) { write_handle(STD_ERROR_HANDLE, "pixtrel-demo: " + line + "\n"); }

// A failure: standard error, and in the window mode a message box too.
void report_failure(const options& opt, const std::string& text) {
    print_err(text);
    if (!opt.headless) MessageBoxA(host.window, text.c_str(), "Pixtrel demo", MB_OK | MB_ICONERROR);
}

const char usage[] =
    "usage: pixtrel-demo [--dll PATH] [--scenes classic|all] [--scene K] [--scene-frames F]\n"
    "       pixtrel-demo --frames N [--screenshot DIR] [--at F1,F2,...] [--scale 1|2] [--frameskip K]\n"
    "                    [--keep-limit] [--dll PATH] [--scenes classic|all] [--scene K] [--scene-frames F]\n"
    "       pixtrel-demo --bench [--frames N] [--dll PATH] [--against PATH]\n"
    "       pixtrel-demo --version";

bool parse_number(const char* text, long low, long high, long& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || v < low || v > high) return false;
    out = v;
    return true;
}

bool parse_options(int argc, char** argv, options& opt, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        long v = 0;
        if (a == "--help" || a == "-h") {
            error = usage;
            return false;
        } else if (a == "--version") {
            opt.version = true;
        } else if (a == "--dll" && has_value) {
            opt.dll = argv[++i];
        } else if (a == "--frames" && has_value && parse_number(argv[i + 1], 1, 100000000, v)) {
            opt.headless = true;
            opt.frames = v;
            ++i;
        } else if (a == "--screenshot" && has_value) {
            opt.screenshot_dir = argv[++i];
        } else if (a == "--at" && has_value) {
            std::string list = argv[++i];
            size_t start = 0;
            while (start <= list.size()) {
                const size_t comma = list.find(',', start);
                const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                if (!parse_number(item.c_str(), 1, 100000000, v)) {
                    error = "--at wants frame numbers from 1 up, separated by commas: " + list;
                    return false;
                }
                opt.at.insert(v);
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        } else if (a == "--scale" && has_value && parse_number(argv[i + 1], 1, 2, v)) {
            opt.scale = static_cast<int>(v);
            ++i;
        } else if (a == "--frameskip" && has_value && parse_number(argv[i + 1], 0, 5, v)) {
            opt.frameskip = static_cast<int>(v);
            ++i;
        } else if (a == "--against" && has_value) {
            opt.against = argv[++i];
        } else if (a == "--bench") {
            opt.bench = true;
            opt.headless = true;
        } else if (a == "--keep-limit") {
            opt.keep_limit = true;
        } else if (a == "--scene" && has_value && parse_number(argv[i + 1], 1, scene_count(), v)) {
            opt.first_scene = static_cast<int>(v) - 1;
            ++i;
        } else if (a == "--scenes" && has_value && (std::string(argv[i + 1]) == "classic" ||
                                                     std::string(argv[i + 1]) == "all")) {
            opt.all_scenes = std::string(argv[++i]) == "all" ? 1 : 0;
        } else if (a == "--scene-frames" && has_value && parse_number(argv[i + 1], 1, 1000000, v)) {
            opt.scene_frames = static_cast<int>(v);
            ++i;
        } else {
            error = "unknown or incomplete option '" + a + "'\n" + usage;
            return false;
        }
    }
    if (!opt.against.empty() && !opt.bench) {
        error = "--against needs --bench";
        return false;
    }
    if (!opt.headless && (!opt.screenshot_dir.empty() || !opt.at.empty() || opt.scale != 1 || opt.frameskip != 0 ||
                          opt.keep_limit)) {
        error = "--screenshot, --at, --scale, --frameskip and --keep-limit need --frames N (the headless mode)";
        return false;
    }
    return true;
}

std::string slug(const char* name) {
    std::string s;
    for (const char* p = name; *p != '\0'; ++p) {
        const char c = *p;
        if (c >= 'A' && c <= 'Z') s += static_cast<char>(c - 'A' + 'a');
        else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) s += c;
        else if (!s.empty() && s.back() != '-') s += '-';
    }
    return s;
}

double seconds(LONGLONG ticks) {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(ticks) / static_cast<double>(f.QuadPart);
}

LONGLONG now() {
    LARGE_INTEGER c;
    QueryPerformanceCounter(&c);
    return c.QuadPart;
}

void pump_messages(bool& quit) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) quit = true;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

std::string status_line(bool interactive) {
    char text[160];
    wsprintfA(text, "%d/%d  %s%s", runner.index + 1, runner.count, current_scene_name(),
              interactive ? (runner.auto_advance ? "   (auto)   F1 settings  Space next  Esc quit"
                                               : "   F1 settings  Space next  A auto  Esc quit")
                          : "");
    return text;
}

int run_headless(const options& opt) {
    const int count = runner.count;
    runner.length = opt.scene_frames > 0 ? opt.scene_frames : static_cast<int>(std::max(1L, opt.frames / count));
    std::set<long> at = opt.at;
    if (!opt.screenshot_dir.empty() && at.empty()) {
        // One screenshot in the middle of every scene that the run reaches.
        for (long k = 0; k < count; ++k) {
            const long f = k * runner.length + runner.length / 2 + 1;
            if (f <= opt.frames) at.insert(f);
        }
    }
    if (!opt.screenshot_dir.empty() && !make_directories(opt.screenshot_dir)) {
        print_err("cannot create the directory " + opt.screenshot_dir);
        return 1;
    }
    const std::string dir = opt.screenshot_dir.empty() ? std::string()
                            : (opt.screenshot_dir.back() == '/' || opt.screenshot_dir.back() == '\\')
                                ? opt.screenshot_dir
                                : opt.screenshot_dir + "\\";

    // The settings the run needs, set through the plug-in's dialog.
    bool limit_on = true;
    int frameskip = 0;
    if (!opt.keep_limit || opt.scale != 1 || opt.frameskip != 0) {
        robot_request request;
        request.limit_fps = opt.keep_limit;
        request.frameskip = opt.frameskip;
        request.output_scale = opt.scale;
        if (!dir.empty()) request.capture_path = dir + "settings-dialog.png";
        std::string error, capture_error;
        if (apply_settings(host.lib, host.window, request, &host.settings_confirmed, error, capture_error)) {
            limit_on = opt.keep_limit;
            frameskip = opt.frameskip;
        } else {
            print_err("warning: " + error + "; running with the plug-in's start settings");
        }
        if (!capture_error.empty()) print_err("warning: no picture of the settings dialog: " + capture_error);
    }

    start_scene(host.mem, opt.first_scene);
    bool quit = false;
    int saved = 0;
    bool failed = false;
    LONGLONG driving = 0;
    for (long f = 1; f <= opt.frames && !quit; ++f) {
        // The frame's V-blank handler may already start the next scene.
        const char* drawn_scene = current_scene_name();
        const LONGLONG t0 = now();
        drive_frame();
        driving += now() - t0;
        pump_messages(quit);
        if (!dir.empty() && at.count(f) != 0) {
            char name[32];
            wsprintfA(name, "frame-%04ld-", f);
            const std::string path = dir + name + slug(drawn_scene) + ".png";
            std::string error;
            if (save_png(path, capture(host.window_dc, picture_rect(host.window, host.output_scale)), error)) {
                ++saved;
            } else {
                print_err(error);
                failed = true;
            }
        }
        if ((f & 15) == 0) set_status(host.window, status_line(false).c_str());
    }
    const double secs = seconds(driving);
    char rate[32];
    const double fps = secs > 0 ? static_cast<double>(host.frame_notices) / secs : 0.0;
    std::snprintf(rate, sizeof rate, "%.1f", fps);
    std::string line = host.plugin_name + ": frames driven: " + std::to_string(host.frame_notices) + ", frames presented: ";
    line += host.blit_detection ? std::to_string(host.frames_presented) : std::string("unknown (the window cannot be read back)");
    line += ", " + std::string(rate) + " frames/s (frame limit " + (limit_on ? "on" : "off") + ", frameskip " +
            std::to_string(frameskip) + ")";
    if (!dir.empty()) line += ", " + std::to_string(saved) + " screenshots in " + opt.screenshot_dir;
    print_out(line);
    return failed ? 1 : 0;
}

int run_window(const options& opt) {
    runner.length = opt.scene_frames > 0 ? opt.scene_frames : 8 * 60;
    start_scene(host.mem, opt.first_scene);
    bool quit = false;
    LONGLONG last = now();
    uint64_t notices_then = host.frame_notices, presented_then = host.frames_presented;
    set_status(host.window, status_line(true).c_str());
    while (!quit) {
        pump_messages(quit);
        if (quit) break;
        if (IsIconic(host.window)) {
            WaitMessage();
            continue;
        }
        drive_frame();
        const LONGLONG t = now();
        const double secs = seconds(t - last);
        if (secs >= 0.5) {
            char title[200];
            const double driven = static_cast<double>(host.frame_notices - notices_then) / secs;
            if (host.blit_detection) {
                const double presented = static_cast<double>(host.frames_presented - presented_then) / secs;
                std::snprintf(title, sizeof title,
                              "Pixtrel demo " PIXTREL_VERSION " on %s: %s - %.1f fps presented (%.1f driven)",
                              host.plugin_name.c_str(), current_scene_name(), presented, driven);
            } else {
                std::snprintf(title, sizeof title,
                              "Pixtrel demo " PIXTREL_VERSION
                              " on %s: %s - %.1f fps driven (presented frames cannot be observed here)",
                              host.plugin_name.c_str(), current_scene_name(), driven);
            }
            SetWindowTextA(host.window, title);
            last = t;
            notices_then = host.frame_notices;
            presented_then = host.frames_presented;
        }
        set_status(host.window, status_line(true).c_str());
    }
    return 0;
}

// --bench --against PATH: the second DLL loaded and started beside the
// first, both timed in turn.  The trace files measured are the debug
// build's: in PIXTREL_DEBUG_DIR, or else beside the first DLL.
int run_against(const options& opt) {
    std::string error;
    plugin_library other;
    if (!load_plugin(opt.against, other, error)) {
        print_err(error);
        return 1;
    }
    if (other.init(&host_query) == 0) {
        print_err("the plug-in " + opt.against + " did not start");
        unload_plugin(other);
        return 1;
    }
    other.reset();
    char folder[MAX_PATH] = "";
    const DWORD n = GetEnvironmentVariableA("PIXTREL_DEBUG_DIR", folder, sizeof folder);
    std::string trace_folder = n > 0 && n < sizeof folder ? folder : "";
    if (trace_folder.empty()) {
        char path[MAX_PATH];
        if (GetFullPathNameA(opt.dll.c_str(), sizeof path, path, nullptr) > 0) {
            trace_folder = path;
            trace_folder.erase(trace_folder.find_last_of('\\') == std::string::npos ? 0
                                                                                      : trace_folder.find_last_of('\\'));
        }
    }
    const int status = run_bench_comparison(host.lib, other, host.window, opt.frames, trace_folder, print_out);
    other.close();
    unload_plugin(other);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    options opt;
    std::string error;
    if (!parse_options(argc, argv, opt, error)) {
        // Started from a shell the message goes there; otherwise into a box.
        if (have_console_output()) print_err(error);
        else MessageBoxA(nullptr, error.c_str(), "Pixtrel demo", MB_OK | MB_ICONERROR);
        return 2;
    }
    if (opt.version) {
        print_out("pixtrel-demo " PIXTREL_VERSION);
        return 0;
    }
    if (opt.dll.empty()) opt.dll = program_directory() + "pixtrel.dll";
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    host.window = create_demo_window(1, !opt.headless);
    if (host.window == nullptr) {
        report_failure(opt, "cannot create the window (is there a display?)");
        return 1;
    }
    // Headless, nothing may cover the picture that the screenshots read back.
    if (opt.headless) SetWindowPos(host.window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    host.window_dc = GetDC(host.window);
    host.on_scale = [](int scale) { fit_window(host.window, scale); };

    if (!load_plugin(opt.dll, host.lib, error)) {
        report_failure(opt, error);
        return 1;
    }
    if (!start_plugin(error)) {
        report_failure(opt, "the plug-in did not start: " + error);
        host.lib.close();
        unload_plugin(host.lib);
        return 1;
    }
    probe_blit_detection();
    // The complete plug-in (and its debug form) draws as the hardware does:
    // the classic scenes lay out their art for it, and it gets the complete
    // scenes too.
    const bool complete = draws_as_hardware(host.plugin_name);
    host.mem.hardware = complete;
    choose_scenes(opt.all_scenes >= 0 ? opt.all_scenes == 1 : complete);
    if (opt.first_scene >= runner.count) {
        report_failure(opt, "scene " + std::to_string(opt.first_scene + 1) + " is not among the " +
                                std::to_string(runner.count) + " scenes shown on " + host.plugin_name +
                                " (--scenes all shows every scene)");
        host.lib.close();
        unload_plugin(host.lib);
        return 2;
    }

    int status = 0;
    if (!opt.against.empty()) {
        status = run_against(opt);
    } else {
        status = opt.bench      ? run_bench_mode(host.lib, host.window, opt.frames, print_out)
                 : opt.headless ? run_headless(opt)
                                : run_window(opt);
    }

    host.lib.close();
    unload_plugin(host.lib);
    if (IsWindow(host.window)) {
        ReleaseDC(host.window, host.window_dc);
        DestroyWindow(host.window);
    }
    CoUninitialize();
    return status;
}
