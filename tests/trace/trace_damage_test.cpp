// Pieces cut short and damaged: a cut replays its whole frames, damage is
// refused with the byte offset and the reason, an optional chunk is passed
// over.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "trace/trace_format.h"
#include "trace/trace_reader.h"
#include "trace_edit.h"
#include "trace_fixture.h"

namespace tf = trace_format;

namespace {

// The buffer starts at record_bound(r) bytes because encode_record writes through a bare pointer
// and is given no size. The pointer it returns marks the end of what it wrote, and the difference
// trims the vector to that length.
std::vector<uint8_t> encoded(const tf::record& r) {
    std::vector<uint8_t> out(tf::record_bound(r));
    out.resize(static_cast<size_t>(tf::encode_record(out.data(), r) - out.data()));
    return out;
}

// `a` is taken by value, so the append works on a copy and a caller can pass the same vector to
// several cases.
std::vector<uint8_t> joined(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The bytes of a chunk, header included.
std::vector<uint8_t> chunk_bytes(const std::vector<uint8_t>& file, const chunk_at& c) {
    return std::vector<uint8_t>(file.begin() + static_cast<long>(c.offset), file.begin() + static_cast<long>(c.end));
}

// The file with `bytes` put in at `offset`.
std::vector<uint8_t> inserted(const std::vector<uint8_t>& file, uint64_t offset, const std::vector<uint8_t>& bytes) {
    // The bytes after `offset` move up by bytes.size(), so offsets taken from the old file hold
    // only up to the insertion point. An offset on a chunk boundary keeps the chunks around it
    // whole.
    std::vector<uint8_t> f = file;
    f.insert(f.begin() + static_cast<long>(offset), bytes.begin(), bytes.end());
    return f;
}

// A raw chunk (stored as it is) with right CRCs.
std::vector<uint8_t> raw_chunk(uint32_t tag, const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> out(tf::chunk_header_bytes);
    // The same size goes in as stored and as raw length because nothing is compressed, and the
    // data CRC is taken over the bytes as stored.
    tf::make_chunk_header(out.data(), tag, static_cast<uint32_t>(raw.size()), static_cast<uint32_t>(raw.size()),
                          tf::crc(raw.data(), raw.size()));
    return joined(out, raw);
}

TEST_F(trace_test, a_piece_cut_anywhere_replays_its_whole_frames) {
    // Three scenes of two frames give several records chunks, so that cuts can fall between frames
    // as well as inside them.
    const std::string path = record(0, 3, 2);
    const std::vector<uint8_t> file = read_bytes(path);
    const std::vector<chunk_at> chunks = chunks_of(file);
    ASSERT_GE(chunks.size(), 4u);
    ASSERT_EQ(chunks[1].tag, tf::chunk_keyframe);
    const std::string cut = dir + "/cut.pxtrace";
    replay_summary whole;
    std::string message;
    // The uncut piece gives the total number of frames, which frames_at uses as its ceiling.
    ASSERT_EQ(scan_trace(path.c_str(), whole, message), replay_ok);
    // Whole frames at each chunk boundary: every records chunk ends a frame.
    auto frames_at = [&](uint64_t offset) {
        uint64_t frames = 0;
        // Counting starts at 2, past HEAD and KEYF. A records chunk counts when its end is at or
        // before the cut; one cut in the middle of its data adds nothing, since its frame is not
        // whole.
        for (size_t i = 2; i < chunks.size(); ++i) {
            if (chunks[i].end <= offset && chunks[i].tag == tf::chunk_records) frames += 1;
        }
        // The last records chunk holds gpu_close, after the last frame.
        return frames < whole.frames ? frames : whole.frames;
    };
    // The fixed offsets reach the early refusals: 0 and 5 fall inside the first 8 bytes, while 8,
    // 12 and 15 fall inside the file header, whose CRC begins at byte 12.
    std::vector<uint64_t> offsets = {0, 5, 8, 12, 15, 16};
    // Cuts exactly on a chunk's end are the edge where one more frame starts to count. The last of
    // them is the whole file, the one case that expects `done`.
    for (const chunk_at& c : chunks) offsets.push_back(c.end);
    // The seed is fixed, so the same file gets the same cuts on each run and a failure can be
    // repeated.
    std::mt19937 rng(16);
    // The remainder lies between 0 and file.size() - 1, so these cuts are always short of the
    // whole file.
    for (int i = 0; i < 40; ++i) offsets.push_back(rng() % file.size());
    for (uint64_t offset : offsets) {
        SCOPED_TRACE("cut at " + std::to_string(offset));
        write_bytes(cut, std::vector<uint8_t>(file.begin(), file.begin() + static_cast<long>(offset)));
        replay_summary s;
        const replay_status status = verify(cut, s, message);
        // Replay needs the complete keyframe to start from, so a cut before the end of KEYF is
        // refused instead of replaying nothing.
        if (offset < chunks[1].end) {
            EXPECT_EQ(status, replay_bad_input);
            // The tests run from the shortest cut up, and the first that holds names the reason: 5
            // gives "not a trace", 12 the file header, and a cut at the end of HEAD the keyframe.
            const char* why = offset < 8 ? "at byte 0: not a trace"
                              : offset < tf::file_header_bytes ? "cut inside its file header"
                                                              : "cut before its keyframe is complete";
            EXPECT_NE(message.find(why), std::string::npos) << message;
            continue;
        }
        // From the end of KEYF on, a cut is no error. A cut right there replays zero frames and
        // still returns replay_ok.
        ASSERT_EQ(status, replay_ok) << message;
        EXPECT_EQ(s.frames_replayed, frames_at(offset));
        // A cut on a chunk boundary leaves no broken chunk behind, yet it must be reported as cut
        // too, because the end of the piece is missing.
        EXPECT_EQ(s.cut, offset < file.size());
        EXPECT_EQ(s.done, offset == file.size());
    }
}

// A valid piece damaged in one way, the reader's one-line reason and where.
TEST_F(trace_test, damaged_bytes_give_the_offset_and_the_reason) {
    const std::string path = record(3, 1, 2);
    const std::vector<uint8_t> file = read_bytes(path);
    const std::vector<chunk_at> chunks = chunks_of(file);
    ASSERT_GE(chunks.size(), 4u);
    // The cases aim at these three: the header chunk, the keyframe chunk and the first records
    // chunk. Offsets inside them are relative to the chunk's header.
    const chunk_at head = chunks[0], keyf = chunks[1], recs = chunks[2];
    trace_reader t;
    trace_error e;
    ASSERT_TRUE(trace_reader_open_file(t, path.c_str(), e)) << e.what;
    // The piece's own header and keyframe are the base for the altered records below, so a case
    // breaks one field and leaves the others as recorded.
    const tf::header_info header = t.header;
    tf::keyframe_info keyframe = t.start;
    trace_reader_close(t);

    // Flips one bit, so the byte is sure to differ, and leaves the CRCs as they were. A flip
    // outside the signature is therefore caught as a CRC mismatch.
    auto flip = [&](uint64_t at) {
        std::vector<uint8_t> f = file;
        f[at] ^= 0x40;
        return f;
    };
    // The version sits at byte 8 and the CRC over bytes 0 to 11 at byte 12. The CRC is made again
    // so that the version itself is what gets refused.
    auto with_version = [&](uint32_t v) {
        std::vector<uint8_t> f = file;
        tf::put_u32(&f[8], v);
        tf::put_u32(&f[12], tf::crc(f.data(), 12));
        return f;
    };
    // Rewrites a chunk's tag and lengths but hands back the data CRC already stored at byte 12 of
    // its header. The header then passes its own CRC, and the reader goes on to judge the tag and
    // lengths.
    auto with_header = [&](const chunk_at& c, uint32_t tag, uint32_t stored, uint32_t raw) {
        std::vector<uint8_t> f = file;
        tf::make_chunk_header(&f[c.offset], tag, stored, raw, tf::get_u32(&f[c.offset + 12]));
        return f;
    };
    tf::record r;
    tf::header_to_record(header, r);
    const std::vector<uint8_t> header_record = encoded(r);
    // The good record was encoded just before, so this change reaches only the second copy.
    r.value[tf::header::output_scale] = 0;
    const std::vector<uint8_t> header_scale_0 = encoded(r);
    const std::string name(tf::max_string_bytes + 1, 'n'); // one past the bound
    // Filled again from `header` to undo the output scale of 0; otherwise the long name would not
    // be the record's sole fault.
    tf::header_to_record(header, r);
    // The record holds a pointer to the name and not a copy, so `name` has to outlive the encoding
    // below.
    r.bytes[tf::header::dll_name] = reinterpret_cast<const uint8_t*>(name.data());
    r.length[tf::header::dll_name] = static_cast<uint32_t>(name.size());
    const std::vector<uint8_t> header_long_name = encoded(r);
    keyframe.started = false; // no state bytes: the record alone
    tf::keyframe_to_record(keyframe, r);
    const std::vector<uint8_t> keyframe_record = encoded(r);
    r.value[tf::keyframe::output_scale] = 0;
    const std::vector<uint8_t> keyframe_scale_0 = encoded(r);
    tf::record settings = tf::empty_record(tf::record_settings);
    settings.value[tf::settings::output_scale] = 0;
    tf::record hash_unshown = tf::empty_record(tf::record_frame_end);
    // The hash is the one field set, and nothing marks the frame as having presented a picture,
    // which is the contradiction under test.
    hash_unshown.value[tf::frame_end::hash] = 0x1234;
    const std::vector<uint8_t> head_bytes = chunk_bytes(file, head), keyf_bytes = chunk_bytes(file, keyf);
    std::vector<uint8_t> after_done = file;
    after_done.push_back(0);
    // HEAD and KEYF in the other order.
    std::vector<uint8_t> swapped(file.begin(), file.begin() + tf::file_header_bytes);
    // Both chunks keep their bytes and CRCs, so their order is the only thing wrong. KEYF now
    // begins right after the file header, where the fault is expected.
    swapped = joined(joined(swapped, keyf_bytes), head_bytes);
    swapped.insert(swapped.end(), file.begin() + static_cast<long>(keyf.end), file.end());
    std::vector<uint8_t> no_keyframe(file.begin(), file.begin() + static_cast<long>(head.end));
    // With KEYF left out, the first records chunk moves down to head.end, and that is the offset
    // the reader must name.
    no_keyframe.insert(no_keyframe.end(), file.begin() + static_cast<long>(keyf.end), file.end());
    struct damage {
        const char* name;
        std::vector<uint8_t> bytes;
        uint64_t offset;
        const char* what;
    };
    // A fault in a chunk is reported at the chunk's header, not at the bad byte: "chunk data"
    // flips recs.offset + 30, which is data byte 10 after the 20-byte header, and expects
    // recs.offset. Contents replaced by with_chunk_contents carry right CRCs, so those cases get
    // as far as the record checks. In the varint case ten bytes of seven bits make 70, more than
    // 64.
    const damage cases[] = {
        {"magic", flip(1), 0, "not a trace (no PXTRACE signature)"},
        {"empty file", {}, 0, "not a trace"},
        {"cut inside the file header", std::vector<uint8_t>(file.begin(), file.begin() + 12), 12,
         "cut inside its file header"},
        {"newer version", with_version(2), 8, "newer format version 2; this tool reads up to 1"},
        {"version 0", with_version(0), 8, "format version 0 does not exist"},
        {"file header CRC", flip(13), 0, "file header damaged (CRC mismatch)"},
        {"chunk length", flip(keyf.offset + 5), keyf.offset, "chunk header damaged (CRC mismatch)"},
        {"chunk data", flip(recs.offset + 30), recs.offset, "chunk data damaged (CRC mismatch)"},
        {"raw length past the type's bound", with_header(recs, tf::chunk_records, 10, 0x7FFFFFFF), recs.offset,
         "more than its type allows"},
        {"stored length past deflate's bound", with_header(recs, tf::chunk_records, 5000, 100), recs.offset,
         "does not fit its length"},
        {"raw length that does not inflate", with_header(recs, tf::chunk_records,
                                                         static_cast<uint32_t>(recs.end - recs.offset - 20),
                                                         tf::get_u32(&file[recs.offset + 8]) + 1),
         recs.offset, "does not inflate"},
        {"unknown chunk type", with_header(recs, tf::make_tag('Z', 'Z', 'Z', 'Z'), 0, 0), recs.offset,
         "unknown chunk type"},
        {"an optional chunk past the records' bound", with_header(recs, tf::make_tag('x', 't', 'r', 'a'),
                                                                  tf::max_records_bytes + 1, tf::max_records_bytes + 1),
         recs.offset, "more than its type allows"},
        {"first chunk not HEAD", swapped, tf::file_header_bytes, "first chunk is not HEAD"},
        {"second chunk not KEYF", no_keyframe, head.end, "second chunk is not KEYF"},
        {"a second HEAD", inserted(file, keyf.end, head_bytes), keyf.end, "a second HEAD chunk"},
        {"a second KEYF", inserted(file, recs.end, keyf_bytes), recs.end, "a second KEYF chunk"},
        {"bytes after HEAD's record", with_chunk_contents(file, 0, joined(header_record, {0})), head.offset,
         "HEAD chunk holds more than its record"},
        {"a keyframe record in HEAD", with_chunk_contents(file, 0, keyframe_record), head.offset,
         "header chunk without its record"},
        {"a header record in KEYF", with_chunk_contents(file, 1, header_record), keyf.offset,
         "keyframe chunk without its record"},
        {"a header record among the records", with_chunk_contents(file, 2, header_record), recs.offset,
         "record 1 of the chunk: header record out of place"},
        {"a keyframe record among the records", with_chunk_contents(file, 2, keyframe_record), recs.offset,
         "record 1 of the chunk: keyframe record out of place"},
        {"header with output scale 0", with_chunk_contents(file, 0, header_scale_0), head.offset,
         "header record: output scale 0"},
        {"keyframe with output scale 0", with_chunk_contents(file, 1, keyframe_scale_0), keyf.offset,
         "keyframe record: output scale 0"},
        {"settings with output scale 0", with_chunk_contents(file, 2, encoded(settings)), recs.offset,
         "settings with output scale 0"},
        {"a byte string over its bound", with_chunk_contents(file, 0, header_long_name), head.offset,
         "header record: byte string longer than its field allows"},
        {"a picture hash on a frame not presented", with_chunk_contents(file, 2, encoded(hash_unshown)), recs.offset,
         "record 1 of the chunk: frame_end with a picture hash but no picture presented"},
        {"unknown record kind", with_chunk_contents(file, 2, {0x7F}), recs.offset, "record 1 of the chunk: unknown record kind"},
        {"memory change past the block", with_chunk_contents(file, 2, {tf::record_memory, 0xFF, 0xFF, 0x0F, 2, 1, 2}),
         recs.offset, "memory change past the end of the block"},
        {"field out of range", with_chunk_contents(file, 2, {tf::record_call, 9, 0, 0, 0}), recs.offset,
         "field out of range"},
        {"varint over 64 bits", with_chunk_contents(file, 2, {tf::record_finding, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}),
         recs.offset, "number longer than 64 bits"},
        {"byte string past its chunk", with_chunk_contents(file, 2, {tf::record_memory, 0, 100, 1}), recs.offset,
         "byte string runs past its chunk"},
        {"a record cut short", with_chunk_contents(file, 2, {tf::record_call, 1}), recs.offset, "record cut short"},
        {"keyframe state of the wrong size", with_chunk_contents(file, 1, joined(keyframe_record, {7})), keyf.offset,
         "keyframe holds 1 bytes of state"},
        {"an empty records chunk", with_chunk_contents(file, 2, {}), recs.offset, "empty records chunk"},
        {"data after DONE", after_done, file.size(), "data after the piece's end"},
    };
    const std::string damaged = dir + "/damaged.pxtrace";
    for (const damage& c : cases) {
        SCOPED_TRACE(c.name);
        write_bytes(damaged, c.bytes);
        replay_summary s;
        std::string message;
        EXPECT_EQ(scan_trace(damaged.c_str(), s, message), replay_bad_input);
        // rfind with position 0 matches at the start of the message alone, so this is a "starts
        // with" test. The colon ends the number, so offset 8 does not pass for 80.
        EXPECT_EQ(message.rfind("at byte " + std::to_string(c.offset) + ": ", 0), 0u) << message;
        EXPECT_NE(message.find(c.what), std::string::npos) << message;
        // Replay must refuse the same file as the scan does, whichever of the two meets it.
        EXPECT_EQ(verify(damaged, s, message), replay_bad_input);
    }
}

// A chunk with a lower-case tag is one a later writer may add: its CRCs are
// checked and it is passed over, between the records or at the end.
TEST_F(trace_test, an_optional_chunk_is_passed_over) {
    const std::string path = record(3, 1, 2);
    const std::vector<uint8_t> file = read_bytes(path);
    const std::vector<chunk_at> chunks = chunks_of(file);
    // Five chunks make sure that chunks[3] is not the last one, so the three places below differ.
    ASSERT_GE(chunks.size(), 5u);
    const std::vector<uint8_t> extra = raw_chunk(tf::make_tag('x', 't', 'r', 'a'), std::vector<uint8_t>(300, 0xA5));
    replay_summary want, s;
    std::string message;
    ASSERT_EQ(scan_trace(path.c_str(), want, message), replay_ok) << message;
    const std::string edited = dir + "/optional.pxtrace";
    // The places are before the first records chunk, after it, and before the piece's last chunk.
    for (const uint64_t at : {chunks[2].offset, chunks[3].offset, chunks.back().offset}) {
        SCOPED_TRACE("at " + std::to_string(at));
        write_bytes(edited, inserted(file, at, extra));
        ASSERT_EQ(verify(edited, s, message), replay_ok) << message;
        // Equal counts show that the extra chunk added no record and hid none of those behind it.
        EXPECT_EQ(s.records, want.records);
        EXPECT_EQ(s.frames_replayed, want.frames);
        EXPECT_EQ(s.pictures_checked, want.presented);
    }
    // Its CRCs are checked all the same.
    std::vector<uint8_t> bad = inserted(file, chunks[3].offset, extra);
    // After the insertion the extra chunk's header stands at the old chunks[3].offset, so this is
    // byte 7 of its data, turned from 0xA5 to 0xA4. The header stays intact and the data CRC must
    // catch it.
    bad[chunks[3].offset + tf::chunk_header_bytes + 7] ^= 1;
    write_bytes(edited, bad);
    EXPECT_EQ(scan_trace(edited.c_str(), s, message), replay_bad_input);
    EXPECT_EQ(message, "at byte " + std::to_string(chunks[3].offset) + ": chunk data damaged (CRC mismatch)");
}

} // namespace
