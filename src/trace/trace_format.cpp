// Records encoded, decoded and printed by the one table of trace_format.h.
#include "trace/trace_format.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include <zlib.h>

namespace trace_format {

// Each assert ties a record's row in the table to the enum its fields are indexed by. The loops
// below run to field_count while the converters use the enum names, so a field added on one side
// alone stops the build.
static_assert(records[record_header].field_count == header::count_);
static_assert(records[record_keyframe].field_count == keyframe::count_);
static_assert(records[record_call].field_count == call::count_);
static_assert(records[record_return].field_count == ret::count_);
static_assert(records[record_query].field_count == query::count_);
static_assert(records[record_irq].field_count == irq::count_);
static_assert(records[record_memory].field_count == memory::count_);
static_assert(records[record_settings].field_count == settings::count_);
static_assert(records[record_finding].field_count == finding::count_);
static_assert(records[record_frame_end].field_count == frame_end::count_);
static_assert(records[record_unordered].field_count == unordered::count_);

// Makes decode_record's range check refuse a call number of export_count or more.
static_assert(export_count == records[record_call].fields[call::which].max + 1);

// Chains: passing the result for one piece as `running` for the next gives the checksum of both
// joined.
uint32_t crc(const uint8_t* bytes, size_t length, uint32_t running) {
    return static_cast<uint32_t>(crc32(running, bytes, static_cast<uInt>(length)));
}

// The checksum goes in last, since it covers the 12 bytes before it.
void make_file_header(uint8_t out[file_header_bytes]) {
    std::memcpy(out, magic, sizeof magic);
    put_u32(out + 8, version);
    put_u32(out + 12, crc(out, 12));
}

// Holds two checksums: data_crc comes from the caller, the last word covers the header's own first
// 16 bytes, so a damaged length can be told before it is used.
void make_chunk_header(uint8_t out[chunk_header_bytes], uint32_t tag, uint32_t stored, uint32_t raw,
                       uint32_t data_crc) {
    put_u32(out, tag);
    put_u32(out + 4, stored);
    put_u32(out + 8, raw);
    put_u32(out + 12, data_crc);
    put_u32(out + 16, crc(out, 16));
}

// Writes the kind byte, then the fields in table order with no tags between them, and returns the
// end. Nothing here checks the room or the ranges: `out` needs up to record_bound(r) bytes, and
// decode_record refuses a value beyond its field's limit.
uint8_t* encode_record(uint8_t* out, const record& r) {
    const record_desc& d = records[r.kind];
    *out++ = r.kind;
    for (int i = 0; i < d.field_count; ++i) {
        switch (d.fields[i].kind) {
        case field_unsigned:
            out = put_varint(out, r.value[i]);
            break;
        case field_signed:
            // Zigzag keeps small negative numbers short: -1 becomes 1 and 1 becomes 2, where a
            // plain -1 would fill all 64 bits.
            out = put_varint(out, zigzag(static_cast<int64_t>(r.value[i])));
            break;
        case field_hash:
            // Fixed at eight bytes, low byte first: a hash uses all 64 bits, so seven bits to a
            // byte would mostly take more.
            for (int b = 0; b < 8; ++b) *out++ = static_cast<uint8_t>(r.value[i] >> (8 * b));
            break;
        case field_bytes:
            out = put_varint(out, r.length[i]);
            // An empty field may have a null pointer, which memcpy must not be given even for zero
            // bytes.
            if (r.length[i] != 0) std::memcpy(out, r.bytes[i], r.length[i]);
            out += r.length[i];
            break;
        }
    }
    return out;
}

namespace {

// Seven bits per byte, lowest first, the high bit saying that another byte follows: AC 02 reads as
// 0x2C + (2 << 7) = 300. `at` moves on even when the read fails.
bool get_varint(const uint8_t*& at, const uint8_t* end, uint64_t& v, const char*& error) {
    v = 0;
    for (int shift = 0, n = 0; n < varint_max_bytes; ++n, shift += 7) {
        if (at == end) {
            error = "record cut short";
            return false;
        }
        const uint8_t b = *at++;
        // The tenth byte may carry only the top bit of 64.
        if (n == varint_max_bytes - 1 && b > 1) break;
        v |= static_cast<uint64_t>(b & 0x7F) << shift;
        if ((b & 0x80) == 0) return true;
    }
    error = "number longer than 64 bits";
    return false;
}

} // namespace

// On success `at` stands just past the record. On failure `at` and `r` are left part way and
// `error` says why. Byte fields are not copied: they point into the input, which must outlive `r`.
bool decode_record(const uint8_t*& at, const uint8_t* end, record& r, const char*& error) {
    if (at == end) {
        error = "record cut short";
        return false;
    }
    // Checked before the cast, because the kind indexes the table.
    if (*at >= record_kinds) {
        error = "unknown record kind";
        return false;
    }
    r.kind = static_cast<record_kind>(*at++);
    const record_desc& d = records[r.kind];
    for (int i = 0; i < d.field_count; ++i) {
        const field_desc& f = d.fields[i];
        // Cleared for every field of the kind, so that a reused record keeps no pointer from an
        // earlier one.
        r.bytes[i] = nullptr;
        r.length[i] = 0;
        uint64_t v = 0;
        switch (f.kind) {
        case field_unsigned:
            if (!get_varint(at, end, v, error)) return false;
            if (v > f.max) {
                error = "field out of range";
                return false;
            }
            break;
        case field_signed: {
            if (!get_varint(at, end, v, error)) return false;
            const int64_t s = unzigzag(v);
            // Negated as unsigned, since the least int64 has no positive counterpart.
            const uint64_t magnitude = s < 0 ? 0 - static_cast<uint64_t>(s) : static_cast<uint64_t>(s);
            // The bound admits -max (int32's least value) but not +max.
            if (magnitude > f.max || (s > 0 && magnitude == f.max && f.max == i32)) {
                error = "field out of range";
                return false;
            }
            v = static_cast<uint64_t>(s);
            break;
        }
        case field_hash:
            // Compares the bytes left rather than forming at + 8, which could lie beyond the
            // buffer.
            if (end - at < 8) {
                error = "record cut short";
                return false;
            }
            for (int b = 0; b < 8; ++b) v |= static_cast<uint64_t>(at[b]) << (8 * b);
            at += 8;
            break;
        case field_bytes:
            if (!get_varint(at, end, v, error)) return false;
            if (v > f.max) {
                error = "byte string longer than its field allows";
                return false;
            }
            // The length is held against the bytes left before `at` moves, so a huge value cannot
            // wrap the pointer.
            if (v > static_cast<uint64_t>(end - at)) {
                error = "byte string runs past its chunk";
                return false;
            }
            r.bytes[i] = at;
            r.length[i] = static_cast<uint32_t>(v);
            at += v;
            break;
        }
        // For a byte string this is its length again; encode_record reads only r.length there.
        r.value[i] = v;
    }
    // Offset and length can each be within their own limits and still overrun together. A change
    // ending exactly at memory_bytes is accepted.
    if (r.kind == record_memory && r.value[memory::offset] + r.length[memory::bytes] > memory_bytes) {
        error = "memory change past the end of the block";
        return false;
    }
    return true;
}

// All zero, so a field left unset encodes as 0 or as an empty string.
record empty_record(record_kind kind) {
    record r;
    std::memset(&r, 0, sizeof r);
    r.kind = kind;
    return r;
}

// Counts every number at its longest instead of measuring it. With ten-byte varints, one number,
// one hash and a 5-byte string give 1 + 10 + 8 + (10 + 5) = 34.
uint32_t record_bound(const record& r) {
    const record_desc& d = records[r.kind];
    uint32_t n = 1;
    for (int i = 0; i < d.field_count; ++i) {
        n += d.fields[i].kind == field_hash ? 8 : varint_max_bytes;
        if (d.fields[i].kind == field_bytes) n += r.length[i];
    }
    return n;
}

// Fills five consecutive values, so the header and keyframe enums must keep these fields together
// in this order, as settings_from_fields also expects. Odd values are normalised: frameskip 7
// becomes 0, output_scale 3 becomes 1, any non-zero flag becomes 1.
void settings_to_fields(const plugin_settings& s, uint64_t* at) {
    at[0] = s.frameskip >= 0 && s.frameskip <= 5 ? static_cast<uint64_t>(s.frameskip) : 0;
    at[1] = s.limit_fps != 0;
    at[2] = s.obj_enabled != 0;
    at[3] = s.truncate_colors != 0;
    at[4] = s.output_scale == 2 ? 2 : 1;
}

plugin_settings settings_from_fields(const uint64_t* at) {
    plugin_settings s;
    s.frameskip = static_cast<int32_t>(at[0]);
    s.limit_fps = static_cast<uint8_t>(at[1]);
    s.obj_enabled = static_cast<uint8_t>(at[2]);
    s.truncate_colors = static_cast<int32_t>(at[3]);
    s.output_scale = static_cast<int32_t>(at[4]);
    return s;
}

namespace {

// Keeps the pointer, not a copy: the text must live until the record has been encoded. Longer text
// is cut at max_string_bytes.
void set_text(record& r, int field, const char* text) {
    const size_t n = std::strlen(text);
    r.bytes[field] = reinterpret_cast<const uint8_t*>(text);
    r.length[field] = static_cast<uint32_t>(n < max_string_bytes ? n : max_string_bytes);
}

// `to` needs room for the field's length plus the terminating zero.
void get_text(char* to, const record& r, int field) {
    if (r.length[field] != 0) std::memcpy(to, r.bytes[field], r.length[field]);
    to[r.length[field]] = 0;
}

} // namespace

// `r` borrows the three texts of `h`, so `h` must stay unchanged while `r` is in use.
void header_to_record(const header_info& h, record& r) {
    namespace f = header;
    r = empty_record(record_header);
    r.value[f::session] = h.session;
    r.value[f::piece] = h.piece;
    r.value[f::first_frame] = h.first_frame;
    r.value[f::start_time] = static_cast<uint64_t>(h.start_time);
    set_text(r, f::dll_name, h.dll_name);
    set_text(r, f::dll_version, h.dll_version);
    set_text(r, f::host_path, h.host_path);
    r.value[f::mmx] = h.mmx;
    r.value[f::sse2] = h.sse2;
    settings_to_fields(h.settings, &r.value[f::frameskip]);
}

void header_from_record(const record& r, header_info& h) {
    namespace f = header;
    h.session = r.value[f::session];
    h.piece = static_cast<uint32_t>(r.value[f::piece]);
    h.first_frame = static_cast<uint32_t>(r.value[f::first_frame]);
    h.start_time = as_signed(r.value[f::start_time]);
    get_text(h.dll_name, r, f::dll_name);
    get_text(h.dll_version, r, f::dll_version);
    get_text(h.host_path, r, f::host_path);
    h.mmx = r.value[f::mmx] != 0;
    h.sse2 = r.value[f::sse2] != 0;
    h.settings = settings_from_fields(&r.value[f::frameskip]);
}

// The three memory areas are not part of the record. If any of them is null, both started and
// running are written as 0, whatever `k` says.
void keyframe_to_record(const keyframe_info& k, record& r) {
    namespace f = keyframe;
    r = empty_record(record_keyframe);
    const bool started = k.started && k.memory != nullptr && k.frame_buffer != nullptr && k.aux_buffer != nullptr;
    r.value[f::frame] = k.frame;
    r.value[f::started] = started;
    r.value[f::running] = started && k.running;
    r.value[f::has_window] = k.has_window;
    r.value[f::has_irq_function] = k.has_irq_function;
    r.value[f::skip_counter] = k.skip_counter >= 0 && k.skip_counter <= 5 ? k.skip_counter : 0;
    // A negative size becomes 0; cast directly, it would turn into a huge unsigned number.
    r.value[f::client_width] = k.client_width > 0 ? static_cast<uint32_t>(k.client_width) : 0;
    r.value[f::client_height] = k.client_height > 0 ? static_cast<uint32_t>(k.client_height) : 0;
    settings_to_fields(k.settings, &r.value[f::frameskip]);
}

void keyframe_from_record(const record& r, keyframe_info& k) {
    namespace f = keyframe;
    k.frame = static_cast<uint32_t>(r.value[f::frame]);
    k.started = r.value[f::started] != 0;
    k.running = r.value[f::running] != 0;
    k.has_window = r.value[f::has_window] != 0;
    k.has_irq_function = r.value[f::has_irq_function] != 0;
    k.skip_counter = static_cast<int32_t>(r.value[f::skip_counter]);
    k.client_width = static_cast<int32_t>(r.value[f::client_width]);
    k.client_height = static_cast<int32_t>(r.value[f::client_height]);
    k.settings = settings_from_fields(&r.value[f::frameskip]);
    // The record carries no memory, so even a started keyframe comes back without it. The caller
    // must set these three before keyframe_to_record would write it as started again.
    k.memory = nullptr;
    k.frame_buffer = nullptr;
    k.aux_buffer = nullptr;
}

// Prints the record's name, then " field=value" for each field, cut to fit `size`. snprintf
// returns the length it wanted, so `used` can reach `size` or pass it, which ends the loop with
// the text still terminated.
void format_record(const record& r, char* text, size_t size, finding_namer finding_name) {
    if (size == 0) return;
    const record_desc& d = records[r.kind];
    size_t used = static_cast<size_t>(std::snprintf(text, size, "%s", d.name));
    for (int i = 0; i < d.field_count && used < size; ++i) {
        const field_desc& f = d.fields[i];
        int n = 0;
        switch (f.kind) {
        case field_unsigned: {
            const char* name = nullptr;
            if (f.names == names_export) name = export_name(r.value[i]);
            if (f.names == names_finding && finding_name != nullptr) name = finding_name(r.value[i]);
            // An unknown number, or a missing finding_name, falls back to the plain number.
            if (name != nullptr) {
                n = std::snprintf(text + used, size - used, " %s=%s", f.name, name);
            } else {
                n = std::snprintf(text + used, size - used, " %s=%" PRIu64, f.name, r.value[i]);
            }
            break;
        }
        case field_signed:
            n = std::snprintf(text + used, size - used, " %s=%" PRId64, f.name, as_signed(r.value[i]));
            break;
        case field_hash:
            n = std::snprintf(text + used, size - used, " %s=%016" PRIx64, f.name, r.value[i]);
            break;
        case field_bytes:
            if (f.names != names_text) {
                n = std::snprintf(text + used, size - used, " %s=<%u bytes>", f.name, r.length[i]);
                break;
            }
            n = std::snprintf(text + used, size - used, " %s=\"", f.name);
            // `n` counts what this field has written so far, and the loop stops once the text is
            // full.
            for (uint32_t b = 0; b < r.length[i] && n >= 0 && used + static_cast<size_t>(n) < size; ++b) {
                const uint8_t c = r.bytes[i][b];
                const size_t at = used + static_cast<size_t>(n);
                // A quote is escaped too (as \x22), so it cannot be taken for the closing one.
                const bool plain = c >= 32 && c < 127 && c != '"';
                const int m = plain ? std::snprintf(text + at, size - at, "%c", c)
                                    : std::snprintf(text + at, size - at, "\\x%02X", c);
                // A negative result replaces the count, which ends this loop and then the outer
                // one.
                n = m < 0 ? m : n + m;
            }
            if (n >= 0 && used + static_cast<size_t>(n) < size) n += std::snprintf(text + used + n, size - used - n, "\"");
            break;
        }
        if (n < 0) break;
        used += static_cast<size_t>(n);
    }
}

// Any name other than the complete recorder's counts as classic.
trace_renderer renderer_of(const header_info& h) {
    return std::strcmp(h.dll_name, complete_recorder_name) == 0 ? renderer_complete : renderer_classic;
}

const char* renderer_name(trace_renderer r) { return r == renderer_complete ? "complete" : "classic"; }

} // namespace trace_format
