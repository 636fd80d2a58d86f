// The line counter's rules: which lines are visible, which line calls
// request an interrupt, start V-blank or end the frame.  gpu_hblank and
// gpu_advance_line (timing.cpp) follow them, and the debug build's checks
// and recorder ask them before a line call runs, so that both always agree
// on what the call will do.  All of them assume a running plug-in (io_regs
// set by gpu_reset).
#pragma once

#include <cstdint>

#include "plugin/memory_map.h"
#include "plugin/state.h"
#include "present/present.h"

// gpu_hblank at this counter runs a visible line: one of the picture's rows.
inline bool line_is_visible() { return current_line < screen_height; }

// gpu_hblank at this counter runs the first line after the visible ones.
inline bool line_follows_visible() { return current_line == screen_height; }

// gpu_hblank at this counter composes a row of the picture: a visible line
// of a frame that is composed.
inline bool hblank_composes_line() { return line_is_visible() && frame_is_composed(); }

// gpu_hblank at this counter requests the H-blank interrupt, with these
// DISPSTAT and IE (low byte) values: on visible lines only.
inline bool hblank_requests_irq(uint8_t dispstat, uint8_t ie) {
    return line_is_visible() && (dispstat & dispstat_hblank_irq) && (ie & irq_hblank);
}

// gpu_advance_line at this counter starts V-blank: the counter reaches
// screen_height + 1.
inline bool advance_starts_vblank() { return current_line + 1 == screen_height + 1; }

// V-blank requests its interrupt with these DISPSTAT and IE values.
inline bool vblank_requests_irq(uint8_t dispstat, uint8_t ie) {
    return (dispstat & dispstat_vblank_irq) && (ie & irq_vblank);
}

// gpu_advance_line at this counter ends the frame (and presents it): the
// counter reaches lines_per_frame.
inline bool advance_ends_frame() { return current_line + 1 == lines_per_frame; }
