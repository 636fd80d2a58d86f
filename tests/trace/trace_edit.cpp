/*
 * Reads and writes whole pieces as byte vectors and makes altered copies of them. Byte edits find
 * a chunk by stepping from header to header along the stored lengths, then put in a new header
 * with fresh CRCs. Record edits go through the reader and the writer instead, and since the
 * writer's calls take no handle, one recording at a time can be open.
 */
#include "trace_edit.h"

#include <cstdio>
#include <cstring>

#include <zlib.h>

#include "trace/trace_reader.h"
#include "trace/trace_writer.h"

namespace tf = trace_format;

// A file that cannot be opened gives an empty vector, the same as an empty file.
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
        // The sum is made in 64 bits, so a stored length near 4 GiB cannot wrap round and pass the
        // size test.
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
        // compressBound gives the worst-case size; compress2 then sets `n` to the bytes really
        // used.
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

std::string rerecord(const std::string& from, const std::string& directory, const record_edit& edit) {
    trace_reader t;
    trace_error e;
    if (!trace_reader_open_file(t, from.c_str(), e)) {
        trace_reader_close(t);
        return "";
    }
    trace_close();
    std::string path;
    if (trace_open(directory.c_str(), 1ull << 40, t.header, t.start)) {
        // The path is fetched while the new piece is still open.
        path = trace_path();
        tf::record r;
        uint64_t index = 0;
        while (trace_reader_next(t, r, e) == trace_read_record) {
            // The index counts records read, so dropping or doubling one does not shift the
            // numbers `edit` sees later.
            const int copies = edit(index++, r);
            for (int c = 0; c < copies; ++c) trace_append(r);
        }
        trace_close();
    }
    trace_reader_close(t);
    return path;
}
