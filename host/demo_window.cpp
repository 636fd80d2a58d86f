// The window class, its painting and the keys of the interactive mode.
#include "demo_window.h"

#include <string>

#include "demo_host.h"
#include "scene_runner.h"
#include "scenes.h"

namespace demo {

namespace {

constexpr char class_name[] = "pixtrel_demo_window";
// Set by create_demo_window before the window exists, so window_proc has the right value from its
// first message; headless runs leave it false and ignore the keyboard.
bool interactive_keys = false;
// The last text given to set_status, kept because paint must redraw the strip whenever Windows
// asks.
std::string status_text;

void handle_key(HWND window, WPARAM key) {
    switch (key) {
    case VK_ESCAPE:
        // Leads to WM_DESTROY, whose quit message ends the frame loop through pump_messages.
        DestroyWindow(window);
        break;
    case VK_F1:
        // Between two frames, as the plug-in requires; the dialog runs modally
        // here and the emulation waits for it.
        host.lib.config(window);
        break;
    case VK_SPACE:
    case VK_RIGHT:
    case VK_NEXT:
    case 'N':
        runner.requested = runner.index + 1;
        break;
    case VK_LEFT:
    case VK_PRIOR:
    case 'P':
        // Adding the count keeps the request from going negative: with 14 scenes, index 0 asks for
        // 13 and index 3 for 16, which is 2 modulo 14.
        runner.requested = runner.index + runner.count - 1;
        break;
    case 'A':
        runner.auto_advance = !runner.auto_advance;
        break;
    case 'R':
        // A reset of the emulated machine: the plug-in clears the block, the
        // "game" starts its scene again.
        host.lib.reset();
        start_scene(host.mem, runner.index);
        break;
    default:
        if (key >= '0' && key <= '9') {
            // 1-9 and 0: scenes 1-10; with Shift, 1-4: scenes 11-14.
            int k = key == '0' ? 9 : static_cast<int>(key - '1');
            // Shift+1 gives 0 + 10, the eleventh scene. Shift+0 becomes -1, which the range check
            // below drops, as it does numbers past the chosen scene set.
            if ((GetKeyState(VK_SHIFT) & 0x8000) != 0) k = key == '0' ? -1 : k + 10;
            if (k >= 0 && k < runner.count) runner.requested = k;
        }
        break;
    }
}

void paint(HWND window) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    const RECT picture = picture_rect(window, host.output_scale);
    // Everything but the picture, which only the plug-in draws.
    HRGN rest = CreateRectRgnIndirect(&client);
    HRGN pic = CreateRectRgnIndirect(&picture);
    // The client area minus the picture. At scale 1 in an enlarged window this also takes in the
    // space right of and below the 240 x 160 pixels.
    CombineRgn(rest, rest, pic, RGN_DIFF);
    HBRUSH brush = CreateSolidBrush(RGB(24, 24, 32));
    FillRgn(dc, rest, brush);
    // FillRgn takes over neither brush nor regions, so each paint must free them or the process
    // runs out of GDI handles.
    DeleteObject(brush);
    DeleteObject(pic);
    DeleteObject(rest);

    RECT strip = client;
    strip.top = client.bottom - status_height;
    strip.left += 4;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(200, 200, 210));
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    DrawTextA(dc, status_text.c_str(), -1, &strip, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, old);
    EndPaint(window, &ps);
}

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_KEYDOWN:
        if (interactive_keys) handle_key(window, wparam);
        return 0;
    case WM_ERASEBKGND:
        return 1; // painted in WM_PAINT, around the picture
    case WM_PAINT:
        paint(window);
        return 0;
    case WM_SIZE:
        // The strip hangs on the bottom edge and the stretched picture follows the client size, so
        // a resize moves both.
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    default:
        return DefWindowProcA(window, message, wparam, lparam);
    }
}

} // namespace

RECT picture_rect(HWND window, int scale) {
    RECT r = {0, 0, 240, 160};
    if (scale != 1) {
        // The plug-in stretches over the client area but its bottom 20 rows.
        GetClientRect(window, &r);
        r.bottom -= status_height;
        // A window lower than the strip would otherwise give a bottom above the top.
        if (r.bottom < 0) r.bottom = 0;
    }
    return r;
}

void fit_window(HWND window, int scale) {
    RECT r = {0, 0, 240 * scale, 160 * scale + status_height};
    // The frame's thickness depends on the style. At scale 2 the client area is 480 x 340, and
    // AdjustWindowRect grows that outwards, usually to a negative left and top, hence the
    // differences below.
    const DWORD style = static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
    AdjustWindowRect(&r, style, FALSE);
    SetWindowPos(window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Needed even if the size stays the same and no WM_SIZE comes, since picture_rect changes with
    // the scale.
    InvalidateRect(window, nullptr, FALSE);
}

HWND create_demo_window(int scale, bool interactive) {
    interactive_keys = interactive;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = window_proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
    wc.hbrBackground = nullptr;
    wc.lpszClassName = class_name;
    RegisterClassA(&wc);
    RECT r = {0, 0, 240 * scale, 160 * scale + status_height};
    const DWORD style = WS_OVERLAPPEDWINDOW;
    AdjustWindowRect(&r, style, FALSE);
    HWND window = CreateWindowA(class_name, "Pixtrel demo " PIXTREL_VERSION, style, CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left,
                                r.bottom - r.top, nullptr, nullptr, instance, nullptr);
    if (window == nullptr) return nullptr;
    ShowWindow(window, SW_SHOW);
    // Paints at once, before the caller has stored the handle in host.window; the painting code
    // therefore uses the handle it is passed.
    UpdateWindow(window);
    return window;
}

void set_status(HWND window, const char* text) {
    // The window loop calls this after every frame; unchanged text must not cause a repaint each
    // time.
    if (status_text == text) return;
    status_text = text;
    RECT client;
    GetClientRect(window, &client);
    client.top = client.bottom - status_height;
    InvalidateRect(window, &client, FALSE);
}

} // namespace demo
