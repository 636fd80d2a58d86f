// The plug-in a trace is replayed into, as the replay engine sees it: the
// native build's core linked in (target_native.cpp, with the classic core
// into pixtrel-replay and the complete one into pixtrel-replay-complete), or
// a real pixtrel.dll or pixtrel-complete.dll loaded with LoadLibrary
// (target_win32.cpp).  One of them is built into each form of the tool.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "trace/trace_reader.h"
#include "trace/trace_writer.h"
#include "ui/settings.h"

// The renderer this form of the tool replays into (the native tool: the
// core linked in; Win32: any, by the DLL it loads).
trace_format::trace_renderer target_renderer();

// Loads the plug-in (Win32: the DLL at `path`, or when empty the one beside
// the tool that `renderer` recorded with: pixtrel.dll or
// pixtrel-complete.dll) and makes the replay window.  False with a reason.
bool target_load(const std::string& path, trace_format::trace_renderer renderer, std::string& error);
void target_unload();

// Calls an export with the replay's own values (handles already mapped) and
// gives its result widened to 64 bits (0 for the ones without).
uint64_t target_call(trace_export which, uint64_t arg0, uint64_t arg1);
// The memory block from gpu_get(0x206), or null before a good gpu_init.
uint8_t* target_memory();
// The replay's window and interrupt function, as values for the plug-in.
uint64_t target_window();
uint64_t target_irq_function();

// Sets the settings through the plug-in's settings dialog.  Only after a
// gpu_init: the dialog sends its notice through the host's callback.
bool target_apply_settings(const plugin_settings& settings, std::string& error);
// After gpu_init (and gpu_reset when running) at a piece's start: puts the
// keyframe's block, frame_buffer, aux_buffer and skip counter into the
// plug-in.  `limits` says what could not be restored exactly ("" for none).
bool target_restore(const trace_keyframe& start, std::string& limits, std::string& error);
// The plug-in's state at a frame boundary as a keyframe, its block and
// pictures copied into `state` (the native target only; false elsewhere).
bool target_snapshot(trace_keyframe& k, std::vector<uint8_t>& state);
// Presentations into the window since the last call, or -1 when the target
// cannot count them.
int32_t target_presentations();
// The picture of the last presentation, RGB555, 240 x 160, read back from the
// window; `scale` is the output scale it was drawn with.
bool target_picture(int32_t scale, uint16_t* picture);

// The native target only: every composed line through both the plug-in's
// renderer and its reference (the classic compositor and the reference
// renderer, or the complete renderer and the complete reference); the first
// row where they differ, in `what`.
bool target_compare_lines(bool on);
bool target_line_difference(std::string& what);

// What the target's host functions hand to the engine.
uint64_t replay_host_query(int32_t kind, int32_t code, uint64_t value);
void replay_host_irq(uint8_t bit, uint8_t ie_low);
