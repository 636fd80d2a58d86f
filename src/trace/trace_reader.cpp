// The trace reader: the checks of trace_reader.h, one chunk at a time.
#include "trace/trace_reader.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include <zlib.h>

namespace tf = trace_format;

namespace {

// The same two buffers serve each chunk type, so they are sized for the largest: 1048576 raw
// bytes, and 1048576 + 1048 + 64 = 1049688 stored. The assert keeps KEYF (416000 bytes) and HEAD
// (4096) inside them; raising a limit past raw_capacity would let read_chunk write beyond t.raw.
constexpr uint32_t stored_capacity = tf::max_stored(tf::max_records_bytes);
constexpr uint32_t raw_capacity = tf::max_records_bytes;
static_assert(tf::max_keyframe_bytes <= raw_capacity && tf::max_head_bytes <= raw_capacity);

// Declared apart from its definition to carry the printf attribute, which lets the compiler check
// the arguments. The result is false in every case, so bool callers can return the call itself;
// read_chunk uses the comma form to return chunk_error instead.
bool fail(trace_error& e, uint64_t offset, const char* format, ...) __attribute__((format(printf, 3, 4)));
bool fail(trace_error& e, uint64_t offset, const char* format, ...) {
    e.offset = offset;
    va_list args;
    va_start(args, format);
    std::vsnprintf(e.what, sizeof e.what, format, args);
    va_end(args);
    return false;
}

// Up to n bytes at the reader's offset; how many there were.
uint64_t read_bytes(trace_reader& t, uint8_t* out, uint64_t n) {
    uint64_t got = 0;
    if (t.file != nullptr) {
        got = std::fread(out, 1, n, t.file);
    } else {
        // Testing the offset first keeps the unsigned subtraction from wrapping.
        const uint64_t left = t.offset < t.data_size ? t.data_size - t.offset : 0;
        got = n < left ? n : left;
        // memcpy must not be given a null pointer even for zero bytes, and an empty input may have
        // one.
        if (got != 0) std::memcpy(out, t.data + t.offset, got);
    }
    t.offset += got;
    return got;
}

z_stream& inflater(trace_reader& t) { return *static_cast<z_stream*>(t.inflater); }

// chunk_end leaves the error untouched; t.done and t.cut tell a closed piece from a cut one.
enum chunk_status { chunk_read, chunk_end, chunk_error };

// Reads the next chunk: its tag, and its contents inflated into t.raw.  At
// the end of the file, or inside a chunk that the file does not hold whole,
// chunk_end (t.cut set unless the piece was closed).
chunk_status read_chunk(trace_reader& t, uint32_t& tag, trace_error& e) {
    // Kept because read_bytes moves t.offset: errors and cuts are reported at the chunk's start.
    const uint64_t at = t.offset;
    uint8_t h[tf::chunk_header_bytes];
    const uint64_t got = read_bytes(t, h, sizeof h);
    if (t.done && got != 0) return fail(e, at, "data after the piece's end (DONE)"), chunk_error;
    // Zero bytes count too: a file that stops exactly between two chunks, without DONE, is cut as
    // well.
    if (got < sizeof h) {
        if (!t.done) t.cut = true, t.cut_offset = at;
        return chunk_end;
    }
    // Checked before the lengths are used, so that a damaged length is reported as damage and not
    // as a cut or an oversized chunk.
    if (tf::crc(h, 16) != tf::get_u32(h + 16)) return fail(e, at, "chunk header damaged (CRC mismatch)"), chunk_error;
    tag = tf::get_u32(h);
    const uint32_t stored = tf::get_u32(h + 4);
    const uint32_t raw = tf::get_u32(h + 8);
    bool deflated = true;
    uint32_t max_raw = 0;
    if (tag == tf::chunk_head) {
        deflated = false, max_raw = tf::max_head_bytes;
    } else if (tag == tf::chunk_keyframe) {
        max_raw = tf::max_keyframe_bytes;
    } else if (tag == tf::chunk_records) {
        max_raw = tf::max_records_bytes;
    } else if (tag == tf::chunk_done) {
        deflated = false, max_raw = 0;
    } else if (tf::chunk_optional(tag)) {
        deflated = false, max_raw = tf::max_records_bytes;
    } else {
        return fail(e, at, "unknown chunk type 0x%08X", tag), chunk_error;
    }
    // The raw length is bounded first, so that max_stored(raw) cannot overflow and the stored
    // length then fits t.stored. A deflated chunk of 1000 raw bytes may store up to 1000 + 1 + 64
    // = 1065; an undeflated one must store exactly its raw length.
    if (raw > max_raw) return fail(e, at, "chunk of %u bytes, more than its type allows (%u)", raw, max_raw), chunk_error;
    if (deflated ? stored > tf::max_stored(raw) : stored != raw)
        return fail(e, at, "chunk stored length %u does not fit its length %u", stored, raw), chunk_error;
    if (read_bytes(t, t.stored, stored) < stored) {
        t.cut = true, t.cut_offset = at;
        return chunk_end;
    }
    if (tf::crc(t.stored, stored) != tf::get_u32(h + 12)) return fail(e, at, "chunk data damaged (CRC mismatch)"), chunk_error;
    t.chunk_offset = at;
    t.chunk_record = 0;
    t.raw_at = 0;
    t.raw_length = raw;
    if (!deflated) {
        // An optional chunk's bytes stay in t.stored, since trace_reader_next drops them unread.
        if (raw != 0 && !tf::chunk_optional(tag)) std::memcpy(t.raw, t.stored, raw);
        return chunk_read;
    }
    z_stream& z = inflater(t);
    // Reuses the one stream for each chunk and sets total_out back to 0, which the length check
    // below relies on.
    if (inflateReset(&z) != Z_OK) return fail(e, at, "inflate failed"), chunk_error;
    z.next_in = t.stored;
    z.avail_in = stored;
    z.next_out = t.raw;
    z.avail_out = raw;
    // All input and the whole output space are there, so a single call has to reach the stream's
    // end. With raw 500, data inflating to 600 bytes never gets to Z_STREAM_END, data inflating to
    // 400 fails on total_out, and bytes left after the stream fail on avail_in.
    const int status = inflate(&z, Z_FINISH);
    if (status != Z_STREAM_END || z.total_out != raw || z.avail_in != 0)
        return fail(e, at, "chunk does not inflate to its length of %u bytes", raw), chunk_error;
    return chunk_read;
}

// Decodes the one record a HEAD or KEYF chunk begins with.
bool first_record(trace_reader& t, tf::record_kind kind, tf::record& r, trace_error& e) {
    const uint8_t* at = t.raw;
    const char* why = nullptr;
    if (!tf::decode_record(at, t.raw + t.raw_length, r, why))
        return fail(e, t.chunk_offset, "%s record: %s", tf::records[kind].name, why);
    if (r.kind != kind) return fail(e, t.chunk_offset, "%s chunk without its record", tf::records[kind].name);
    // Left just past the record: read_head requires nothing after it, read_keyframe finds the
    // state bytes there.
    t.raw_at = static_cast<uint32_t>(at - t.raw);
    return true;
}

bool read_head(trace_reader& t, trace_error& e) {
    uint32_t tag = 0;
    const chunk_status s = read_chunk(t, tag, e);
    if (s == chunk_error) return false;
    if (s == chunk_end) return fail(e, t.cut_offset, "cut before its keyframe is complete");
    if (tag != tf::chunk_head) return fail(e, t.chunk_offset, "first chunk is not HEAD");
    tf::record r;
    if (!first_record(t, tf::record_header, r, e)) return false;
    if (t.raw_at != t.raw_length) return fail(e, t.chunk_offset, "HEAD chunk holds more than its record");
    trace_header& h = t.header;
    tf::header_from_record(r, h);
    // The field table bounds a value only from above, so a scale of 0 passes decode_record and has
    // to be refused here.
    if (h.settings.output_scale == 0) return fail(e, t.chunk_offset, "header record: output scale 0");
    return true;
}

bool read_keyframe(trace_reader& t, trace_error& e) {
    uint32_t tag = 0;
    const chunk_status s = read_chunk(t, tag, e);
    if (s == chunk_error) return false;
    if (s == chunk_end) return fail(e, t.cut_offset, "cut before its keyframe is complete");
    if (tag != tf::chunk_keyframe) return fail(e, t.chunk_offset, "second chunk is not KEYF");
    tf::record r;
    if (!first_record(t, tf::record_keyframe, r, e)) return false;
    trace_keyframe& k = t.start;
    tf::keyframe_from_record(r, k);
    if (k.settings.output_scale == 0) return fail(e, t.chunk_offset, "keyframe record: output scale 0");
    if (k.running && !k.started) return fail(e, t.chunk_offset, "keyframe record: running but not started");
    // Either 0 or 262144 + 2 * 76800 = 415744 bytes.
    const uint32_t state_bytes = t.raw_length - t.raw_at;
    if (state_bytes != (k.started ? tf::keyframe_state_bytes : 0))
        return fail(e, t.chunk_offset, "keyframe holds %u bytes of state, not %u", state_bytes,
                    k.started ? tf::keyframe_state_bytes : 0);
    if (k.started) {
        // Copied out because the next chunk overwrites t.raw, while the keyframe's pointers must
        // last until the reader is closed.
        std::memcpy(t.state, t.raw + t.raw_at, tf::keyframe_state_bytes);
        k.memory = t.state;
        k.frame_buffer = reinterpret_cast<const uint16_t*>(t.state + tf::memory_bytes);
        k.aux_buffer = reinterpret_cast<const uint16_t*>(t.state + tf::memory_bytes + tf::picture_bytes);
    }
    // Marks the buffer as used up, so the first trace_reader_next reads a new chunk.
    t.raw_at = t.raw_length = 0;
    return true;
}

// On failure, whatever was already acquired stays in `t` for trace_reader_close to release.
bool open_common(trace_reader& t, trace_error& e) {
    uint8_t h[tf::file_header_bytes];
    const uint64_t got = read_bytes(t, h, sizeof h);
    // A file of 5 bytes is no trace; one of 12 with the right signature is reported as cut at
    // offset 12.
    if (got < 8 || std::memcmp(h, tf::magic, sizeof tf::magic) != 0) return fail(e, 0, "not a trace (no PXTRACE signature)");
    if (got < sizeof h) return fail(e, got, "cut inside its file header");
    if (tf::crc(h, 12) != tf::get_u32(h + 12)) return fail(e, 0, "file header damaged (CRC mismatch)");
    const uint32_t version = tf::get_u32(h + 8);
    if (version > tf::version) return fail(e, 8, "newer format version %u; this tool reads up to %u", version, tf::version);
    if (version == 0) return fail(e, 8, "format version 0 does not exist");
    t.header.format_version = version;

    // Only now that it is a trace: the buffers the format's limits need.
    t.stored = static_cast<uint8_t*>(std::malloc(stored_capacity));
    t.raw = static_cast<uint8_t*>(std::malloc(raw_capacity));
    t.state = static_cast<uint8_t*>(std::malloc(tf::keyframe_state_bytes));
    // Zeroed because inflateInit reads the allocator and input fields. t.inflater is set only once
    // that succeeds, so trace_reader_close calls inflateEnd only on an initialised stream.
    z_stream* z = static_cast<z_stream*>(std::calloc(1, sizeof(z_stream)));
    if (z != nullptr && inflateInit(z) == Z_OK) {
        t.inflater = z;
    } else {
        std::free(z);
    }
    if (t.stored == nullptr || t.raw == nullptr || t.state == nullptr || t.inflater == nullptr)
        return fail(e, 0, "out of memory");
    return read_head(t, e) && read_keyframe(t, e);
}

} // namespace

