// Reading a trace piece, treating every byte as hostile: every length is
// bounded by the format's limits before anything is read or allocated,
// every chunk's header and data are checked against their CRCs, the chunks
// must come in their order, and each record must decode to a record of the
// table with its fields in range.  An error names the byte offset of the
// chunk (or the file header) where it was found.
//
// A piece cut short (the host crashed, the disk filled) is not an error: the
// reader ends after the last whole chunk and says so (`cut`).  Only a cut
// before the keyframe is complete leaves nothing to read and is an error.
#pragma once

#include <cstdint>
#include <cstdio>

#include "trace/trace_format.h"

struct trace_error {
    uint64_t offset = 0;
    char what[200] = "";
};

enum trace_read_status { trace_read_record, trace_read_end, trace_read_error };

struct trace_reader {
    // The source: a file, or bytes in memory.
    FILE* file = nullptr;
    const uint8_t* data = nullptr;
    uint64_t data_size = 0;
    uint64_t offset = 0;        // of the next chunk
    uint64_t chunk_offset = 0;  // of the chunk the records come from
    uint32_t chunk_record = 0;  // records decoded from it so far
    uint8_t* stored = nullptr;
    uint8_t* raw = nullptr;
    uint8_t* state = nullptr;   // the keyframe's state bytes
    uint32_t raw_length = 0;
    uint32_t raw_at = 0;
    void* inflater = nullptr;
    trace_header header{};   // with the file's format version
    trace_keyframe start{};  // its state bytes are the reader's
    bool done = false;          // the DONE chunk was read: the piece was closed
    bool cut = false;           // the piece ends early at cut_offset
    uint64_t cut_offset = 0;
};

// Open a piece and read its header and keyframe.  False with `error` set
// when it is no trace, a newer format, damaged or cut before its keyframe.
bool trace_reader_open_file(trace_reader& t, const char* path, trace_error& error);
bool trace_reader_open_memory(trace_reader& t, const uint8_t* bytes, uint64_t size, trace_error& error);
// The next record, in the order recorded.  Byte strings of `r` stay valid
// until the next call.
trace_read_status trace_reader_next(trace_reader& t, trace_format::record& r, trace_error& error);
void trace_reader_close(trace_reader& t);
