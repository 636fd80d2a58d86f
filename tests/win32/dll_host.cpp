/*
 * Gives the tests a real window to draw into, reads its pixels back through GDI, and works the
 * settings dialog from a second thread. A test fills the client area, lets the DLL draw a frame
 * and compares what it reads back. change_settings relies on find_dialog to locate the dialog
 * while dll.config is still running on the calling thread.
 */
#include "dll_host.h"

#include <gtest/gtest.h>

#include <thread>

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

std::vector<uint32_t> read_window_pixels(HWND window, int x, int y, int width, int height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height makes the section top-down, so pixel (x, y) is at index y * width + x.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC dc = GetDC(window);
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, section);
    BitBlt(memory, 0, 0, width, height, dc, x, y, SRCCOPY);
    // GDI may batch drawing calls; the copy must be finished before the section's memory is read
    // directly.
    GdiFlush();
    std::vector<uint32_t> pixels(static_cast<const uint32_t*>(bits),
                                 static_cast<const uint32_t*>(bits) + static_cast<size_t>(width) * height);
    // BI_RGB leaves the top byte of a 32-bit pixel undefined, so it is cleared for comparison.
    for (uint32_t& p : pixels) p &= 0x00FFFFFF;
    SelectObject(memory, old);
    DeleteObject(section);
    DeleteDC(memory);
    ReleaseDC(window, dc);
    return pixels;
}

HWND find_dialog(DWORD timeout_ms) {
    const DWORD start = GetTickCount();
    // Unsigned subtraction survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 gives 32 ms.
    while (GetTickCount() - start < timeout_ms) {
        for (const plugin_dll& p : plugin_profiles) {
            HWND d = FindWindowA("#32770", p.name);
            if (d != nullptr && IsWindowVisible(d)) return d;
        }
        Sleep(10);
    }
    return nullptr;
}

int32_t change_settings(pixtrel_dll& dll, HWND owner, std::vector<int> clicks) {
    bool found = false;
    // Started before dll.config, which occupies this thread while the dialog is open.
    std::thread user([&] {
        HWND dialog = find_dialog(10000);
        if (dialog == nullptr) return;
        found = true;
        for (int id : clicks) SendMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
        // The clicks above are sent, so each is handled before the next; OK is posted, so this
        // thread does not wait on a closing dialog.
        PostMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
    });
    const int32_t result = dll.config(owner);
    user.join();
    EXPECT_TRUE(found) << "no settings dialog appeared";
    return result;
}

void fill_client(HWND window) {
    RECT r;
    GetClientRect(window, &r);
    HDC dc = GetDC(window);
    HBRUSH brush = CreateSolidBrush(RGB(0x10, 0x20, 0x30));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    GdiFlush();
    ReleaseDC(window, dc);
}
