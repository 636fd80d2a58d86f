/*
 * Calls a plug-in's exports as a host would, keeps the host's own count of calls and scan lines,
 * and compares what reaches the window with pictures drawn earlier. Apart from the settings
 * dialog, exports pass through rig_host::call, which collects convention breaches in `broken`
 * instead of failing at once. A host_script runs on top of this and stores its pictures by scene
 * index. draw_reference_pictures must have run for a plug-in before expect_reference_pictures can
 * judge a script against it. The host_ variables set by behave are global, so a script inherits
 * whatever the last one left there.
 */
#include "rig_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "win32/debug_dll.h"

uint32_t as_value(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

void behave(HWND window) {
    host_log = {};
    host_answer_window = as_value(window);
    host_answer_irq = foreign_host_irq_address();
    host_irq_handler = nullptr;
    foreign_host_fault = host_fault_none;
}

// `broken` and `entry_flags` are left alone: reports gather across several loads, and a chosen way
// of entering the exports stays in force.
bool rig_host::load(const std::string& name) {
    calls = thunk_calls = 0;
    line_counted = -1;
    reset_done = false;
    memory = nullptr;
    return load_dll(dll, name);
}

void rig_host::unload() {
    dll.unload();
    line_counted = -1;
    reset_done = false;
    memory = nullptr;
}

uint32_t rig_host::call(const void* function, std::initializer_list<uint32_t> args, const char* name) {
    calls += 1;
    thunk_calls += 1;
    const foreign_call_frame f =
        call_foreign(function, args, convention::stdcall_, 0, host_fpu_states[0], entry_flags);
    const std::string rules = broken_rules(f);
    // The limit is tested before appending, so the text can run past 20 lines by one report; after
    // that, further breaches are dropped.
    if (!rules.empty() && std::count(broken.begin(), broken.end(), '\n') < 20)
        broken += std::string(name) + " (call " + std::to_string(calls) + "):\n" + rules;
    return f.eax;
}

uint8_t rig_host::init(uint32_t query) {
    const uint8_t ok = static_cast<uint8_t>(call(code_address(dll.init), {query}, "gpu_init"));
    line_counted = ok == 1 ? 0 : -1;
    reset_done = false;
    // This fetch is itself an export call, so a successful init adds two to `calls`.
    if (ok == 1) memory = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(get(0x206)));
    return ok;
}
uint8_t rig_host::reset() {
    const uint8_t ok = static_cast<uint8_t>(call(code_address(dll.reset), {}, "gpu_reset"));
    // Without a successful gpu_init the line is -1 and stays so, whatever gpu_reset returns.
    if (ok == 1 && line_counted >= 0) {
        line_counted = 0;
        reset_done = true;
    }
    return ok;
}
void rig_host::close() {
    call(code_address(dll.close), {}, "gpu_close");
    line_counted = -1;
    reset_done = false;
    // gpu_close ends the debug DLL's session; the next call begins a new
    // one, whose calls it numbers from 1 again.
    calls = 0;
    memory = nullptr;
}
uint32_t rig_host::get(int32_t code) { return call(code_address(dll.get), {static_cast<uint32_t>(code)}, "gpu_get"); }
void rig_host::set(int32_t code, uint32_t value, uint32_t second) {
    call(code_address(dll.set), {static_cast<uint32_t>(code), value, second}, "gpu_set");
}
void rig_host::hblank() { call(code_address(dll.hblank), {}, "gpu_hblank"); }
void rig_host::advance_line() {
    call(code_address(dll.advance_line), {}, "gpu_advance_line");
    // Before a reset the count stands still; afterwards 227 + 1 wraps to 0.
    if (reset_done) line_counted = (line_counted + 1) % 228;
}

int32_t rig_host::configure(HWND owner, std::vector<int> clicks) {
    // Counted by hand because this call bypasses call(), which also means its return is not
    // checked against the convention.
    calls += 1;
    return change_settings(dll, owner, std::move(clicks));
}

picture draw_scene(rig_host& host, HWND window, const scene_kit::scene_info& scene, bool interrupts) {
    EXPECT_EQ(host.reset(), 1) << scene.name;
    host.memory = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(host.get(0x206)));
    if (host.memory == nullptr) {
        ADD_FAILURE() << scene.name << ": no memory block";
        return {};
    }
    scene.build(host.memory);
    if (interrupts) {
        scene_kit::memory_sink s{host.memory};
        s.reg16(scene_kit::io_dispstat, 0x18);
        s.reg16(scene_kit::io_ie, 0x03);
    }
    // Painted over before the frames, so that pixels left by an earlier picture cannot pass for
    // this one.
    fill_client(window);
    host.frame();
    host.frame();
    return read_window_pixels(window, 0, 0, 240, 160);
}

