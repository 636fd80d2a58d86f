// Host life cycles: what emulators do to a display plug-in over a session
// of many games.  They load and unload it, start and close it again and
// again, minimise, resize, destroy and replace their windows while frames
// run, and some name no window or no interrupt function at all.  Whatever
// they do, the process must hold no more than it did: GDI and USER objects,
// kernel handles and memory, counted as tests/win32/process_census.h says,
// and the DLL's own device contexts and allocations, counted through its
// imports.  Each runs against both plug-ins, the load cycles against the
// debug DLL too.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "../../scenes/scene_kit.h"
#include "dll_imports.h"
#include "win32/debug_dll.h"
#include "win32/dll_host.h"
#include "win32/process_census.h"

namespace {

// ------------------------------------------------------------- the host

HWND answer_window = nullptr;
bool answer_irq = true;
uint32_t frame_ends = 0;
uint32_t irq_requests = 0;

void __fastcall count_irq(uint8_t, uint8_t, uint32_t) { irq_requests += 1; }

uint32_t __stdcall host_query(int32_t kind, int32_t code, uint32_t, uint32_t) {
    if (kind == 0 && code == 0x500) return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(answer_window));
    if (kind == 0 && code == 0) return answer_irq ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&count_irq)) : 0;
    if (kind == 1 && code == 0x203) frame_ends += 1;
    return 0;
}

// ------------------------------------------------- the DLL's own calls

struct dll_calls {
    int get_dc = 0;
    int release_dc = 0;
    int allocations = 0;
    int frees = 0;
    int blits = 0;
};
dll_calls calls;

HDC WINAPI watched_get_dc(HWND window) {
    calls.get_dc += 1;
    return GetDC(window);
}
int WINAPI watched_release_dc(HWND window, HDC dc) {
    calls.release_dc += 1;
    return ReleaseDC(window, dc);
}
HLOCAL WINAPI watched_local_alloc(UINT flags, SIZE_T bytes) {
    HLOCAL block = LocalAlloc(flags, bytes);
    if (block != nullptr) calls.allocations += 1;
    return block;
}
HLOCAL WINAPI watched_local_free(HLOCAL block) {
    if (block != nullptr) calls.frees += 1;
    return LocalFree(block);
}
// The debug DLL's memory block, allocated write-watched.
LPVOID WINAPI watched_virtual_alloc(LPVOID at, SIZE_T bytes, DWORD type, DWORD protection) {
    LPVOID block = VirtualAlloc(at, bytes, type, protection);
    if (block != nullptr) calls.allocations += 1;
    return block;
}
BOOL WINAPI watched_virtual_free(LPVOID block, SIZE_T bytes, DWORD type) {
    const BOOL ok = VirtualFree(block, bytes, type);
    if (ok && (type & MEM_RELEASE) != 0) calls.frees += 1;
    return ok;
}
int WINAPI watched_set_dib(HDC dc, int x, int y, DWORD w, DWORD h, int sx, int sy, UINT first, UINT lines,
                           const void* bits, const BITMAPINFO* info, UINT usage) {
    calls.blits += 1;
    return SetDIBitsToDevice(dc, x, y, w, h, sx, sy, first, lines, bits, info, usage);
}
int WINAPI watched_stretch(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                           const BITMAPINFO* info, UINT usage, DWORD rop) {
    calls.blits += 1;
    return StretchDIBits(dc, x, y, w, h, sx, sy, sw, sh, bits, info, usage, rop);
}

// Loads the plug-in's DLL with its imports watched.
void load_watched(pixtrel_dll& dll, const plugin_dll& plugin) {
    const std::string name = plugin.file;
    ASSERT_TRUE(load_dll(dll, name)) << name << " or one of its exports is missing";
    struct watched_import {
        const char* library;
        const char* function;
        void* replacement;
    };
    const watched_import watched[] = {
        {"user32.dll", "GetDC", reinterpret_cast<void*>(&watched_get_dc)},
        {"user32.dll", "ReleaseDC", reinterpret_cast<void*>(&watched_release_dc)},
        {"kernel32.dll", "LocalAlloc", reinterpret_cast<void*>(&watched_local_alloc)},
        {"kernel32.dll", "LocalFree", reinterpret_cast<void*>(&watched_local_free)},
        {"gdi32.dll", "SetDIBitsToDevice", reinterpret_cast<void*>(&watched_set_dib)},
        {"gdi32.dll", "StretchDIBits", reinterpret_cast<void*>(&watched_stretch)},
    };
    for (const auto& w : watched)
        ASSERT_NE(hook_import(dll.module, w.library, w.function, w.replacement), nullptr) << w.function;
    if (!is_debug_dll(name)) return;
    const watched_import debug_only[] = {
        {"kernel32.dll", "VirtualAlloc", reinterpret_cast<void*>(&watched_virtual_alloc)},
        {"kernel32.dll", "VirtualFree", reinterpret_cast<void*>(&watched_virtual_free)},
    };
    for (const auto& w : debug_only)
        ASSERT_NE(hook_import(dll.module, w.library, w.function, w.replacement), nullptr) << w.function;
}

