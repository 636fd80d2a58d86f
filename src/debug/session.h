// The debug layer's view of the host's session: where the calls are (frame,
// line, call number), the life cycle the host has taken the plug-in
// through, and the checks and records made around each call.
//
// A session begins with the first call after loading or after gpu_close and
// ends at gpu_close or at unloading: each begins with a header in the log
// and a trace of its own, and ends with a summary.
#pragma once

#include <cstdint>

#include "debug/debug_log.h"
#include "platform/debug_platform.h"
#include "trace/trace_writer.h"

struct debug_session {
    bool open;
    uint64_t call;    // export calls in this session
    uint32_t frame;   // frames ended in this session
    // The life cycle, which outlives a session.
    bool started;      // gpu_init succeeded, no gpu_close since
    bool running;      // and gpu_reset has been called since
    bool closed;       // gpu_close came after a start, no gpu_init since
    bool failed_start; // the last gpu_init failed
    bool hblank_seen;  // gpu_hblank since the last gpu_advance_line
    // What the plug-in left in VCOUNT and DISPSTAT at its last return.
    bool left_valid;
    uint16_t left_vcount;
    uint8_t left_status;
    entry_facts facts;
    bool has_sse; // the processor has MXCSR
    // The recorder's watch of video RAM (exports.cpp): every composed line
    // once the host has been seen writing between them, else the frame's
    // first composed line and line 160.
    bool every_line;
    bool frame_composed; // this frame's line 0 was composed
    bool visible_part_written; // video RAM found written at V-blank's request, before line 160
    // A new piece is due: it begins at the next line 0 whose row a replay
    // from the block alone draws as recorded (session_line_start).
    bool piece_due;
    uint32_t piece_postponed; // frame starts passed over since it was due
    // The piece began where line 0's sprites were read before the keyframe:
    // its first frame's picture cannot be checked.
    bool piece_start_unreplayable;
};

extern debug_session session;

void open_session_if_needed();
// The stack pointer and thread of an export's entry, and the floating-point
// state the host called with.
void note_entry(uintptr_t entry_stack, uint32_t thread);
// host-wrote-vcount, host-wrote-status.
void check_registers_left();
// gpu_reset and gpu_close outside their place in the life cycle.
void check_lifecycle_call(const char* name, bool line_call);
// gpu_hblank and gpu_advance_line: true when the plug-in will run the line.
bool check_line_call(const char* name);
void check_hblank_order();
void check_advance_order();
// An interrupt the line will request, with no function to request it.
void check_interrupt_due(bool hblank, bool has_function);

void session_after_init(uint8_t ok);
void session_after_reset(uint8_t ok);
void session_after_close();
void session_after_config();
void session_after_line();
void session_frame_ended();
// At gpu_hblank's entry, once what the host wrote is recorded: a piece that
// is due begins here when the line can be replayed from the block alone.
void session_line_start();
void session_unloading(bool by_free_library);

// The trace records, when recording.
void record_call(trace_export which, uint64_t a0, uint64_t a1, uint64_t a2);
void record_return(trace_export which, uint64_t result);
void record_query(int32_t kind, int32_t code, uint64_t value, uint64_t answer);
void record_irq(uint8_t bit, uint8_t ie_low);
void record_unordered_frame();
