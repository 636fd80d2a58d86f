// What a piece holds, read without replaying it: the summary of `info` and
// the records of `dump`.
#include <cinttypes>
#include <cstdio>

#include "debug/findings.h"
#include "replay.h"

namespace tf = trace_format;

namespace {

// A finding record's number names its entry in the debug build's findings
// table.
const char* finding_name(uint64_t id) {
    // A number without an entry in the table gives null instead of a name.
    const finding_kind* f = finding_by_number(id);
    return f != nullptr ? f->name : nullptr;
}

} // namespace

std::string at_byte(const trace_error& e) {
    char text[320];
    std::snprintf(text, sizeof text, "at byte %" PRIu64 ": %s", e.offset, e.what);
    return text;
}

// A caller that gets false returns at once and must not close the reader; after true, closing it
// is the caller's job.
bool open_trace(trace_reader& t, const char* path, std::string& message) {
    trace_error e;
    if (trace_reader_open_file(t, path, e)) return true;
    message = at_byte(e);
    trace_reader_close(t);
    return false;
}

// The summary is reset first, so nothing from an earlier scan survives. After a read error it
// still holds the counts up to that point.
replay_status scan_trace(const char* path, replay_summary& s, std::string& message) {
    trace_reader t;
    trace_error e;
    s = replay_summary{};
    if (!open_trace(t, path, message)) return replay_bad_input;
    s.header = t.header;
    s.first_frame = t.start.frame;
    s.started = t.start.started;
    tf::record r;
    trace_read_status status;
    while ((status = trace_reader_next(t, r, e)) == trace_read_record) {
        s.records += 1;
        if (r.kind == tf::record_settings) s.settings_changes += 1;
        if (r.kind == tf::record_finding) s.findings += 1;
        // Only a frame_end counts a frame, so one cut off halfway is left out.
        if (r.kind == tf::record_frame_end) {
            s.frames += 1;
            if (r.value[tf::frame_end::presented] != 0) s.presented += 1;
        }
    }
    // Taken over before the reader is closed, and only now, since they tell how the reading ended.
    s.done = t.done;
    s.cut = t.cut;
    s.cut_offset = t.cut_offset;
    trace_reader_close(t);
    if (status == trace_read_error) {
        message = at_byte(e);
        return replay_bad_input;
    }
    return replay_ok;
}

replay_status dump_trace(const char* path, std::string& message) {
    trace_reader t;
    trace_error e;
    if (!open_trace(t, path, message)) return replay_bad_input;
    char text[4 * tf::max_string_bytes];
    tf::record r;
    std::printf("format_version=%u\n", t.header.format_version);
    // The header and the keyframe come from opening the trace, not from the loop below, so they
    // are turned into records here to print through the same formatter.
    tf::header_to_record(t.header, r);
    tf::format_record(r, text, sizeof text, finding_name);
    std::printf("%s\n", text);
    tf::keyframe_to_record(t.start, r);
    tf::format_record(r, text, sizeof text, finding_name);
    // Only the size of the keyframe's state is printed, 0 when the plug-in was not started.
    std::printf("%s state=<%u bytes>\n", text, t.start.started ? tf::keyframe_state_bytes : 0);
    trace_read_status status;
    while ((status = trace_reader_next(t, r, e)) == trace_read_record) {
        tf::format_record(r, text, sizeof text, finding_name);
        std::printf("%s\n", text);
    }
    // A cut piece is reported in the listing and is not by itself a failure; only a read error
    // makes the result bad input.
    if (t.cut) std::printf("cut at byte %" PRIu64 "\n", t.cut_offset);
    trace_reader_close(t);
    if (status == trace_read_error) {
        message = at_byte(e);
        return replay_bad_input;
    }
    return replay_ok;
}
