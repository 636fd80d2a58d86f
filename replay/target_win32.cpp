// The Win32 target: a real pixtrel.dll loaded with LoadLibrary and called
// through its exports, as an emulator calls it, drawing into a real window.
//
// The window is topmost and shown, with a 480 x 340 client area whatever the
// recording's was: a picture at output scale 1 lands in its top-left
// 240 x 160, one at scale 2 is stretched to exactly 480 x 320 (the blit
// leaves the bottom 20 rows), and every second pixel of it is the picture.
// Pictures are read back from the window with GDI.  The blits are counted
// by the DLL's own imports of SetDIBitsToDevice and StretchDIBits, replaced
// by counting ones, so that a skipped frame cannot pass for a presented one
// whatever the window shows.
//
// A piece that begins mid-session is restored through the exports alone
// (keyframe_loader.h says how and what stays inexact).
#include <windows.h>

#include <cstring>

#include "dll_imports.h"
#include "keyframe_loader.h"
#include "plugin_library.h"
#include "replay_target.h"
#include "screenshot.h"
#include "settings_robot.h"

namespace {

constexpr int window_width = 480;
constexpr int window_height = 340;
constexpr int32_t code_memory_block = 0x206;
constexpr int32_t notice = 1;
constexpr int32_t notice_settings_confirmed = 0x20b;

plugin_library lib;
HWND window = nullptr;
uint8_t* memory = nullptr; // the block, from a good gpu_init to gpu_close
bool settings_confirmed = false;
plugin_settings current{};   // as last applied through the dialog
uint32_t blits = 0, blits_seen = 0;

typedef int(WINAPI* set_dib_fn)(HDC, int, int, DWORD, DWORD, int, int, UINT, UINT, const VOID*, const BITMAPINFO*,
                                UINT);
typedef int(WINAPI* stretch_dib_fn)(HDC, int, int, int, int, int, int, int, int, const VOID*, const BITMAPINFO*, UINT,
                                    DWORD);
set_dib_fn real_set_dib = nullptr;
stretch_dib_fn real_stretch_dib = nullptr;

int WINAPI counted_set_dib(HDC dc, int x, int y, DWORD w, DWORD h, int sx, int sy, UINT first, UINT lines,
                           const VOID* bits, const BITMAPINFO* info, UINT usage) {
    blits += 1;
    return real_set_dib(dc, x, y, w, h, sx, sy, first, lines, bits, info, usage);
}

int WINAPI counted_stretch_dib(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const VOID* bits,
                               const BITMAPINFO* info, UINT usage, DWORD rop) {
    blits += 1;
    return real_stretch_dib(dc, x, y, w, h, sx, sy, sw, sh, bits, info, usage, rop);
}

uint32_t __stdcall query(int32_t kind, int32_t code, uint32_t value, uint32_t) {
    if (kind == notice && code == notice_settings_confirmed) settings_confirmed = true;
    return static_cast<uint32_t>(replay_host_query(kind, code, value));
}

void __fastcall irq(uint8_t bit, uint8_t ie_low, uint32_t) { replay_host_irq(bit, ie_low); }

// Nothing is painted by the window itself: what it shows is the last blit.
LRESULT CALLBACK window_proc(HWND w, UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: ValidateRect(w, nullptr); return 0;
    default: return DefWindowProcA(w, message, wp, lp);
    }
}

HWND create_window() {
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = window_proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = "pixtrel_replay";
    RegisterClassA(&wc);
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    RECT r = {0, 0, window_width, window_height};
    AdjustWindowRectEx(&r, style, FALSE, WS_EX_TOPMOST);
    HWND w = CreateWindowExA(WS_EX_TOPMOST, "pixtrel_replay", "pixtrel-replay", style, 0, 0, r.right - r.left,
                             r.bottom - r.top, nullptr, nullptr, instance, nullptr);
    if (w == nullptr) return nullptr;
    ShowWindow(w, SW_SHOW);
    UpdateWindow(w);
    RECT client;
    GetClientRect(w, &client);
    if (client.right != window_width || client.bottom != window_height) {
        DestroyWindow(w);
        return nullptr;
    }
    return w;
}

void pump_messages() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

} // namespace

