// The platform operations on 32-bit Windows.
#include <windows.h>

#include <cpuid.h>

#include "platform/platform.h"

// The drawing calls and pt_get_client_rect hand these structs to the system by reinterpret_cast,
// so a different size would make it read or write the wrong bytes. Only the sizes are compared
// here, not the order of the fields.
static_assert(sizeof(pt_bitmap_header) == sizeof(BITMAPINFOHEADER), "header layout");
static_assert(sizeof(pt_rect) == sizeof(RECT), "rect layout");
static_assert(pt_wm_initdialog == WM_INITDIALOG && pt_wm_command == WM_COMMAND, "messages");
static_assert(pt_cb_addstring == CB_ADDSTRING && pt_cb_getcursel == CB_GETCURSEL && pt_cb_setcursel == CB_SETCURSEL,
              "combo box messages");
static_assert(pt_bm_getcheck == BM_GETCHECK && pt_bm_setcheck == BM_SETCHECK, "button messages");
static_assert(pt_bst_checked == BST_CHECKED && pt_bst_unchecked == BST_UNCHECKED && pt_cb_err == CB_ERR, "states");
static_assert(pt_idok == IDOK && pt_idcancel == IDCANCEL, "command ids");
static_assert(pt_bi_bitfields == BI_BITFIELDS, "compression");

// Without LMEM_MOVEABLE the memory is fixed, so the handle LocalAlloc returns is the address
// itself. Null means failure, which gpu_init tests for; a block from here must go back through
// pt_free.
void* pt_alloc_zeroed(std::size_t bytes) { return LocalAlloc(LMEM_ZEROINIT, bytes); }

// Null is usual here: on a first gpu_init, release_plugin_memory runs before anything has been
// allocated.
void pt_free(void* block) {
    if (block != nullptr) LocalFree(block);
}

uint32_t pt_cpuid_features() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    // Without CPUID function 1 no feature is reported, so gpu_init finds the MMX bit clear and
    // refuses to start.
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return 0;
    return edx;
}

int64_t pt_counter() {
    LARGE_INTEGER value;
    // Set first so that a failed query gives 0 and not an indeterminate value.
    value.QuadPart = 0;
    QueryPerformanceCounter(&value);
    return value.QuadPart;
}

// Ticks of pt_counter in one second: at a frequency of 10000000, a difference of 5000000 ticks is
// half a second.
int64_t pt_counter_frequency() {
    LARGE_INTEGER value;
    value.QuadPart = 0;
    QueryPerformanceFrequency(&value);
    return value.QuadPart;
}

// GetDC takes null to mean the whole screen, which is why name_host_window calls this only for a
// real window.
pt_dc pt_get_dc(pt_window window) { return GetDC(static_cast<HWND>(window)); }

void pt_release_dc(pt_window window, pt_dc dc) { ReleaseDC(static_cast<HWND>(window), static_cast<HDC>(dc)); }

bool pt_window_exists(pt_window window) { return IsWindow(static_cast<HWND>(window)) != FALSE; }

// Client coordinates start at the window's own corner, so left and top are 0, and right and bottom
// are the width and height.
void pt_get_client_rect(pt_window window, pt_rect* rect) {
    GetClientRect(static_cast<HWND>(window), reinterpret_cast<RECT*>(rect));
}

void pt_set_dib_to_device(pt_dc dc, int x, int y, int width, int height, int src_x, int src_y, int first_line,
                          int lines, const void* bits, const pt_bitmap_info* info) {
    SetDIBitsToDevice(static_cast<HDC>(dc), x, y, width, height, src_x, src_y, first_line, lines, bits,
                      reinterpret_cast<const BITMAPINFO*>(info), DIB_RGB_COLORS);
}

void pt_stretch_dib(pt_dc dc, int x, int y, int width, int height, int src_x, int src_y, int src_width,
                    int src_height, const void* bits, const pt_bitmap_info* info) {
    StretchDIBits(static_cast<HDC>(dc), x, y, width, height, src_x, src_y, src_width, src_height, bits,
                  reinterpret_cast<const BITMAPINFO*>(info), DIB_RGB_COLORS, SRCCOPY);
}

void pt_format_two_ints(char* buffer, std::size_t size, const char* format, int first, int second) {
    (void)size; // wsprintfA takes no size; the callers' texts are short and fixed
    wsprintfA(buffer, format, first, second);
}

// Blocks until the dialog procedure calls pt_end_dialog, whose result is returned here. The
// procedure receives init as the lparam of pt_wm_initdialog.
intptr_t pt_dialog_box(pt_module module, int template_id, pt_window parent, pt_dialog_proc proc, intptr_t init) {
    return DialogBoxParamA(static_cast<HINSTANCE>(module), MAKEINTRESOURCEA(template_id), static_cast<HWND>(parent),
                           reinterpret_cast<DLGPROC>(proc), init);
}

pt_window pt_get_dlg_item(pt_window dialog, int id) { return GetDlgItem(static_cast<HWND>(dialog), id); }

// Returns only once the window has handled the message, so the result is its answer:
// pt_cb_getcursel gives the selected index, or pt_cb_err when nothing is selected.
intptr_t pt_send_message(pt_window window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    return SendMessageA(static_cast<HWND>(window), message, wparam, lparam);
}

// Only marks the dialog as finished; it closes after the dialog procedure has returned.
void pt_end_dialog(pt_window dialog, intptr_t result) { EndDialog(static_cast<HWND>(dialog), result); }

void pt_set_window_text(pt_window window, const char* text) { SetWindowTextA(static_cast<HWND>(window), text); }

void pt_enable_window(pt_window window, bool enabled) { EnableWindow(static_cast<HWND>(window), enabled ? TRUE : FALSE); }