std::string compare_pictures(const picture& got, const picture& want) {
    if (got.size() != want.size()) return "the pictures differ in size";
    long wrong = 0;
    size_t first = 0;
    // `wrong` goes up at each mismatch, but `first` is set at the first alone. Index 485 is
    // reported as (5, 2), since 485 = 2 * 240 + 5.
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i] && wrong++ == 0) first = i;
    if (wrong == 0) return "";
    char text[160];
    std::snprintf(text, sizeof text, "%ld pixels differ, the first at (%u, %u): %06x, want %06x", wrong,
                  static_cast<unsigned>(first % 240), static_cast<unsigned>(first / 240), got[first], want[first]);
    return text;
}

// ------------------------------------------------ the scripted hosts' world

HWND main_window = nullptr;

namespace {
// By the plug-in that drew them.
std::map<std::string, std::vector<picture>> reference;
} // namespace

void pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

HWND side_window(int width, int height) {
    HWND w = create_host_window(width, height, "pixtrel scripted host, side window");
    SetWindowPos(w, HWND_TOPMOST, 600, 400, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    pump();
    return w;
}

// Windows may give the same handle value to a window created later, so use the result before
// making another.
uint32_t destroyed_window() {
    HWND w = side_window(100, 100);
    DestroyWindow(w);
    pump();
    return as_value(w);
}

void draw_reference_pictures(const char* plugin) {
    if (main_window == nullptr) main_window = create_host_window(480, 340, "pixtrel scripted host");
    SetWindowPos(main_window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
    pump();
    std::vector<picture>& pictures = reference[plugin];
    // A plug-in's pictures are drawn once; later calls just bring the main window back to its
    // place.
    if (!pictures.empty()) return;
    behave(main_window);
    rig_host h;
    ASSERT_TRUE(h.load(plugin));
    ASSERT_TRUE(h.start());
    for (const scene_kit::scene_info& s : scene_kit::scenes) pictures.push_back(draw_scene(h, main_window, s));
    h.close();
    h.unload();
    ASSERT_EQ(h.broken, "") << plugin << " through the rig";
    ASSERT_EQ(host_log.broken, "") << plugin << "'s calls into the rig's host";
}

const std::vector<picture>& reference_pictures(const char* plugin) { return reference[plugin]; }

void host_script::mark() {
    if (marked_call != 0) return;
    marked_call = host.calls + 1;
    marked_line = host.line_counted;
}

void host_script::draw(int scene, bool interrupts) {
    pictures.emplace_back(scene, draw_scene(host, main_window, scene_kit::scenes[scene], interrupts));
}

void host_script::finish(int scene) {
    EXPECT_TRUE(host.start());
    draw(scene);
    host.close();
}

// The side window is named before the scale changes, and scale 1 and the main window are restored
// before the scene is drawn, because the reference was drawn into that window. The side window is
// destroyed after gpu_close, so the plug-in is not left with a dead handle while running.
void host_script::frames_at_scale_2(int rows) {
    constexpr int id_scale_1x = 1009;
    constexpr int id_scale_2x = 1010;
    HWND side = side_window(480, rows);
    RECT client;
    GetClientRect(side, &client);
    EXPECT_EQ(client.bottom - client.top, rows) << "the system made the client area another height";
    EXPECT_TRUE(host.start());
    host.set(0x500, as_value(side));
    EXPECT_EQ(host.configure(side, {id_scale_2x}), 0);
    host.frame();
    host.frame();
    EXPECT_EQ(host.configure(main_window, {id_scale_1x}), 0);
    host.set(0x500, as_value(main_window));
    draw(1);
    host.close();
    DestroyWindow(side);
    pump();
}

void expect_reference_pictures(const host_script& run, const char* plugin) {
    const std::vector<picture>& pictures = reference[plugin];
    // Looking up an undrawn plug-in yields an empty list, so the size is checked before scenes
    // index into it.
    ASSERT_EQ(pictures.size(), scene_kit::scene_count) << plugin << "'s pictures were not drawn";
    ASSERT_FALSE(run.pictures.empty()) << "the host drew nothing";
    for (size_t k = 0; k < run.pictures.size(); ++k) {
        const auto& [scene, seen] = run.pictures[k];
        EXPECT_EQ(compare_pictures(seen, pictures[scene]), "")
            << "picture " << k + 1 << ", " << scene_kit::scenes[scene].name << ", against " << plugin << "'s";
    }
}
