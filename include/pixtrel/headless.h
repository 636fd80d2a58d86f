/*
 * The headless platform layer of the native build.
 *
 * A native host owns a pixtrel_surface and hands its address to the plug-in
 * as the window handle (host_query(0, 0x500, 0, 0), or gpu_set(0x500, ...)).
 * The plug-in's device context for a window is the same address, so every
 * presented frame lands in the pixels of the surface named at gpu_init, and
 * the client size is read from whichever surface is the current window.
 *
 * The control functions below exist only in the native build; hosts use them
 * to script the machine the plug-in thinks it runs on (processor features,
 * the performance counter, failing allocations) and to read what it did.
 */
#ifndef PIXTREL_HEADLESS_H
#define PIXTREL_HEADLESS_H

#include <stddef.h>
#include <stdint.h>

#include "pixtrel.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct pixtrel_surface {
    /* Set by the host: the client area and its pixels, 0x00RRGGBB, row-major,
     * top row first, width * height entries. */
    int32_t width;
    int32_t height;
    uint32_t* pixels;
    /* Written by the plug-in at every blit into this surface. */
    uint32_t blit_count;
    int32_t last_blit_kind; /* 1 natural-size copy, 2 stretch */
    int32_t last_dest_width;
    int32_t last_dest_height;
} pixtrel_surface;

enum { PIXTREL_BLIT_NATURAL = 1, PIXTREL_BLIT_STRETCH = 2 };

/* The value the processor reports in EDX for CPUID function 1 (bit 23 MMX,
 * bit 26 SSE2).  Passing a negative value goes back to the real processor. */
PIXTREL_API void pixtrel_headless_set_cpuid_edx(int64_t edx);

/* Make the next allocations fail: bit n of mask fails the n-th allocation
 * from now (bit 0 the next one).  0 turns failures off. */
PIXTREL_API void pixtrel_headless_fail_allocations(uint32_t mask);

/* Zero-filled allocations made so far and bytes held right now. */
PIXTREL_API uint64_t pixtrel_headless_allocation_count(void);
PIXTREL_API uint64_t pixtrel_headless_bytes_held(void);

/* Replace the performance counter: now() gives the reading, frequency the
 * ticks per second.  A null now goes back to the monotonic clock. */
typedef int64_t (*pixtrel_clock_fn)(void);
PIXTREL_API void pixtrel_headless_set_clock(pixtrel_clock_fn now, int64_t frequency);

/* Device contexts taken so far (GetDC). */
PIXTREL_API uint32_t pixtrel_headless_dc_count(void);

#ifdef __cplusplus
}
#endif

#endif
