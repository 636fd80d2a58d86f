// The trace writer.  It runs inside the plug-in, on the host's thread, so it
// allocates only in trace_open (its two buffers and the deflate state), does
// one small encode per call, and one deflate and one write per frame.  Any
// failure of the file system ends the recording quietly: the host goes on.
//
// Records go into `raw` as they come; at each frame end (or when `raw` is
// full, mid-frame) they are deflated into `stored` and written as one RECS
// chunk, and the file is flushed, so a crash of the host loses at most the
// frame being drawn.
//
// Pieces and the cap.  A piece is closed once it holds a quarter of the cap
// (at least 64 KiB), at the frame boundary the recorder offers, and the next
// one begins with a keyframe.  Then the oldest pieces of the session are
// deleted until the closed ones and a full new piece fit under the cap.  A
// trace_open after trace_close in the same process continues the session
// with its next piece.
#include "trace/trace_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <zlib.h>

#include "trace/picture_hash.h"
#include "trace/trace_format.h"

namespace tf = trace_format;

namespace {

constexpr int max_pieces = 64;
constexpr size_t path_bytes = 1024;
constexpr uint64_t min_piece_bytes = 64 * 1024;
constexpr uint32_t raw_capacity = tf::max_records_bytes; // also holds a keyframe
static_assert(tf::max_keyframe_bytes <= raw_capacity);

struct piece_file {
    char path[path_bytes];
    uint64_t bytes;
};

// What outlives one trace_open: the session and its closed pieces.
struct session_state {
    bool known = false;
    char directory[path_bytes] = "";
    char stem[64] = "";
    uint32_t next_piece = 0;
    uint64_t max_bytes = 0;
    uint64_t piece_target = 0;
    // Its id, names, start time and start settings; the piece and first
    // frame are set as each piece opens.
    tf::header_info header = {};
    piece_file closed[max_pieces] = {};
    int closed_count = 0;
    uint64_t closed_bytes = 0;
};

struct writer_state {
    bool open = false;
    FILE* file = nullptr;
    char path[path_bytes] = "";
    uint64_t piece_bytes = 0;
    uint8_t* raw = nullptr;
    uint32_t used = 0;
    uint8_t* stored = nullptr;
    uint32_t stored_capacity = 0;
    z_stream z = {};
    bool z_ready = false;
};

session_state session;
writer_state w;

void copy_text(char* to, size_t size, const char* from) {
    std::snprintf(to, size, "%s", from != nullptr ? from : "");
}

void release() {
    if (w.file != nullptr) std::fclose(w.file);
    w.file = nullptr;
    if (w.z_ready) deflateEnd(&w.z);
    w.z_ready = false;
    std::free(w.raw);
    std::free(w.stored);
    w.raw = w.stored = nullptr;
    w.open = false;
    w.path[0] = 0;
}

// The file system said no: stop recording, keep what was written.
void give_up() { release(); }

bool write_bytes(const void* bytes, size_t n) {
    if (!w.open) return false;
    if (n != 0 && std::fwrite(bytes, 1, n, w.file) != n) {
        give_up();
        return false;
    }
    w.piece_bytes += n;
    return true;
}

bool write_chunk(uint32_t tag, const uint8_t* raw, uint32_t raw_length, bool deflated) {
    const uint8_t* data = raw;
    uint32_t stored_length = raw_length;
    if (deflated) {
        if (deflateReset(&w.z) != Z_OK) return give_up(), false;
        w.z.next_in = const_cast<Bytef*>(raw);
        w.z.avail_in = raw_length;
        w.z.next_out = w.stored;
        w.z.avail_out = w.stored_capacity;
        if (deflate(&w.z, Z_FINISH) != Z_STREAM_END) return give_up(), false;
        data = w.stored;
        stored_length = static_cast<uint32_t>(w.z.total_out);
    }
    uint8_t header[tf::chunk_header_bytes];
    tf::make_chunk_header(header, tag, stored_length, raw_length, tf::crc(data, stored_length));
    return write_bytes(header, sizeof header) && write_bytes(data, stored_length);
}

void flush_records() {
    if (!w.open || w.used == 0) return;
    write_chunk(tf::chunk_records, w.raw, w.used, true);
    w.used = 0;
}

// Room for `need` more bytes of records, writing out the chunk so far when
// they would not fit.
bool make_room(uint32_t need) {
    if (!w.open) return false;
    if (w.used + need > raw_capacity) flush_records();
    return w.open;
}

void append(const tf::record& r) {
    if (!make_room(tf::record_bound(r))) return;
    w.used = static_cast<uint32_t>(tf::encode_record(w.raw + w.used, r) - w.raw);
}

// Days since 1970-01-01 to a civil date (proleptic Gregorian, UTC).
void civil_from_days(int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

// Paths too long for the buffer are cut and then fail to open: no recording.
void piece_path(char* out, size_t size, const char* stem, uint32_t piece) {
    const int n = std::snprintf(out, size, "%s/%s-%04u.pxtrace", session.directory, stem, piece);
    if (n < 0 || static_cast<size_t>(n) >= size) out[0] = 0;
}

bool file_exists(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

uint64_t mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

void begin_session(const char* directory, int64_t start_time) {
    session = session_state{};
    session.known = true;
    copy_text(session.directory, sizeof session.directory, directory);
    int year, month, day;
    const int64_t days = (start_time >= 0 ? start_time : start_time - 86399) / 86400;
    const int64_t seconds = start_time - days * 86400;
    civil_from_days(days, year, month, day);
    char base[48];
    std::snprintf(base, sizeof base, "pixtrel-%04d%02d%02d-%02d%02d%02d", year % 10000, month, day,
                  static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    // Two sessions started in the same second get different names.
    copy_text(session.stem, sizeof session.stem, base);
    char path[path_bytes];
    for (int n = 2; n < 1000; ++n) {
        piece_path(path, sizeof path, session.stem, 0);
        if (!file_exists(path)) break;
        std::snprintf(session.stem, sizeof session.stem, "%s-%d", base, n);
    }
    static uint64_t sessions = 0;
    const int local = 0;
    session.header.session = mix(static_cast<uint64_t>(start_time) ^ mix(reinterpret_cast<uintptr_t>(&local)) ^
                     mix(static_cast<uint64_t>(std::clock()) + ++sessions));
}

void write_keyframe(const trace_keyframe& k) {
    tf::record r;
    tf::keyframe_to_record(k, r);
    const bool started = r.value[tf::keyframe::started] != 0;
    uint8_t* end = tf::encode_record(w.raw, r);
    if (started) {
        std::memcpy(end, k.memory, tf::memory_bytes);
        std::memcpy(end + tf::memory_bytes, k.frame_buffer, tf::picture_bytes);
        std::memcpy(end + tf::memory_bytes + tf::picture_bytes, k.aux_buffer, tf::picture_bytes);
        end += tf::keyframe_state_bytes;
    }
    write_chunk(tf::chunk_keyframe, w.raw, static_cast<uint32_t>(end - w.raw), true);
}

void open_piece(const trace_keyframe& start) {
    const uint32_t piece = session.next_piece++;
    piece_path(w.path, sizeof w.path, session.stem, piece);
    w.file = std::fopen(w.path, "wb");
    if (w.file == nullptr) return give_up();
    w.piece_bytes = 0;
    w.used = 0;

    uint8_t file_header[tf::file_header_bytes];
    tf::make_file_header(file_header);
    if (!write_bytes(file_header, sizeof file_header)) return;

    session.header.piece = piece;
    session.header.first_frame = start.frame;
    tf::record h;
    tf::header_to_record(session.header, h);
    const uint32_t length = static_cast<uint32_t>(tf::encode_record(w.raw, h) - w.raw);
    if (!write_chunk(tf::chunk_head, w.raw, length, false)) return;
    write_keyframe(start);
    if (w.open && std::fflush(w.file) != 0) give_up();
}

void close_piece() {
    flush_records();
    if (!w.open) return;
    if (!write_chunk(tf::chunk_done, nullptr, 0, false)) return;
    const bool closed = std::fclose(w.file) == 0;
    w.file = nullptr;
    if (!closed) return give_up();
    if (session.closed_count == max_pieces) {
        std::remove(session.closed[0].path);
        session.closed_bytes -= session.closed[0].bytes;
        std::memmove(&session.closed[0], &session.closed[1], sizeof(piece_file) * (max_pieces - 1));
        session.closed_count -= 1;
    }
    piece_file& p = session.closed[session.closed_count++];
    copy_text(p.path, sizeof p.path, w.path);
    p.bytes = w.piece_bytes;
    session.closed_bytes += w.piece_bytes;
}

// The oldest pieces go until the closed ones and a full new piece fit.
void hold_cap() {
    int drop = 0;
    while (drop < session.closed_count && session.closed_bytes + session.piece_target > session.max_bytes) {
        std::remove(session.closed[drop].path);
        session.closed_bytes -= session.closed[drop].bytes;
        drop += 1;
    }
    if (drop == 0) return;
    std::memmove(&session.closed[0], &session.closed[drop], sizeof(piece_file) * (session.closed_count - drop));
    session.closed_count -= drop;
}

} // namespace

bool trace_open(const char* directory, uint64_t max_bytes, const trace_header& info,
                const trace_keyframe& start) {
    trace_close();
    if (directory == nullptr) return false;
    if (!session.known || std::strcmp(session.directory, directory) != 0) begin_session(directory, info.start_time);
    session.max_bytes = max_bytes;
    session.piece_target = max_bytes / 4 > min_piece_bytes ? max_bytes / 4 : min_piece_bytes;
    const uint64_t id = session.header.session;
    session.header = info;
    session.header.format_version = tf::version;
    session.header.session = id;

    w.raw = static_cast<uint8_t*>(std::malloc(raw_capacity));
    w.stored_capacity = static_cast<uint32_t>(deflateBound(nullptr, raw_capacity));
    w.stored = static_cast<uint8_t*>(std::malloc(w.stored_capacity));
    w.z = z_stream{};
    w.z_ready = w.raw != nullptr && w.stored != nullptr && deflateInit(&w.z, 1) == Z_OK;
    if (!w.z_ready) {
        release();
        return false;
    }
    w.open = true;
    hold_cap();
    open_piece(start);
    return w.open;
}

void trace_close() {
    if (!w.open) return;
    close_piece();
    release();
}

bool trace_is_open() { return w.open; }

const char* trace_path() { return w.open ? w.path : ""; }

void trace_append(const tf::record& r) {
    if (!w.open || r.kind == tf::record_header || r.kind == tf::record_keyframe || r.kind >= tf::record_kinds) return;
    append(r);
    if (r.kind != tf::record_frame_end) return;
    flush_records();
    if (w.open && std::fflush(w.file) != 0) give_up();
}

void trace_call(trace_export which, uint64_t arg0, uint64_t arg1, uint64_t arg2) {
    tf::record r = tf::empty_record(tf::record_call);
    r.value[tf::call::which] = which & 7;
    r.value[tf::call::arg0] = arg0;
    r.value[tf::call::arg1] = arg1;
    r.value[tf::call::arg2] = arg2;
    trace_append(r);
}

void trace_return(trace_export which, uint64_t result) {
    tf::record r = tf::empty_record(tf::record_return);
    r.value[tf::ret::which] = which & 7;
    r.value[tf::ret::result] = result;
    trace_append(r);
}

void trace_query(int32_t kind, int32_t code, uint64_t value, uint64_t answer) {
    tf::record r = tf::empty_record(tf::record_query);
    r.value[tf::query::kind] = static_cast<uint64_t>(static_cast<int64_t>(kind));
    r.value[tf::query::code] = static_cast<uint64_t>(static_cast<int64_t>(code));
    r.value[tf::query::value] = value;
    r.value[tf::query::answer] = answer;
    trace_append(r);
}

void trace_irq(uint8_t bit, uint8_t ie_low) {
    tf::record r = tf::empty_record(tf::record_irq);
    r.value[tf::irq::bit] = bit;
    r.value[tf::irq::ie_low] = ie_low;
    trace_append(r);
}

void trace_memory(uint32_t offset, const uint8_t* bytes, uint32_t length) {
    if (bytes == nullptr || offset >= tf::memory_bytes) return;
    if (length > tf::memory_bytes - offset) length = tf::memory_bytes - offset;
    if (length == 0) return;
    tf::record r = tf::empty_record(tf::record_memory);
    r.value[tf::memory::offset] = offset;
    r.bytes[tf::memory::bytes] = bytes;
    r.length[tf::memory::bytes] = length;
    trace_append(r);
}

void trace_settings(const plugin_settings& settings) {
    tf::record r = tf::empty_record(tf::record_settings);
    tf::settings_to_fields(settings, &r.value[tf::settings::frameskip]);
    trace_append(r);
}

void trace_finding(uint16_t id) {
    tf::record r = tf::empty_record(tf::record_finding);
    r.value[tf::finding::id] = id;
    trace_append(r);
}

void trace_unordered_frame(uint32_t frame) {
    tf::record r = tf::empty_record(tf::record_unordered);
    r.value[tf::unordered::frame] = frame;
    trace_append(r);
}

void trace_frame_end(uint32_t frame, uint8_t presented, const uint16_t* picture, int32_t client_width,
                     int32_t client_height) {
    if (!w.open) return;
    tf::record r = tf::empty_record(tf::record_frame_end);
    const bool shown = presented != 0 && picture != nullptr;
    r.value[tf::frame_end::frame] = frame;
    r.value[tf::frame_end::presented] = shown;
    r.value[tf::frame_end::hash] = shown ? picture_hash(picture) : 0;
    r.value[tf::frame_end::client_width] = static_cast<uint64_t>(static_cast<int64_t>(client_width));
    r.value[tf::frame_end::client_height] = static_cast<uint64_t>(static_cast<int64_t>(client_height));
    trace_append(r);
}

bool trace_wants_new_piece() { return w.open && w.piece_bytes >= session.piece_target; }

void trace_new_piece(const trace_keyframe& state) {
    if (!w.open) return;
    close_piece();
    if (!w.open) return;
    hold_cap();
    open_piece(state);
}
