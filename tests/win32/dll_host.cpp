#include "dll_host.h"

HWND create_host_window(int client_width, int client_height, const char* title) {
    static bool registered = false;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!registered) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = DefWindowProcA;
        wc.hInstance = instance;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        wc.lpszClassName = "pixtrel_test_host";
        RegisterClassA(&wc);
        registered = true;
    }
    RECT r = {0, 0, client_width, client_height};
    const DWORD style = WS_OVERLAPPEDWINDOW;
    AdjustWindowRect(&r, style, FALSE);
    HWND w = CreateWindowA("pixtrel_test_host", title, style, 0, 0, r.right - r.left, r.bottom - r.top, nullptr,
                           nullptr, instance, nullptr);
    ShowWindow(w, SW_SHOW);
    UpdateWindow(w);
    return w;
}
