// The debug build's log, pixtrel-debug.log in the debug folder: appended
// to, a header at the start of each session, one line per finding and a
// summary at its end (the findings' lines from debug/findings.h, then the
// entry facts).
#pragma once

#include <cstdint>

// The folder the log and the traces go to: PIXTREL_DEBUG_DIR, or the folder
// of the debug library itself.
const char* debug_folder();
// Looks for the folder again (a session begins: the environment may have
// changed since the last).
void debug_log_find_folder();
// Writes a line (ending in a line feed) to the log and the debugger output.
void debug_log_line(const char* line);
// Writes lines to the log only.
void debug_log_write(const char* text);

// What the calls into the plug-in looked like on entry: not faults, but a
// host author wants to know.
struct entry_facts {
    uint8_t alignments;        // bit k: entered with the stack at 4k mod 16
    uint16_t x87_words[4];     // the distinct x87 control words seen
    uint32_t mxcsr_words[4];   // the distinct MXCSR values seen
    uint8_t x87_seen;
    uint8_t mxcsr_seen;
    uint32_t threads[8];       // the distinct threads that called
    uint8_t threads_seen;
};

// The header of a session: time, version, host, processor, settings and
// where the trace goes ("off" when not recording).
void debug_log_header(const char* trace_path);
// The summary's lines of the entry facts.
void debug_log_summary(const entry_facts& facts);
