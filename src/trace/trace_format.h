// The trace format, described once: the file header, the chunks, and the
// table of records with their fields, and beside it the header, keyframe and
// settings as structures with their one conversion to and from records.
// The writer, the reader, the dumper and the replayer all go through the
// table below, so a field added to it is written, read, bounded and printed
// everywhere.  docs/trace-format.md explains the same layout for other tools.
//
// A piece (one .pxtrace file) is the 16-byte file header followed by chunks:
//   HEAD  one header record (raw): the session, the piece, the plug-in, the host
//   KEYF  one keyframe record (deflated): the full state the piece starts from
//   RECS  records (deflated), written at each frame end, or mid-frame when the
//         writer's buffer fills
//   DONE  empty: the piece was closed cleanly
// Every chunk has a 20-byte header: tag, stored length, raw length, CRC-32 of
// the stored bytes, and CRC-32 of the 16 header bytes before it.
//
// Inside a chunk each record is its kind (one byte) followed by its fields in
// table order: unsigned fields as LEB128 varints, signed ones zigzagged
// first, hashes as 8 little-endian bytes, byte strings as a varint length and
// the bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plugin/export_list.h"
#include "ui/settings.h"

namespace trace_format {

constexpr uint8_t magic[8] = {'P', 'X', 'T', 'R', 'A', 'C', 'E', 0x1A};
// Raised whenever a reader of the previous version would misread a file.
constexpr uint32_t version = 1;
// magic, u32 version, u32 CRC-32 of the 12 bytes before it.
constexpr uint32_t file_header_bytes = 16;
// u32 tag, u32 stored length, u32 raw length, u32 data CRC, u32 header CRC.
constexpr uint32_t chunk_header_bytes = 20;

constexpr uint32_t make_tag(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}
constexpr uint32_t chunk_head = make_tag('H', 'E', 'A', 'D');
constexpr uint32_t chunk_keyframe = make_tag('K', 'E', 'Y', 'F');
constexpr uint32_t chunk_records = make_tag('R', 'E', 'C', 'S');
constexpr uint32_t chunk_done = make_tag('D', 'O', 'N', 'E');
// A chunk whose tag begins with a lower-case letter is optional: a reader
// that does not know it skips it (after checking its CRCs).
constexpr bool chunk_optional(uint32_t tag) { return (tag & 0xFF) >= 'a' && (tag & 0xFF) <= 'z'; }

constexpr uint32_t memory_bytes = 0x40000;
constexpr uint32_t picture_bytes = 240 * 160 * 2;
// The block, frame_buffer and aux_buffer, in that order.
constexpr uint32_t keyframe_state_bytes = memory_bytes + 2 * picture_bytes;

// Largest raw contents of each chunk; the reader refuses more, and allocates
// these sizes (no more) once a file's header has passed.
constexpr uint32_t max_head_bytes = 4096;
constexpr uint32_t max_keyframe_bytes = keyframe_state_bytes + 256;
constexpr uint32_t max_records_bytes = 1u << 20;
constexpr uint32_t max_string_bytes = 1024;
// Deflate never expands by more than this (zlib's deflateBound for these
// sizes is smaller); the reader refuses a stored length above it.
constexpr uint32_t max_stored(uint32_t raw) { return raw + raw / 1000 + 64; }

// ------------------------------------------------------------------ records

enum field_kind : uint8_t { field_unsigned, field_signed, field_hash, field_bytes };

// How a dump prints a field: a number as itself or as the name it stands
// for, a byte string as its length or as text.
enum field_names : uint8_t { names_none, names_export, names_finding, names_text };

struct field_desc {
    const char* name;
    field_kind kind;
    uint64_t max; // largest value (signed: largest magnitude), or longest byte string
    field_names names = names_none;
};

constexpr int max_fields = 14;

struct record_desc {
    const char* name;
    int field_count;
    field_desc fields[max_fields];
};

enum record_kind : uint8_t {
    record_header,
    record_keyframe,
    record_call,
    record_return,
    record_query,
    record_irq,
    record_memory,
    record_settings,
    record_finding,
    record_frame_end,
    record_unordered,
    record_kinds
};

constexpr uint64_t any = ~0ull;
constexpr uint64_t i32 = 0x80000000ull;

// The fields of each record, by index (the order in which they are stored).
namespace header {
enum { session, piece, first_frame, start_time, dll_name, dll_version, host_path, mmx, sse2,
       frameskip, limit_fps, obj_enabled, truncate_colors, output_scale, count_ };
}
namespace keyframe {
enum { frame, started, running, has_window, has_irq_function, skip_counter, client_width, client_height,
       frameskip, limit_fps, obj_enabled, truncate_colors, output_scale, count_ };
}
// The keyframe's state bytes follow the keyframe record in its chunk: none
// when not started, otherwise keyframe_state_bytes.
namespace call {
enum { which, arg0, arg1, arg2, count_ };
}
namespace ret {
enum { which, result, count_ };
}
namespace query {
enum { kind, code, value, answer, count_ };
}
// not_delivered is always 0: a request the host gave no function for is
// not made, and not recorded.  The field stays in version 1.
namespace irq {
enum { bit, ie_low, not_delivered, count_ };
}
namespace memory {
enum { offset, bytes, count_ };
}
namespace settings {
enum { frameskip, limit_fps, obj_enabled, truncate_colors, output_scale, count_ };
}
namespace finding {
enum { id, count_ };
}
namespace frame_end {
enum { frame, presented, hash, client_width, client_height, count_ };
}
// The host wrote video memory between this frame's composed lines while the
// recorder still looked for such writes only at the frame's start and end:
// they are recorded where they were found, after the lines that saw them,
// so the frame's picture is not checked.  From then on every line is
// looked at.
namespace unordered {
enum { frame, count_ };
}

// clang-format off
constexpr record_desc records[record_kinds] = {
    {"header", header::count_, {
        {"session", field_unsigned, any}, {"piece", field_unsigned, 0xFFFFFFFF},
        {"first_frame", field_unsigned, 0xFFFFFFFF}, {"start_time", field_signed, any >> 1},
        {"dll_name", field_bytes, max_string_bytes, names_text},
        {"dll_version", field_bytes, max_string_bytes, names_text},
        {"host_path", field_bytes, max_string_bytes, names_text}, {"mmx", field_unsigned, 1}, {"sse2", field_unsigned, 1},
        {"frameskip", field_unsigned, 5}, {"limit_fps", field_unsigned, 1}, {"obj_enabled", field_unsigned, 1},
        {"truncate_colors", field_unsigned, 1}, {"output_scale", field_unsigned, 2}}},
    {"keyframe", keyframe::count_, {
        {"frame", field_unsigned, 0xFFFFFFFF}, {"started", field_unsigned, 1}, {"running", field_unsigned, 1},
        {"has_window", field_unsigned, 1}, {"has_irq_function", field_unsigned, 1},
        {"skip_counter", field_unsigned, 5}, {"client_width", field_unsigned, 0x7FFFFFFF},
        {"client_height", field_unsigned, 0x7FFFFFFF}, {"frameskip", field_unsigned, 5},
        {"limit_fps", field_unsigned, 1}, {"obj_enabled", field_unsigned, 1},
        {"truncate_colors", field_unsigned, 1}, {"output_scale", field_unsigned, 2}}},
    {"call", call::count_, {
        {"export", field_unsigned, 7, names_export}, {"arg0", field_unsigned, any}, {"arg1", field_unsigned, any},
        {"arg2", field_unsigned, any}}},
    {"return", ret::count_, {{"export", field_unsigned, 7, names_export}, {"result", field_unsigned, any}}},
    {"query", query::count_, {
        {"kind", field_signed, i32}, {"code", field_signed, i32}, {"value", field_unsigned, any},
        {"answer", field_unsigned, any}}},
    {"irq", irq::count_, {{"bit", field_unsigned, 255}, {"ie_low", field_unsigned, 255},
                          {"not_delivered", field_unsigned, 1}}},
    {"memory", memory::count_, {{"offset", field_unsigned, memory_bytes - 1}, {"bytes", field_bytes, memory_bytes}}},
    {"settings", settings::count_, {
        {"frameskip", field_unsigned, 5}, {"limit_fps", field_unsigned, 1}, {"obj_enabled", field_unsigned, 1},
        {"truncate_colors", field_unsigned, 1}, {"output_scale", field_unsigned, 2}}},
    {"finding", finding::count_, {{"id", field_unsigned, 0xFFFF, names_finding}}},
    {"frame_end", frame_end::count_, {
        {"frame", field_unsigned, 0xFFFFFFFF}, {"presented", field_unsigned, 1}, {"hash", field_hash, any},
        {"client_width", field_signed, i32}, {"client_height", field_signed, i32}}},
    {"unordered", unordered::count_, {{"frame", field_unsigned, 0xFFFFFFFF}}},
};
// clang-format on

constexpr int varint_max_bytes = 10;

constexpr uint32_t field_max_encoded(const field_desc& f) {
    switch (f.kind) {
    case field_hash: return 8;
    case field_bytes: return varint_max_bytes + static_cast<uint32_t>(f.max);
    default: return varint_max_bytes;
    }
}
constexpr uint32_t record_max_encoded(record_kind k) {
    uint32_t n = 1;
    for (int i = 0; i < records[k].field_count; ++i) n += field_max_encoded(records[k].fields[i]);
    return n;
}
// Every record fits into a records chunk.
static_assert(record_max_encoded(record_memory) < max_records_bytes);
static_assert(record_max_encoded(record_header) < max_head_bytes);

// A decoded record.  Byte strings point into the buffer they were decoded
// from and stay valid while it does.
struct record {
    record_kind kind;
    uint64_t value[max_fields];
    const uint8_t* bytes[max_fields];
    uint32_t length[max_fields];
};

// The eight exports, by the number a call or return record stores: the
// numbers of plugin/export_list.h.
enum export_number : uint8_t {
#define PIXTREL_TRACE_EXPORT(number, name, result, parameters, bytes) export_##name = number,
    PIXTREL_EXPORTS(PIXTREL_TRACE_EXPORT)
#undef PIXTREL_TRACE_EXPORT
};
constexpr int export_count = static_cast<int>(plugin_export_count);
// The name of export `number`, or null for a number no export has.
constexpr const char* export_name(uint64_t number) {
    return number < plugin_export_count ? plugin_exports[number].name : nullptr;
}

// ------------------------------------------------- the header and keyframe

// A piece's header record: who recorded the session and how it began.
// The writer fills session, piece and first_frame itself.
struct header_info {
    uint32_t format_version;   // the file's (read); the writer writes `version`
    uint64_t session;          // the same 64-bit id in every piece of a session
    uint32_t piece;            // from 0
    uint32_t first_frame;      // the keyframe's frame
    int64_t start_time;        // seconds since 1970, UTC
    char dll_name[max_string_bytes + 1];    // "Pixtrel (debug)"
    char dll_version[max_string_bytes + 1]; // "1.0.0"
    char host_path[max_string_bytes + 1];   // the host's executable
    bool mmx, sse2;
    plugin_settings settings;  // at the start of the session
};

// The full state a piece begins with: everything the picture and the
// plug-in's answers depend on from here on.  Taken at a frame boundary
// (current_line 0, between gpu_advance_line and the next gpu_hblank) or
// before the first call.
struct keyframe_info {
    uint32_t frame;            // frames ended since the session began
    bool started;              // gpu_init succeeded and no gpu_close since
    bool running;              // gpu_reset has been called since gpu_init
    bool has_window;           // the host names a window (nonzero handle)
    bool has_irq_function;     // the host gave an interrupt function
    int32_t skip_counter;      // frames ended since the last presented one
    int32_t client_width;      // the window's client area, 0 x 0 without one
    int32_t client_height;
    plugin_settings settings;
    // The state bytes after the record: the 256 KiB block, frame_buffer and
    // aux_buffer (240 x 160 each); null when not started.
    const uint8_t* memory;
    const uint16_t* frame_buffer;
    const uint16_t* aux_buffer;
};

// The settings, as the header, the keyframe and the settings record store
// them: five fields from `at` on, in the table's order.  Values out of
// their bounds are stored as the start values' (frameskip 0, scale 1).
void settings_to_fields(const plugin_settings& s, uint64_t* at);
plugin_settings settings_from_fields(const uint64_t* at);

// A header or keyframe as its record, and back.  The record's byte strings
// point into `h`.  A keyframe is recorded as started only with its three
// state buffers.
void header_to_record(const header_info& h, record& r);
void header_from_record(const record& r, header_info& h);
void keyframe_to_record(const keyframe_info& k, record& r);
void keyframe_from_record(const record& r, keyframe_info& k);

// A record of `kind` with every field 0.
record empty_record(record_kind kind);

// ------------------------------------------------------------ the encoding

inline uint64_t zigzag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
inline int64_t unzigzag(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }
inline int64_t as_signed(uint64_t stored) { return static_cast<int64_t>(stored); }

inline uint8_t* put_varint(uint8_t* out, uint64_t v) {
    while (v >= 0x80) {
        *out++ = static_cast<uint8_t>(v | 0x80);
        v >>= 7;
    }
    *out++ = static_cast<uint8_t>(v);
    return out;
}

inline void put_u32(uint8_t* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline uint32_t get_u32(const uint8_t* in) {
    return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 | static_cast<uint32_t>(in[2]) << 16 |
           static_cast<uint32_t>(in[3]) << 24;
}

// The file header, and a chunk's header for its stored bytes' CRC-32.
void make_file_header(uint8_t out[file_header_bytes]);
void make_chunk_header(uint8_t out[chunk_header_bytes], uint32_t tag, uint32_t stored, uint32_t raw,
                       uint32_t data_crc);
uint32_t crc(const uint8_t* bytes, size_t length, uint32_t running = 0);

// Encodes a record at `out`, which has room for record_max_encoded(r.kind)
// bytes (or at least for this record).  Signed fields are taken from
// r.value as two's-complement int64.  Returns the end.
uint8_t* encode_record(uint8_t* out, const record& r);

// Decodes one record from [at, end): advances `at`; false with a reason in
// `error` when the bytes are not a record of this table (unknown kind, a
// varint over 10 bytes, a value or length beyond its field's bound, a cut).
bool decode_record(const uint8_t*& at, const uint8_t* end, record& r, const char*& error);

// A bound on a record's encoded length that needs no encoding: its numbers
// at their longest, its byte strings as long as they are.
uint32_t record_bound(const record& r);

// The name of a finding by the number its record stores, or null.
using finding_namer = const char* (*)(uint64_t id);

// Prints a record as "name field=value ..." into `text` (always terminated):
// exports by name, findings by the name `finding_name` gives (by number
// without it), hashes in hexadecimal, text in quotes (a quote or a byte
// outside printable ASCII as \xNN), other byte strings as their length.
void format_record(const record& r, char* text, size_t size, finding_namer finding_name = nullptr);

// ------------------------------------------------------------ the renderer

// The plug-in whose renderer recorded a trace, and so the one it replays
// into: the header's dll_name, the debug twin's name (src/plugin/identity.h),
// says it.  "Pixtrel (complete, debug)" is pixtrel-complete-debug.dll's;
// every other name ("Pixtrel (debug)", and so every trace of format version
// 1 recorded before the complete twin) is the classic plug-in's.
enum trace_renderer : uint8_t { renderer_classic, renderer_complete };
constexpr const char complete_recorder_name[] = "Pixtrel (complete, debug)";
trace_renderer renderer_of(const header_info& h);
// "classic" or "complete".
const char* renderer_name(trace_renderer r);

} // namespace trace_format

// The two structures by the names the writer, the reader and the replay use.
using trace_header = trace_format::header_info;
using trace_keyframe = trace_format::keyframe_info;
