// The line counter's rules: which lines are visible, which line calls
// request an interrupt, start V-blank or end the frame, and what of the
// memory block each line call reads.  Each plug-in's timing defines them by
// its own events (src/timing/timing.cpp for pixtrel.dll,
// src/timing_complete/line_events.cpp for pixtrel-complete.dll) and its
// gpu_hblank and gpu_advance_line ask them; the debug build's checks and
// recorder ask them before a line call runs, so that both always agree on
// what the call will do.  All of them assume a running plug-in (io_regs set
// by gpu_reset).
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
// The line the counter holds once gpu_advance_line at `line` has returned
// (0 after the frame's last line).
int32_t line_after(int32_t line);
// gpu_advance_line at this counter requests the V-count interrupt, with
// these DISPSTAT (both bytes: the enable bits and the V-count setting) and
// IE (low byte) values; never in a timing without it.
bool advance_requests_vcount_irq(uint16_t dispstat, uint8_t ie);

// The DISPSTAT bits the line calls set and clear; the host leaves them.
uint8_t timing_status_bits();

// What a line call reads of the block: what the host wrote there since the
// last call must be in the trace before it, and nothing more need be.
enum class line_reads : uint8_t {
    registers,     // the I/O registers only (a line that composes nothing)
    sprites_ahead, // and OAM and the sprite tiles: a sprite line is filled for a line to come
    whole_block,   // anything: a row of the picture is composed
};
// What gpu_hblank at this counter reads.
line_reads hblank_reads();
// What gpu_advance_line at this counter reads.
line_reads advance_reads();
// gpu_hblank at this counter composes its row with sprites read from the
// block at an earlier call (line 0's at line 227's H-blank): what the host
// wrote since then to OAM, the sprite tiles, DISPCNT or MOSAIC is not in
// them.  A replay that starts at this line from the block alone would read
// it.
bool hblank_uses_sprites_read_before();
