// The operations the plug-in needs from the system it runs on.  Implemented
// twice: on Win32 (src/platform/win32) and by our headless layer for the
// native build (src/platform/headless).  Nothing outside src/platform sees a
// system header.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pixtrel/pixtrel.h"

#define PT_STDCALL PIXTREL_STDCALL

using pt_window = void*;
using pt_dc = void*;
using pt_module = void*;

struct pt_rect {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// BITMAPINFOHEADER, byte for byte.
struct pt_bitmap_header {
    uint32_t biSize;
    int32_t biWidth;
    int32_t biHeight;
    uint16_t biPlanes;
    uint16_t biBitCount;
    uint32_t biCompression;
    uint32_t biSizeImage;
    int32_t biXPelsPerMeter;
    int32_t biYPelsPerMeter;
    uint32_t biClrUsed;
    uint32_t biClrImportant;
};
static_assert(sizeof(pt_bitmap_header) == 40, "BITMAPINFOHEADER is 40 bytes");

// BITMAPINFO with the three BI_BITFIELDS colour masks as its colour table.
struct pt_bitmap_info {
    pt_bitmap_header header;
    uint32_t masks[3];
};
static_assert(sizeof(pt_bitmap_info) == 52, "header and three masks");

constexpr uint32_t pt_bi_bitfields = 3;

// --- memory (LocalAlloc with LMEM_ZEROINIT / LocalFree) -------------------
void* pt_alloc_zeroed(std::size_t bytes);
void pt_free(void* block);
// The memory block shared with the host (gpu_get(0x206)), zero-filled.  In
// the plug-in (memory_block_*.cpp) it is allocated as any other block; the
// debug build's platform (debug_platform_*.cpp) allocates it write-watched
// where the system can, to find the pages the host writes.
void* pt_alloc_memory_block(std::size_t bytes);
void pt_free_memory_block(void* block);

// --- processor ------------------------------------------------------------
// EDX of CPUID function 1.
uint32_t pt_cpuid_features();

// --- performance counter ----------------------------------------------------
int64_t pt_counter();
int64_t pt_counter_frequency();

// --- the host window --------------------------------------------------------
pt_dc pt_get_dc(pt_window window);
void pt_release_dc(pt_window window, pt_dc dc);
// Whether `window` still exists (IsWindow).
bool pt_window_exists(pt_window window);
void pt_get_client_rect(pt_window window, pt_rect* rect);
// SetDIBitsToDevice(dc, x, y, w, h, sx, sy, first_line, lines, bits, info, DIB_RGB_COLORS)
void pt_set_dib_to_device(pt_dc dc, int x, int y, int width, int height, int src_x, int src_y,
                          int first_line, int lines, const void* bits, const pt_bitmap_info* info);
// StretchDIBits(dc, x, y, w, h, sx, sy, sw, sh, bits, info, DIB_RGB_COLORS, SRCCOPY)
void pt_stretch_dib(pt_dc dc, int x, int y, int width, int height, int src_x, int src_y,
                    int src_width, int src_height, const void* bits, const pt_bitmap_info* info);

// --- text -------------------------------------------------------------------
// wsprintfA with two int arguments into a buffer of `size` characters.
void pt_format_two_ints(char* buffer, std::size_t size, const char* format, int first, int second);

// --- modal dialog -----------------------------------------------------------
using pt_dialog_proc = intptr_t(PT_STDCALL*)(pt_window dialog, uint32_t message, uintptr_t wparam,
                                             intptr_t lparam);

// DialogBoxParamA(module, MAKEINTRESOURCE(template_id), parent, proc, init)
intptr_t pt_dialog_box(pt_module module, int template_id, pt_window parent, pt_dialog_proc proc,
                       intptr_t init);
pt_window pt_get_dlg_item(pt_window dialog, int id);
intptr_t pt_send_message(pt_window window, uint32_t message, uintptr_t wparam, intptr_t lparam);
void pt_end_dialog(pt_window dialog, intptr_t result);
// SetWindowTextA: the dialog's caption.
void pt_set_window_text(pt_window window, const char* text);
// EnableWindow: a control the template has greyed, or the other way.
void pt_enable_window(pt_window window, bool enabled);

// Message and control values, as the system defines them (the Win32 layer
// checks them against the system headers).
constexpr uint32_t pt_wm_initdialog = 0x0110;
constexpr uint32_t pt_wm_command = 0x0111;
constexpr uint32_t pt_cb_addstring = 0x0143;
constexpr uint32_t pt_cb_getcursel = 0x0147;
constexpr uint32_t pt_cb_setcursel = 0x014E;
constexpr uint32_t pt_bm_getcheck = 0x00F0;
constexpr uint32_t pt_bm_setcheck = 0x00F1;
constexpr intptr_t pt_bst_unchecked = 0;
constexpr intptr_t pt_bst_checked = 1;
constexpr intptr_t pt_cb_err = -1;
constexpr int pt_idok = 1;
constexpr int pt_idcancel = 2;
