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

#include "plugin/export_list.h"
#include "ui/settings.h"

// The eight exports, as the trace numbers them (plugin/export_list.h).
enum trace_export : uint8_t {
#define PIXTREL_TRACE_EXPORT(number, name, result, parameters, bytes) trace_##name = number,
    PIXTREL_EXPORTS(PIXTREL_TRACE_EXPORT)
#undef PIXTREL_TRACE_EXPORT
};

struct trace_session_info {
    const char* dll_name;      // "Pixtrel (debug)"
    const char* dll_version;   // "1.0.0"
    const char* host_path;     // the host's executable
    uint8_t mmx;
    uint8_t sse2;
    int64_t start_time;        // seconds since 1970, UTC
    plugin_settings settings;  // at the start of the session
};

// The full state a piece begins with: everything the picture and the
// plug-in's answers depend on from here on.  Taken at a frame boundary
// (current_line 0, between gpu_advance_line and the next gpu_hblank) or
// before the first call.
struct trace_keyframe {
    uint32_t frame;              // frames ended since the session began
    uint8_t started;             // gpu_init succeeded and no gpu_close since
    uint8_t running;             // gpu_reset has been called since gpu_init
    uint8_t has_window;          // the host names a window (nonzero handle)
    uint8_t has_irq_function;    // the host gave an interrupt function
    int32_t skip_counter;        // frames ended since the last presented one
    int32_t client_width;        // the window's client area, 0 × 0 without one
    int32_t client_height;
    plugin_settings settings;
    const uint8_t* memory;       // the 256 KiB block, null when not started
    const uint16_t* frame_buffer; // 240 × 160, null when not started
    const uint16_t* aux_buffer;   // 240 × 160, null when not started
};

// Opens the first piece in `directory` (which exists).  max_bytes caps the
// whole trace: all its pieces together.  Returns false (and records nothing
// from then on) when the file cannot be created.
bool trace_open(const char* directory, uint64_t max_bytes, const trace_session_info& info,
                const trace_keyframe& start);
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
// The plug-in requested an interrupt through host_irq (0 calls the host
// made no function known for: not_delivered = 1).
void trace_irq(uint8_t bit, uint8_t ie_low, uint8_t not_delivered);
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
