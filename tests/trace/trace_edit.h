// Editing traces for the tests: the chunks of a piece as bytes, a chunk's
// contents replaced (CRCs made right, so the reader's later checks are the
// ones hit), and a piece recorded again record by record through the
// writer's trace_append with a change made on the way.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "trace/trace_format.h"

std::vector<uint8_t> read_bytes(const std::string& path);
void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes);

struct chunk_at {
    uint64_t offset;  // of its header
    uint32_t tag;
    uint64_t end;     // offset after its data
};
std::vector<chunk_at> chunks_of(const std::vector<uint8_t>& file);

// The file with chunk `index` holding `raw` (deflated when the chunk is).
std::vector<uint8_t> with_chunk_contents(const std::vector<uint8_t>& file, size_t index, const std::vector<uint8_t>& raw);

// Records `from` again into `directory` through the writer, from its own
// header and keyframe (a new session id).  `edit` sees each record with its
// index and returns how many copies of it to write: 0 drops it, 1 keeps it
// (changed as it left it), 2 doubles it; it may write records of its own
// before it (trace_append).  Returns the new piece's path ("" when
// `from` cannot be read or the piece not written).
using record_edit = std::function<int(uint64_t index, trace_format::record& r)>;

// The frame_end record of frame `frame`, for the edits.
inline bool is_frame_end(const trace_format::record& r, uint64_t frame) {
    return r.kind == trace_format::record_frame_end && r.value[trace_format::frame_end::frame] == frame;
}
std::string rerecord(const std::string& from, const std::string& directory, const record_edit& edit);
