/*
 * Pixtrel display plug-in: the interface a host emulator talks to.
 *
 * On 32-bit Windows every export is stdcall with an undecorated name and the
 * values of gpu_get/gpu_set are exactly 32 bits.  The native build (the
 * headless platform layer) exports the same names with C linkage; there the
 * values are pointer-sized so that they can carry addresses.
 */
#ifndef PIXTREL_PIXTREL_H
#define PIXTREL_PIXTREL_H

#include <stdint.h>

#if defined(_WIN32) && defined(__i386__)
#define PIXTREL_STDCALL __attribute__((stdcall))
#define PIXTREL_FASTCALL __attribute__((fastcall))
#elif defined(_WIN32) && defined(_M_IX86)
#define PIXTREL_STDCALL __stdcall
#define PIXTREL_FASTCALL __fastcall
#else
#define PIXTREL_STDCALL
#define PIXTREL_FASTCALL
#endif

#if defined(PIXTREL_BUILDING) && !defined(_WIN32)
#define PIXTREL_API __attribute__((visibility("default")))
#else
#define PIXTREL_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A number or an address: 32 bits on Win32, pointer-sized elsewhere. */
typedef uintptr_t pixtrel_value;

/* Window, device context and module handles, as the platform gives them. */
typedef void* pixtrel_window;

/* The host's callback: (kind, code, value, 0).  Kind 0 asks for a value,
 * kind 1 sends a notice.  Calls the plug-in makes:
 *   (0, 0x500, 0, 0)     the host window
 *   (0, 0,     0, 0)     the address of the interrupt-request function
 *   (1, 0x203, 0, 0)     a frame has ended
 *   (1, 0x20b, scale, 0) the user confirmed the settings; scale is 1 or 2 */
typedef pixtrel_value(PIXTREL_STDCALL* pixtrel_host_query_fn)(int32_t kind, int32_t code,
                                                             pixtrel_value value, pixtrel_value zero);

/* The host's interrupt-request function: fastcall on Win32 (bit in CL, low
 * byte of IE in DL, 0x18 on the stack, the callee pops it).  bit is 1 for
 * V-blank, 2 for H-blank and 4 for the V-counter match (pixtrel-complete.dll
 * only: DISPSTAT bit 5 and IE bit 2 set, the line entered equal to
 * DISPSTAT's high byte); a host's function must take all three. */
typedef void(PIXTREL_FASTCALL* pixtrel_host_irq_fn)(uint8_t bit, uint8_t ie_low, uint32_t vector);

PIXTREL_API uint8_t PIXTREL_STDCALL gpu_init(pixtrel_host_query_fn query);
PIXTREL_API uint8_t PIXTREL_STDCALL gpu_reset(void);
PIXTREL_API void PIXTREL_STDCALL gpu_close(void);
PIXTREL_API pixtrel_value PIXTREL_STDCALL gpu_get(int32_t code);
PIXTREL_API void PIXTREL_STDCALL gpu_set(int32_t code, pixtrel_value value, pixtrel_value value2);
PIXTREL_API int32_t PIXTREL_STDCALL gpu_config(pixtrel_window parent);
PIXTREL_API void PIXTREL_STDCALL gpu_hblank(void);
PIXTREL_API void PIXTREL_STDCALL gpu_advance_line(void);

/* gpu_get / gpu_set codes */
enum {
    PIXTREL_GET_LINE = 0x200,
    PIXTREL_GET_WIDTH = 0x201,
    PIXTREL_GET_HEIGHT = 0x202,
    PIXTREL_GET_VBLANK_LINES = 0x204,
    PIXTREL_GET_68 = 0x205,
    PIXTREL_GET_MEMORY = 0x206,
    PIXTREL_GET_256 = 0x207,
    PIXTREL_GET_PALETTE_VIEW = 0x208,
    PIXTREL_GET_NAME = 0x600,
    PIXTREL_GET_ERROR = 0x601,
    PIXTREL_GET_DIAGNOSTIC = 0x700,
    PIXTREL_SET_IRQ = 0,
    PIXTREL_SET_WINDOW = 0x500
};

/* Offsets inside the 256 KiB memory block given by gpu_get(0x206). */
enum {
    PIXTREL_MEMORY_SIZE = 0x40000,
    PIXTREL_VRAM = 0x00000,
    PIXTREL_OBJ_TILES = 0x10000,
    PIXTREL_BG_PALETTE = 0x1C000,
    PIXTREL_OBJ_PALETTE = 0x1C200,
    PIXTREL_IO = 0x1D000,
    PIXTREL_OAM = 0x20000
};

#ifdef __cplusplus
}
#endif

#endif
