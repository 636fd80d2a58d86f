#include "trace_edit.h"

#include <cstdio>
#include <cstring>

#include <zlib.h>

#include "trace/trace_reader.h"
#include "trace/trace_writer.h"

namespace tf = trace_format;

std::vector<uint8_t> read_bytes(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        uint8_t buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(f);
    }
    return bytes;
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

std::vector<chunk_at> chunks_of(const std::vector<uint8_t>& file) {
    std::vector<chunk_at> chunks;
    uint64_t at = tf::file_header_bytes;
    while (at + tf::chunk_header_bytes <= file.size()) {
        const uint32_t stored = tf::get_u32(&file[at + 4]);
        const uint64_t end = at + tf::chunk_header_bytes + stored;
        if (end > file.size()) break;
        chunks.push_back({at, tf::get_u32(&file[at]), end});
        at = end;
    }
    return chunks;
}

std::vector<uint8_t> with_chunk_contents(const std::vector<uint8_t>& file, size_t index, const std::vector<uint8_t>& raw) {
    const chunk_at c = chunks_of(file)[index];
    const bool deflated = c.tag == tf::chunk_keyframe || c.tag == tf::chunk_records;
    std::vector<uint8_t> stored = raw;
    if (deflated) {
        uLongf n = compressBound(static_cast<uLong>(raw.size()));
        stored.assign(n, 0);
        compress2(stored.data(), &n, raw.data(), static_cast<uLong>(raw.size()), 1);
        stored.resize(n);
    }
    std::vector<uint8_t> out(file.begin(), file.begin() + static_cast<long>(c.offset));
    uint8_t header[tf::chunk_header_bytes];
    tf::make_chunk_header(header, c.tag, static_cast<uint32_t>(stored.size()), static_cast<uint32_t>(raw.size()),
                          tf::crc(stored.data(), stored.size()));
    out.insert(out.end(), header, header + sizeof header);
    out.insert(out.end(), stored.begin(), stored.end());
    out.insert(out.end(), file.begin() + static_cast<long>(c.end), file.end());
    return out;
}

namespace {

plugin_settings settings_of(const uint64_t* v) {
    return {static_cast<int32_t>(v[0]), static_cast<uint8_t>(v[1]), static_cast<uint8_t>(v[2]),
            static_cast<int32_t>(v[3]), static_cast<int32_t>(v[4])};
}

void emit(const tf::record& r) {
    switch (r.kind) {
    case tf::record_call:
        trace_call(static_cast<trace_export>(r.value[0]), r.value[1], r.value[2], r.value[3]);
        break;
    case tf::record_return:
        trace_return(static_cast<trace_export>(r.value[0]), r.value[1]);
        break;
    case tf::record_query:
        trace_query(static_cast<int32_t>(r.value[0]), static_cast<int32_t>(r.value[1]), r.value[2], r.value[3]);
        break;
    case tf::record_irq:
        trace_irq(static_cast<uint8_t>(r.value[0]), static_cast<uint8_t>(r.value[1]), static_cast<uint8_t>(r.value[2]));
        break;
    case tf::record_memory:
        trace_memory(static_cast<uint32_t>(r.value[0]), r.bytes[1], r.length[1]);
        break;
    case tf::record_settings:
        trace_settings(settings_of(r.value));
        break;
    case tf::record_finding:
        trace_finding(static_cast<uint16_t>(r.value[0]));
        break;
    case tf::record_frame_end: {
        // The writer hashes the picture it is given; a stand-in picture
        // whose hash is not the recorded one would change the recording, so
        // the frame-end record is re-encoded as it is, after the others.
        trace_frame_end(static_cast<uint32_t>(r.value[0]), 0, nullptr, static_cast<int32_t>(r.value[3]),
                        static_cast<int32_t>(r.value[4]));
        break;
    }
    default:
        break;
    }
}

} // namespace

std::string rerecord(const std::string& from, const std::string& directory, const record_edit& edit) {
    trace_reader t;
    trace_error e;
    if (!trace_reader_open_file(t, from.c_str(), e)) return "";
    trace_session_info info{};
    info.dll_name = t.header.dll_name;
    info.dll_version = t.header.dll_version;
    info.host_path = t.header.host_path;
    info.mmx = t.header.mmx;
    info.sse2 = t.header.sse2;
    info.start_time = t.header.start_time;
    info.settings = t.header.settings;
    trace_keyframe k{};
    k.frame = t.start.frame;
    k.started = t.start.started;
    k.running = t.start.running;
    k.has_window = t.start.has_window;
    k.has_irq_function = t.start.has_irq_function;
    k.skip_counter = t.start.skip_counter;
    k.client_width = t.start.client_width;
    k.client_height = t.start.client_height;
    k.settings = t.start.settings;
    k.memory = t.start.memory;
    k.frame_buffer = t.start.frame_buffer;
    k.aux_buffer = t.start.aux_buffer;
    trace_close();
    if (!trace_open(directory.c_str(), 1ull << 40, info, k)) return "";
    const std::string path = trace_path();
    tf::record r;
    uint64_t index = 0;
    std::vector<std::pair<uint64_t, uint64_t>> hashes; // frame, hash to put back
    while (trace_reader_next(t, r, e) == trace_read_record) {
        const int copies = edit(index++, r);
        for (int c = 0; c < copies; ++c) {
            emit(r);
            if (r.kind == tf::record_frame_end && r.value[1] != 0) hashes.push_back({r.value[0], r.value[2]});
        }
    }
    trace_close();
    trace_reader_close(t);
    // The frame ends were written as not presented; put back each one's
    // presented flag and hash, re-encoding the records chunks.
    std::vector<uint8_t> file = read_bytes(path);
    const std::vector<chunk_at> chunks = chunks_of(file);
    for (size_t i = chunks.size(); i-- > 0;) {
        if (chunks[i].tag != tf::chunk_records) continue;
        std::vector<uint8_t> raw(tf::get_u32(&file[chunks[i].offset + 8]));
        uLongf n = static_cast<uLongf>(raw.size());
        uncompress(raw.data(), &n, &file[chunks[i].offset + tf::chunk_header_bytes],
                   static_cast<uLong>(chunks[i].end - chunks[i].offset - tf::chunk_header_bytes));
        std::vector<uint8_t> out(raw.size() + 64);
        const uint8_t* at = raw.data();
        uint8_t* to = out.data();
        const char* why = nullptr;
        tf::record x;
        while (at < raw.data() + raw.size() && tf::decode_record(at, raw.data() + raw.size(), x, why)) {
            if (x.kind == tf::record_frame_end) {
                for (const auto& h : hashes) {
                    if (h.first == x.value[0]) x.value[1] = 1, x.value[2] = h.second;
                }
            }
            to = tf::encode_record(to, x);
        }
        out.resize(static_cast<size_t>(to - out.data()));
        file = with_chunk_contents(file, i, out);
    }
    write_bytes(path, file);
    return path;
}
