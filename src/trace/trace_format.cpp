// Records encoded, decoded and printed by the one table of trace_format.h.
#include "trace/trace_format.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include <zlib.h>

namespace trace_format {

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

uint32_t crc(const uint8_t* bytes, size_t length, uint32_t running) {
    return static_cast<uint32_t>(crc32(running, bytes, static_cast<uInt>(length)));
}

void make_file_header(uint8_t out[file_header_bytes]) {
    std::memcpy(out, magic, sizeof magic);
    put_u32(out + 8, version);
    put_u32(out + 12, crc(out, 12));
}

void make_chunk_header(uint8_t out[chunk_header_bytes], uint32_t tag, uint32_t stored, uint32_t raw,
                       uint32_t data_crc) {
    put_u32(out, tag);
    put_u32(out + 4, stored);
    put_u32(out + 8, raw);
    put_u32(out + 12, data_crc);
    put_u32(out + 16, crc(out, 16));
}

uint8_t* encode_record(uint8_t* out, const record& r) {
    const record_desc& d = records[r.kind];
    *out++ = r.kind;
    for (int i = 0; i < d.field_count; ++i) {
        switch (d.fields[i].kind) {
        case field_unsigned:
            out = put_varint(out, r.value[i]);
            break;
        case field_signed:
            out = put_varint(out, zigzag(static_cast<int64_t>(r.value[i])));
            break;
        case field_hash:
            for (int b = 0; b < 8; ++b) *out++ = static_cast<uint8_t>(r.value[i] >> (8 * b));
            break;
        case field_bytes:
            out = put_varint(out, r.length[i]);
            if (r.length[i] != 0) std::memcpy(out, r.bytes[i], r.length[i]);
            out += r.length[i];
            break;
        }
    }
    return out;
}

namespace {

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

bool decode_record(const uint8_t*& at, const uint8_t* end, record& r, const char*& error) {
    if (at == end) {
        error = "record cut short";
        return false;
    }
    if (*at >= record_kinds) {
        error = "unknown record kind";
        return false;
    }
    r.kind = static_cast<record_kind>(*at++);
    const record_desc& d = records[r.kind];
    for (int i = 0; i < d.field_count; ++i) {
        const field_desc& f = d.fields[i];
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
            if (v > static_cast<uint64_t>(end - at)) {
                error = "byte string runs past its chunk";
                return false;
            }
            r.bytes[i] = at;
            r.length[i] = static_cast<uint32_t>(v);
            at += v;
            break;
        }
        r.value[i] = v;
    }
    if (r.kind == record_memory && r.value[memory::offset] + r.length[memory::bytes] > memory_bytes) {
        error = "memory change past the end of the block";
        return false;
    }
    return true;
}

void format_record(const record& r, char* text, size_t size) {
    if (size == 0) return;
    const record_desc& d = records[r.kind];
    size_t used = static_cast<size_t>(std::snprintf(text, size, "%s", d.name));
    for (int i = 0; i < d.field_count && used < size; ++i) {
        const field_desc& f = d.fields[i];
        int n = 0;
        switch (f.kind) {
        case field_unsigned:
            n = std::snprintf(text + used, size - used, " %s=%" PRIu64, f.name, r.value[i]);
            break;
        case field_signed:
            n = std::snprintf(text + used, size - used, " %s=%" PRId64, f.name, as_signed(r.value[i]));
            break;
        case field_hash:
            n = std::snprintf(text + used, size - used, " %s=%016" PRIx64, f.name, r.value[i]);
            break;
        case field_bytes: {
            // Text fields print as text, the others by their length.
            bool printable = r.length[i] <= 64;
            for (uint32_t b = 0; b < r.length[i] && printable; ++b) printable = r.bytes[i][b] >= 32 && r.bytes[i][b] < 127;
            if (printable) {
                n = std::snprintf(text + used, size - used, " %s=\"%.*s\"", f.name, static_cast<int>(r.length[i]),
                                  reinterpret_cast<const char*>(r.bytes[i]));
            } else {
                n = std::snprintf(text + used, size - used, " %s=<%u bytes>", f.name, r.length[i]);
            }
            break;
        }
        }
        if (n < 0) break;
        used += static_cast<size_t>(n);
    }
}

} // namespace trace_format
