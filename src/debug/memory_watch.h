// What the host changed in the memory block between the plug-in's calls.
//
// A shadow copy holds the block as the plug-in last saw it.  The three
// small areas the plug-in reads on every line (the palettes, the first KiB
// of I/O registers, OAM) are compared with it wherever a call reads them;
// the rest (video RAM above all) only in the pages the system reports
// written, and only where the session needs it (exports.cpp says where).  Each difference found is recorded as a
// run of bytes and copied into the shadow.  The plug-in's own writes (the
// status bits, VCOUNT, DISPCNT bit 10, the clearing at gpu_reset) are taken
// into the shadow before control goes back to the host, so that they are
// never mistaken for the host's.
#pragma once

#include <cstdint>

// The block was just allocated or cleared by the plug-in: the shadow takes
// it whole.  Null when the plug-in holds none.
void watch_adopt(const uint8_t* block);
// The host's changes to what a composed line reads besides video RAM: the
// palettes, OAM and the registers the plug-in reads.
void watch_sync_hot(const uint8_t* block);
// Only those registers (all a line end reads).
void watch_sync_registers(const uint8_t* block);
// The host's changes anywhere in the block; true when the host changed
// something outside the hot areas since the last look.
bool watch_sync_all(const uint8_t* block);
// The plug-in wrote its registers (DISPCNT, DISPSTAT, VCOUNT): the shadow
// takes them as they are.
void watch_take_plugin_writes(const uint8_t* block);
// The shadow, as the host last left the block (for a keyframe).
const uint8_t* watch_shadow();
// Whether a change recorded since the last watch_forget_sprite_writes lay
// in what a sprite line is filled from: OAM, the sprite tiles, DISPCNT or
// MOSAIC.
bool watch_sprite_inputs_written();
void watch_forget_sprite_writes();
