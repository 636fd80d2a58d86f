// The internal reference point counters of the affine backgrounds BG2 and
// BG3.
#pragma once

#include <cstdint>

// At visible line `line`'s H-blank (called for every visible line, in order,
// composed or not): loads the counters at line 0 and wherever the host has
// changed BGxX or BGxY since it was last loaded (each of the four on its
// own), or on every line once the register has been loaded for a change on
// 8 lines of this frame, keeps them as this line's, then advances them by
// the PB/PD that stand now, for the next line.
void step_affine_counters(int32_t line);
// The counters BG2 (layer 0) or BG3 (layer 1) is drawn with on `line`: that
// line's own, or on a layer with vertical mosaic those of its mosaic block's
// first line.  28-bit signed values, sign-extended.
int32_t affine_counter_x(int32_t layer, int32_t line);
int32_t affine_counter_y(int32_t layer, int32_t line);
// After gpu_reset: nothing loaded yet, so the first line loads all four.
void reset_affine_counters();