void start(pixtrel_dll& dll) {
    ASSERT_EQ(dll.init(host_query), 1);
    ASSERT_EQ(dll.reset(), 1);
    uint8_t* m = dll.memory();
    scene_kit::build_in_memory<scene_kit::mode3<scene_kit::memory_sink>>(m);
    scene_kit::memory_sink s{m};
    s.reg16(scene_kit::io_dispstat, 0x18); // both interrupts enabled
    s.reg16(scene_kit::io_ie, 0x03);
}

void pump() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
}

void print(const std::string& what, const census& c) {
    std::printf("%-44s GDI %4d (DCs and regions %4d), USER %3d, handles %4d, heap %9lu, pagefile %9lu bytes\n",
                what.c_str(), c.gdi, c.gdi_dcs_and_regions, c.user, c.handles, static_cast<unsigned long>(c.heap_in_use),
                static_cast<unsigned long>(c.pagefile));
}

// 256 KiB: far below one lost plug-in (415,760 bytes) and below 500 lost
// allocations of a few hundred bytes, above what Wine's heaps move by.
constexpr SIZE_T pagefile_tolerance = 256 << 10;
// 32 KiB of the heaps' busy blocks: under 70 bytes lost a cycle over the
// cycles counted (the heaps stay flat to the byte when nothing is lost).
constexpr SIZE_T heap_tolerance = 32 << 10;

void expect_flat(const census& before, const census& after) {
    EXPECT_EQ(after.gdi, before.gdi);
    EXPECT_EQ(after.user, before.user);
    EXPECT_EQ(after.handles, before.handles);
    EXPECT_LE(after.heap_in_use, before.heap_in_use + heap_tolerance);
    EXPECT_LE(after.pagefile, before.pagefile + pagefile_tolerance);
}