bool trace_reader_open_file(trace_reader& t, const char* path, trace_error& error) {
    // Overwrites the old state without releasing it: a reader still open must be closed first.
    t = trace_reader{};
    t.file = std::fopen(path, "rb");
    if (t.file == nullptr) return fail(error, 0, "cannot be opened");
    return open_common(t, error);
}

bool trace_reader_open_memory(trace_reader& t, const uint8_t* bytes, uint64_t size, trace_error& error) {
    t = trace_reader{};
    // The bytes are not copied, so they must stay in place while the reader is reading.
    t.data = bytes;
    t.data_size = size;
    return open_common(t, error);
}

trace_read_status trace_reader_next(trace_reader& t, tf::record& r, trace_error& e) {
    // Runs until a chunk with records is loaded. DONE has no contents, so the loop goes round
    // again and read_chunk then accepts nothing but the end of the file.
    while (t.raw_at == t.raw_length) {
        uint32_t tag = 0;
        const chunk_status s = read_chunk(t, tag, e);
        if (s == chunk_error) return trace_read_error;
        if (s == chunk_end) return trace_read_end;
        if (tag == tf::chunk_done) {
            t.done = true;
        } else if (tag == tf::chunk_head || tag == tf::chunk_keyframe) {
            fail(e, t.chunk_offset, "a second %s chunk", tag == tf::chunk_head ? "HEAD" : "KEYF");
            return trace_read_error;
        } else if (tag != tf::chunk_records) {
            t.raw_at = t.raw_length = 0; // an optional chunk this reader does not know
        } else if (t.raw_length == 0) {
            fail(e, t.chunk_offset, "empty records chunk");
            return trace_read_error;
        }
    }
    // Byte strings in `r` point into t.raw, so they hold only until a later call loads the next
    // chunk.
    const uint8_t* at = t.raw + t.raw_at;
    const char* why = nullptr;
    t.chunk_record += 1;
    if (!tf::decode_record(at, t.raw + t.raw_length, r, why)) {
        fail(e, t.chunk_offset, "record %u of the chunk: %s", t.chunk_record, why);
        return trace_read_error;
    }
    // decode_record accepts these kinds anywhere, but they belong only to the two opening chunks.
    if (r.kind == tf::record_header || r.kind == tf::record_keyframe) {
        fail(e, t.chunk_offset, "record %u of the chunk: %s record out of place", t.chunk_record,
             tf::records[r.kind].name);
        return trace_read_error;
    }
    if (r.kind == tf::record_settings && r.value[tf::settings::output_scale] == 0) {
        fail(e, t.chunk_offset, "record %u of the chunk: settings with output scale 0", t.chunk_record);
        return trace_read_error;
    }
    if (r.kind == tf::record_frame_end && r.value[tf::frame_end::presented] == 0 && r.value[tf::frame_end::hash] != 0) {
        fail(e, t.chunk_offset, "record %u of the chunk: frame_end with a picture hash but no picture presented",
             t.chunk_record);
        return trace_read_error;
    }
    // Moves on only after the record has passed each check.
    t.raw_at = static_cast<uint32_t>(at - t.raw);
    return trace_read_record;
}

void trace_reader_close(trace_reader& t) {
    if (t.file != nullptr) std::fclose(t.file);
    if (t.inflater != nullptr) {
        inflateEnd(&inflater(t));
        std::free(t.inflater);
    }
    std::free(t.stored);
    std::free(t.raw);
    std::free(t.state);
    // Clears the freed pointers, so a second close does nothing. Memory given to
    // trace_reader_open_memory remains the caller's.
    t = trace_reader{};
}
