// The recorder's side of a trace: what the debug build tells the writer, in
// the order it happens.  The writer keeps the records of the frame being
// drawn in memory and writes them out, compressed, at each frame end, so
// that a crash of the host loses at most that frame.  The trace is kept in
// pieces (files); each begins with the full state (a keyframe) and replays
// on its own, and the oldest pieces are deleted to keep the whole under the
// size cap.
//
// Values are what the host passed or got: 32 bits on Win32, pointer-sized in
// the native build, recorded as 64-bit numbers either way.
#pragma once

#include <cstdint>

#include "trace/trace_format.h"

// The eight exports, as the trace numbers them.
using trace_export = trace_format::export_number;
constexpr trace_export trace_gpu_init = trace_format::export_gpu_init;
constexpr trace_export trace_gpu_reset = trace_format::export_gpu_reset;
constexpr trace_export trace_gpu_close = trace_format::export_gpu_close;
constexpr trace_export trace_gpu_get = trace_format::export_gpu_get;
constexpr trace_export trace_gpu_set = trace_format::export_gpu_set;
constexpr trace_export trace_gpu_config = trace_format::export_gpu_config;
constexpr trace_export trace_gpu_hblank = trace_format::export_gpu_hblank;
constexpr trace_export trace_gpu_advance_line = trace_format::export_gpu_advance_line;

// Opens the first piece in `directory` (which exists).  max_bytes caps the
// whole trace: all its pieces together.  `info` says who records the
// session: the header's start time, names, processor features and start
// settings (the writer numbers the session and its pieces itself).  Returns
// false (and records nothing from then on) when the file cannot be created.
bool trace_open(const char* directory, uint64_t max_bytes, const trace_header& info, const trace_keyframe& start);
// Writes out what is buffered and closes the piece.  Safe when not open.
void trace_close();
bool trace_is_open();
// The path of the piece being written ("" when not open).
const char* trace_path();

// An export was entered with these arguments (unused ones 0).
void trace_call(trace_export which, uint64_t arg0, uint64_t arg1, uint64_t arg2);
// It returned this result (0 for the ones without).
void trace_return(trace_export which, uint64_t result);
// The plug-in called host_query(kind, code, value, 0) and got `answer`.
void trace_query(int32_t kind, int32_t code, uint64_t value, uint64_t answer);
// The plug-in requested an interrupt through host_irq.
void trace_irq(uint8_t bit, uint8_t ie_low);
// The host changed the memory block: `length` bytes at `offset` now hold
// `bytes`.  Recorded before the call (or the return from a host function)
// that first sees them.
void trace_memory(uint32_t offset, const uint8_t* bytes, uint32_t length);
// The settings as the dialog left them (after every gpu_config).
void trace_settings(const plugin_settings& settings);
// A finding of the host checks (its ID's number in the findings table).
void trace_finding(uint16_t id);
// The host wrote video memory between the composed lines of frame `frame`
// (the one being drawn) where the recorder did not look: its picture cannot
// be checked in a replay.
void trace_unordered_frame(uint32_t frame);
// A frame ended (the gpu_advance_line that reached line 228 returned).
// When presented, picture is the 240 × 160 picture as blitted (RGB555) and
// client_* the client area it went into.  Writes the frame's records out.
void trace_frame_end(uint32_t frame, uint8_t presented, const uint16_t* picture, int32_t client_width,
                     int32_t client_height);
// True when the piece is full enough that the next frame boundary should
// begin a new one; then the recorder calls trace_new_piece with the state.
bool trace_wants_new_piece();
void trace_new_piece(const trace_keyframe& state);

// Appends any record but a header or keyframe (which only begin a piece),
// as the functions above do: a frame_end writes the frame's records out.
// The record's fields must be within the table's bounds.
void trace_append(const trace_format::record& r);