class host_lifecycle : public ::testing::TestWithParam<plugin_dll> {
protected:
    void SetUp() override {
        window = create_host_window(480, 340, "pixtrel life cycles");
        SetWindowPos(window, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
        pump();
        answer_window = window;
        answer_irq = true;
        calls = {};
        frame_ends = irq_requests = 0;
    }
    void TearDown() override {
        if (window != nullptr) DestroyWindow(window);
        pump();
    }
    HWND window = nullptr;
    const DWORD thread = GetCurrentThreadId();
};

// Loading and unloading, against each DLL.  The debug DLL records every
// session (its checks and recorder run in full) into a folder of the test's.
class host_load_cycles : public host_lifecycle {
protected:
    void SetUp() override {
        host_lifecycle::SetUp();
        if (is_debug_dll(GetParam().file)) recording.emplace(true);
    }
    void TearDown() override {
        recording.reset();
        host_lifecycle::TearDown();
    }
    std::string label(const char* what) const { return std::string(GetParam().label) + ", " + what; }
    // The debug DLL's traces: one a session.
    size_t traces() const { return recording ? recording->dir.files("*.pxtrace").size() : 0; }
    std::optional<debug_folder> recording;
};

TEST_P(host_load_cycles, loading_starting_closing_and_unloading_500_times_holds_everything_flat) {
    census after_warm_up{};
    for (int cycle = 0; cycle < 500; ++cycle) {
        pixtrel_dll dll;
        load_watched(dll, GetParam());
        start(dll);
        dll.frame(); // paced: the frame limit is on in every new load
        dll.close();
        dll.unload();
        ASSERT_EQ(calls.get_dc, calls.release_dc) << "cycle " << cycle;
        ASSERT_EQ(calls.allocations, calls.frees) << "cycle " << cycle;
        if (cycle == 9) after_warm_up = take_census(thread);
    }
    EXPECT_EQ(calls.blits, 500);
    EXPECT_EQ(frame_ends, 500u);
    EXPECT_EQ(irq_requests, 500u * (GetParam().hblank_requests + 1));
    const census at_end = take_census(thread);
    print(label("after 10 cycles:"), after_warm_up);
    print(label("after 500 cycles:"), at_end);
    expect_flat(after_warm_up, at_end);
    if (recording) {
        EXPECT_EQ(traces(), 500u) << "a trace a session";
        const debug_log log = recording->log();
        EXPECT_EQ(log.headers, 500);
        EXPECT_TRUE(log.findings.empty()) << as_text(log);
    }
}

TEST_P(host_load_cycles, a_host_that_unloads_without_gpu_close_gets_the_memory_back) {
    census after_warm_up{};
    for (int cycle = 0; cycle < 200; ++cycle) {
        pixtrel_dll dll;
        load_watched(dll, GetParam());
        start(dll);
        dll.frame();
        dll.unload(); // no gpu_close
        ASSERT_EQ(calls.allocations, calls.frees) << "cycle " << cycle << ": the block and the frame area";
        if (cycle == 9) after_warm_up = take_census(thread);
    }
    const census at_end = take_census(thread);
    print(label("unloaded unclosed, after 10:"), after_warm_up);
    print(label("unloaded unclosed, after 200:"), at_end);
    // The plug-in's memory is back at every unload (counted above); a lost
    // plug-in would add 415,760 bytes a cycle.  Its device context is not
    // given back (the library's entry point does not call USER32): under
    // Wine a DC and its region a cycle, for which it commits about 1.5 KB.
    // The debug DLL's trace writer (2 MiB of buffers and the deflate state)
    // is given back at the unload too: the heaps stay flat.
    EXPECT_LE(at_end.pagefile, after_warm_up.pagefile + 190 * (4 << 10));
    EXPECT_LE(at_end.heap_in_use, after_warm_up.heap_in_use + heap_tolerance);
    EXPECT_EQ(at_end.handles, after_warm_up.handles);
    if (recording) {
        EXPECT_EQ(traces(), 200u) << "a trace a session";
        EXPECT_EQ(recording->log().findings_of("unload-without-close"), 200);
    }
}

// The two plug-ins and the debug DLLs, these recording every session.
INSTANTIATE_TEST_SUITE_P(plugins, host_load_cycles, ::testing::ValuesIn(plugin_dlls),
                         [](const ::testing::TestParamInfo<plugin_dll>& info) { return info.param.label; });

TEST_P(host_lifecycle, starting_and_closing_1000_times_in_one_load_holds_the_device_contexts) {
    pixtrel_dll dll;
    load_watched(dll, GetParam());
    census after_warm_up{};
    for (int cycle = 0; cycle < 1000; ++cycle) {
        start(dll);
        if (cycle % 100 == 0) dll.frame();
        dll.close();
        ASSERT_EQ(calls.get_dc, calls.release_dc) << "cycle " << cycle;
        if (cycle == 4) after_warm_up = take_census(thread);
    }
    const census at_end = take_census(thread);
    print("1000 starts, after 5:", after_warm_up);
    print("1000 starts, at the end:", at_end);
    expect_flat(after_warm_up, at_end);
    EXPECT_EQ(calls.allocations, calls.frees);
    dll.unload();
}

// A host that starts again without gpu_close: each start gives back what
// the one before it took, and the last start still draws.
TEST_P(host_lifecycle, starting_again_without_close_loses_nothing) {
    pixtrel_dll dll;
    load_watched(dll, GetParam());
    census after_warm_up{};
    for (int cycle = 0; cycle < 200; ++cycle) {
        start(dll);
        ASSERT_EQ(calls.get_dc - calls.release_dc, 1) << "cycle " << cycle;
        ASSERT_EQ(calls.allocations - calls.frees, 2) << "cycle " << cycle;
        if (cycle == 4) after_warm_up = take_census(thread);
    }
    const int blits = calls.blits;
    dll.frame();
    EXPECT_EQ(calls.blits, blits + 1);
    const census at_end = take_census(thread);
    print("200 starts without close, after 5:", after_warm_up);
    print("200 starts without close, at the end:", at_end);
    expect_flat(after_warm_up, at_end);
    dll.close();
    EXPECT_EQ(calls.get_dc, calls.release_dc);
    EXPECT_EQ(calls.allocations, calls.frees);
    dll.unload();
}

// The picture the DLL shows of the mode 3 scene, at the top-left pixel.
uint32_t top_left(HWND w) { return read_window_pixels(w, 0, 0, 1, 1)[0]; }

void set_client_size(HWND w, int width, int height) {
    RECT r = {0, 0, width, height};
    AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE);
    SetWindowPos(w, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
    pump();
}

TEST_P(host_lifecycle, the_window_minimised_resized_destroyed_and_replaced_while_frames_run) {
    pixtrel_dll dll;
    load_watched(dll, GetParam());
    start(dll);
    constexpr int id_limit_fps = 1001, id_scale_2x = 1010;
    ASSERT_EQ(change_settings(dll, window, {id_limit_fps, id_scale_2x}), 0);
    dll.frame();
    const uint32_t picture = top_left(window);
    ASSERT_NE(picture, fill_colour);

    // Minimised, then a client area of 1 x 1, of no rows, and of 3840 x 2160.
    ShowWindow(window, SW_MINIMIZE);
    pump();
    for (int f = 0; f < 3; ++f) dll.frame();
    ShowWindow(window, SW_RESTORE);
    pump();
    const int sizes[][2] = {{1, 1}, {240, 0}, {3840, 2160}, {480, 340}};
    for (const auto& size : sizes) {
        set_client_size(window, size[0], size[1]);
        for (int f = 0; f < 3; ++f) dll.frame();
    }
    fill_client(window);
    dll.frame();
    EXPECT_EQ(top_left(window), picture) << "drawn again at its old size";

    // Destroyed and replaced, fifty times: each new window gets the picture,
    // and a window made after the old one was destroyed (which the system
    // may give the old window's device context) gets nothing.
    census after_warm_up{};
    for (int round = 0; round < 50; ++round) {
        HWND replacement = create_host_window(480, 340, "pixtrel life cycles, replacement");
        SetWindowPos(replacement, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
        DestroyWindow(window);
        HWND bystander = create_host_window(200, 100, "pixtrel life cycles, bystander");
        SetWindowPos(bystander, HWND_TOPMOST, 500, 0, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
        pump();
        window = replacement;
        answer_window = replacement;
        dll.set(0x500, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(replacement)), 0);
        fill_client(replacement);
        fill_client(bystander);
        dll.frame();
        ASSERT_EQ(top_left(replacement), picture) << "round " << round << ": the new window shows the picture";
        ASSERT_EQ(top_left(bystander), fill_colour) << "round " << round << ": another window was drawn into";
        DestroyWindow(bystander);
        pump();
        if (round == 4) after_warm_up = take_census(thread);
    }
    const census at_end = take_census(thread);
    print("window replaced, after 5:", after_warm_up);
    print("window replaced, after 50:", at_end);
    expect_flat(after_warm_up, at_end);
    dll.close();
    // One context per window; the plug-in gave back the last one, the system
    // those of the fifty destroyed windows (the GDI count stayed flat).
    EXPECT_EQ(calls.get_dc, 51);
    EXPECT_EQ(calls.release_dc, 1);
    dll.unload();
}

TEST_P(host_lifecycle, a_host_that_names_no_window_and_no_interrupt_function) {
    answer_window = nullptr;
    answer_irq = false;
    pixtrel_dll dll;
    load_watched(dll, GetParam());
    start(dll);
    for (int f = 0; f < 3; ++f) dll.frame();
    EXPECT_EQ(frame_ends, 3u);
    EXPECT_EQ(irq_requests, 0u);
    EXPECT_EQ(calls.get_dc, 0) << "no device context, not even the screen's";
    EXPECT_EQ(calls.blits, 0) << "nothing drawn on the desktop";
    // Named later, the window gets the frames.
    dll.set(0x500, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window)), 0);
    fill_client(window);
    dll.frame();
    EXPECT_EQ(calls.blits, 1);
    EXPECT_NE(top_left(window), fill_colour);
    dll.close();
    EXPECT_EQ(calls.get_dc, calls.release_dc);
    dll.unload();
}

TEST_P(host_lifecycle, line_and_reset_calls_outside_init_and_close_do_nothing) {
    pixtrel_dll dll;
    load_watched(dll, GetParam());
    const auto lines = [&] {
        EXPECT_EQ(dll.reset(), 0);
        dll.frame();
    };
    lines(); // before gpu_init
    start(dll);
    dll.frame();
    dll.close();
    lines(); // after gpu_close
    EXPECT_EQ(frame_ends, 1u);
    EXPECT_EQ(calls.blits, 1);
    dll.unload();
}

INSTANTIATE_TEST_SUITE_P(plugins, host_lifecycle, ::testing::ValuesIn(plugin_profiles),
                         [](const ::testing::TestParamInfo<plugin_dll>& info) { return info.param.label; });

} // namespace
