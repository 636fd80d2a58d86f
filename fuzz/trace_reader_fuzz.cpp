// The trace reader on any bytes: it must end every input with a record
// stream, a clean end or one error, reading nothing outside the input and
// allocating only the format's fixed buffers, whatever the lengths say.
// Each record decoded is also printed through the table, as the dumper does.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "trace/trace_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace tf = trace_format;
    trace_reader t;
    trace_error e;
    if (trace_reader_open_memory(t, data, size, e)) {
        // What the keyframe gives is whole and where it says.
        if (t.start.started && (t.start.memory == nullptr || t.start.frame_buffer == nullptr)) __builtin_trap();
        tf::record r;
        char text[256];
        uint64_t records = 0;
        trace_read_status s;
        while ((s = trace_reader_next(t, r, e)) == trace_read_record) {
            tf::format_record(r, text, sizeof text);
            if (r.kind == tf::record_memory &&
                r.value[tf::memory::offset] + r.length[tf::memory::bytes] > tf::memory_bytes)
                __builtin_trap();
            ++records;
        }
        if (s == trace_read_end && t.cut && t.cut_offset > size) __builtin_trap();
    }
    if (e.offset > size) __builtin_trap();
    if (std::memchr(e.what, 0, sizeof e.what) == nullptr) __builtin_trap();
    trace_reader_close(t);
    return 0;
}
