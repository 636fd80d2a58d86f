// The line counter's rules: which lines are visible, which line calls
// request an interrupt, start V-blank or end the frame.  The plug-in's
// timing (timing.cpp) defines them and follows them in gpu_hblank and
// gpu_advance_line; the debug build's checks and recorder ask them before a
// line call runs, so that both always agree on what the call will do.  A
// plug-in built with another timing defines them by its own rules.  All of
// them assume a running plug-in (io_regs set by gpu_reset).
#pragma once

#include <cstdint>

// gpu_hblank at this counter runs a visible line: one of the picture's rows.
bool line_is_visible();
// gpu_hblank at this counter runs the first line after the visible ones.
bool line_follows_visible();
// gpu_hblank at this counter composes a row of the picture: a visible line
// of a frame that is composed.
bool hblank_composes_line();
// gpu_hblank at this counter requests the H-blank interrupt, with these
// DISPSTAT and IE (low byte) values.
bool hblank_requests_irq(uint8_t dispstat, uint8_t ie);

// gpu_advance_line at this counter starts V-blank.
bool advance_starts_vblank();
// V-blank requests its interrupt with these DISPSTAT and IE values.
bool vblank_requests_irq(uint8_t dispstat, uint8_t ie);
// gpu_advance_line at this counter ends the frame (and presents it).
bool advance_ends_frame();
// gpu_advance_line at this counter requests the V-count interrupt, with
// these DISPSTAT (both bytes: the enable bits and the V-count setting) and
// IE (low byte) values; never in a timing without it.
bool advance_requests_vcount_irq(uint16_t dispstat, uint8_t ie);

// The DISPSTAT bits the line calls set and clear; the host leaves them.
uint8_t timing_status_bits();