bool target_load(const std::string& path, trace_format::trace_renderer renderer, std::string& error) {
    const char* beside = renderer == trace_format::renderer_complete ? "pixtrel-complete.dll" : "pixtrel.dll";
    const std::string dll = path.empty() ? program_directory() + beside : path;
    if (!load_plugin(dll, lib, error)) return false;
    real_set_dib = reinterpret_cast<set_dib_fn>(
        hook_import(lib.module, "gdi32.dll", "SetDIBitsToDevice", reinterpret_cast<void*>(&counted_set_dib)));
    real_stretch_dib = reinterpret_cast<stretch_dib_fn>(
        hook_import(lib.module, "gdi32.dll", "StretchDIBits", reinterpret_cast<void*>(&counted_stretch_dib)));
    if (real_set_dib == nullptr || real_stretch_dib == nullptr) {
        error = dll + ": it imports no SetDIBitsToDevice or StretchDIBits from GDI32, so its blits cannot be counted";
        target_unload();
        return false;
    }
    window = create_window();
    if (window == nullptr) {
        error = "the replay window (480 x 340) could not be made";
        target_unload();
        return false;
    }
    pump_messages();
    return true;
}

void target_unload() {
    if (window != nullptr) DestroyWindow(window);
    window = nullptr;
    unload_plugin(lib);
    memory = nullptr;
}

uint64_t target_call(trace_export which, uint64_t arg0, uint64_t arg1) {
    switch (which) {
    case trace_gpu_init: {
        const uint8_t ok = lib.init(query);
        memory = ok != 0 ? reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(lib.get(code_memory_block))) : nullptr;
        return ok;
    }
    case trace_gpu_reset: return lib.reset();
    case trace_gpu_close:
        lib.close();
        memory = nullptr;
        return 0;
    case trace_gpu_get: return lib.get(static_cast<int32_t>(arg0));
    case trace_gpu_set: lib.set(static_cast<int32_t>(arg0), static_cast<uint32_t>(arg1), 0); return 0;
    case trace_gpu_config: {
        // The engine puts recorded settings in place with
        // target_apply_settings; a plain call confirms the settings as
        // they stand.
        std::string error;
        return target_apply_settings(current, error) ? 0 : 1;
    }
    case trace_gpu_hblank: lib.hblank(); return 0;
    case trace_gpu_advance_line: lib.advance_line(); return 0;
    }
    return 0;
}

uint8_t* target_memory() { return memory; }
uint64_t target_window() { return reinterpret_cast<uintptr_t>(window); }
uint64_t target_irq_function() { return reinterpret_cast<uintptr_t>(&irq); }

bool target_apply_settings(const plugin_settings& s, std::string& error) {
    hostkit::robot_request request;
    request.limit_fps = s.limit_fps != 0;
    request.frameskip = s.frameskip;
    request.output_scale = s.output_scale;
    request.obj_enabled = s.obj_enabled != 0 ? 1 : 0;
    request.truncate_colors = s.truncate_colors != 0 ? 1 : 0;
    std::string capture_error;
    if (!hostkit::apply_settings(lib, window, request, &settings_confirmed, error, capture_error)) return false;
    current = s;
    pump_messages();
    return true;
}

bool target_restore(const trace_keyframe& k, std::string& limits, std::string& error) {
    if (memory == nullptr) {
        error = "gpu_init failed";
        return false;
    }
    keyframe_exports exports;
    exports.lib = &lib;
    exports.memory = memory;
    exports.window = window;
    exports.apply_settings = target_apply_settings;
    exports.picture = target_picture;
    exports.presentations = target_presentations;
    const bool ok = load_keyframe(exports, k, limits, error);
    target_presentations(); // the loader's own blits are not the recording's
    return ok;
}

bool target_snapshot(trace_keyframe&, std::vector<uint8_t>&) { return false; }

int32_t target_presentations() {
    pump_messages();
    const int32_t n = static_cast<int32_t>(blits - blits_seen);
    blits_seen = blits;
    return n;
}

bool target_picture(int32_t scale, uint16_t* picture) {
    const int32_t step = scale == 2 ? 2 : 1;
    HDC dc = GetDC(window);
    const RECT area = {0, 0, 240 * step, 160 * step};
    const hostkit::picture pic = hostkit::capture(dc, area);
    ReleaseDC(window, dc);
    if (pic.width != area.right || pic.height != area.bottom) return false;
    for (int32_t y = 0; y < 160; ++y) {
        for (int32_t x = 0; x < 240; ++x) {
            const uint8_t* p = &pic.bgr[3 * (static_cast<size_t>(y * step) * pic.width + x * step)];
            picture[y * 240 + x] = static_cast<uint16_t>((p[2] >> 3) | (p[1] >> 3) << 5 | (p[0] >> 3) << 10);
        }
    }
    return true;
}

// Lines are compared against the reference renderer natively only.
bool target_compare_lines(bool) { return false; }
bool target_line_difference(std::string&) { return false; }
