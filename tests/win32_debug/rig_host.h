// A host that drives a DLL through the foreign-call thunk, as a host built by
// another compiler does, with the rig's host functions: the host of the
// faulty-host catalogue and of its reference pictures.  Every export call is
// counted as the debug DLL numbers them (from 1 after loading and after each
// gpu_close) and checked against the calling convention.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "../../scenes/scene_kit.h"
#include "foreign_host/foreign_call.h"
#include "win32/dll_host.h"

using picture = std::vector<uint32_t>; // 240 x 160 pixels at the window's top left, 0x00RRGGBB

constexpr uint32_t io = 0x1D000;
constexpr uint32_t vcount_offset = io + 6;
constexpr uint32_t dispstat_offset = io + 4;

uint32_t as_value(const void* p);

// The rig's host functions set as a well-behaved host has them: the window
// named, the interrupt function given, no interrupt handler, no fault, and
// the rig's record of the plug-in's calls cleared.
void behave(HWND window);

struct rig_host {
    pixtrel_dll dll;
    uint64_t calls = 0;       // export calls in the debug DLL's session
    uint64_t thunk_calls = 0; // export calls made through the thunk since loading
    // The line as the host counts it: 0 after a successful gpu_init or
    // gpu_reset, one more at each gpu_advance_line once reset, 0 again after
    // line 227; -1 where the host cannot know it (not started, closed).
    int32_t line_counted = -1;
    bool reset_done = false;
    uint16_t entry_flags = 0; // how every export is entered (enter_with_direction_flag)
    std::string broken;       // calls that broke the convention, a few lines each
    uint8_t* memory = nullptr;

    bool load(const std::string& name);
    void unload();

    uint32_t call(const void* function, std::initializer_list<uint32_t> args, const char* name);
    // gpu_init with `query` (the rig's well-behaved host_query by default);
    // on success the memory block's address is fetched.
    uint8_t init(uint32_t query = foreign_host_query_address());
    uint8_t reset();
    void close();
    uint32_t get(int32_t code);
    void set(int32_t code, uint32_t value, uint32_t second = 0);
    void hblank();
    void advance_line();
    // gpu_config through the dialog robot (a direct call, counted).
    int32_t configure(HWND owner, std::vector<int> clicks);

    void line() {
        hblank();
        advance_line();
    }
    void frame() {
        for (int l = 0; l < 228; ++l) line();
    }
    // gpu_init and gpu_reset.
    bool start() { return init() == 1 && reset() == 1; }
};

// gpu_reset; the scene written, with both interrupts enabled unless not
// `interrupts`; the client area filled; two frames; the picture read back
// from `window`.
picture draw_scene(rig_host& host, HWND window, const scene_kit::scene_info& scene, bool interrupts = true);

// "" when equal, else where the first difference lies and how many differ.
std::string compare_pictures(const picture& got, const picture& want);

// ------------------------------------------------ the scripted hosts' world

// The window the scripted hosts draw into: a 480 x 340 client area at the
// top left, above the others; made once.
extern HWND main_window;
// Another window of the host's, placed clear of the main window.
HWND side_window(int width, int height);
// The handle of a window that existed and is gone.
uint32_t destroyed_window();
void pump();

// The plug-in's (pixtrel.dll's, pixtrel-complete.dll's) picture of each of
// the kit's scenes, drawn through a rig host into the main window (which
// this makes); then reference_pictures(plugin) holds them.
void draw_reference_pictures(const char* plugin);
const std::vector<picture>& reference_pictures(const char* plugin);

// One scripted host's run against the debug DLL: its host, the pictures it
// drew and the call a finding must name.
struct host_script {
    rig_host host;
    std::vector<std::pair<int, picture>> pictures; // by scene
    uint64_t marked_call = 0; // the call the finding must name; 0: not checked
    int marked_line = -1;     // and its line; -1: not checked

    // The next export call is the faulty one.
    void mark();
    // draw_scene with the kit's scene `scene` in the main window.
    void draw(int scene, bool interrupts = true);
    void lines(int n) {
        for (int l = 0; l < n; ++l) host.line();
    }
    // A well-behaved rest of the session: started, a scene drawn, closed.
    void finish(int scene);
    // Started; two frames at output scale 2 into a side window whose client
    // area is `rows` high; then scale 1, the main window, a scene, closed.
    void frames_at_scale_2(int rows);
};

// Every picture `run` drew is the plug-in's picture of its scene, and it
// drew some.
void expect_reference_pictures(const host_script& run, const char* plugin);
