// The trace end to end: sessions recorded by the recording host, read back
// and replayed into the plug-in; cut, damaged and edited traces; the size
// cap and the pieces.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "recording_host.h"
#include "replay.h"
#include "trace/trace_format.h"
#include "trace/trace_reader.h"
#include "trace/trace_writer.h"
#include "trace_edit.h"

namespace tf = trace_format;

namespace {

class trace_test : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/pixtrel-trace-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override {
        for (const std::string& f : files()) std::remove((dir + "/" + f).c_str());
        rmdir(dir.c_str());
    }
    std::vector<std::string> files() const {
        std::vector<std::string> names;
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d)) {
                if (e->d_name[0] != '.') names.push_back(e->d_name);
            }
            closedir(d);
        }
        return names;
    }
    std::string record(uint32_t first, uint32_t count, uint32_t frames, uint64_t max_bytes = 64ull << 20) {
        recording_options o;
        o.directory = dir;
        o.max_bytes = max_bytes;
        pieces = record_scenes(o, first, count, frames);
        return pieces.empty() ? "" : pieces.front();
    }
    replay_status verify(const std::string& path, replay_summary& s, std::string& message, bool compare = false) {
        replay_options options;
        options.compare = compare;
        return replay_trace(path.c_str(), options, s, message);
    }
    std::string dir;
    std::vector<std::string> pieces;
};

TEST_F(trace_test, every_scene_replays_and_every_presented_picture_matches) {
    const std::string path = record(0, scene_kit_scene_total(), 3);
    ASSERT_EQ(pieces.size(), 1u);
    replay_summary s;
    std::string message;
    ASSERT_EQ(scan_trace(path.c_str(), s, message), replay_ok) << message;
    EXPECT_TRUE(s.done);
    EXPECT_EQ(s.frames, 3u * scene_kit_scene_total() + 1);
    EXPECT_EQ(s.settings_changes, 2u);
    EXPECT_GT(s.presented, s.frames / 2);
    EXPECT_LT(s.presented, s.frames); // frameskip 1 in the second half
    ASSERT_EQ(verify(path, s, message), replay_ok) << message;
    EXPECT_EQ(s.frames_replayed, s.frames);
    EXPECT_EQ(s.pictures_checked, s.presented);
}

TEST_F(trace_test, compare_replays_through_both_renderers) {
    const std::string path = record(0, scene_kit_scene_total(), 2);
    replay_summary s;
    std::string message;
    ASSERT_EQ(verify(path, s, message, true), replay_ok) << message;
    EXPECT_EQ(s.pictures_checked, s.presented);
}

// A recording changed on one point, and the first mismatch the replay
// must report for it.
struct edit_case {
    const char* name;
    const char* expected;
    std::function<int(uint64_t, tf::record&, int&)> edit; // int&: occurrences seen of what it looks for
};

TEST_F(trace_test, a_recording_that_differs_from_the_replay_is_reported_at_its_frame_and_line) {
    const std::string path = record(0, 3, 3);
    const edit_case cases[] = {
        {"hash of frame 4", "frame 4, line 228: picture differs",
         [](uint64_t, tf::record& r, int&) {
             if (r.kind == tf::record_frame_end && r.value[tf::frame_end::frame] == 4) r.value[tf::frame_end::hash] ^= 1;
             return 1;
         }},
        {"an H-blank interrupt left out", "frame 2, line 17: interrupt 2 raised (IE low byte 0x03), not recorded",
         [](uint64_t, tf::record& r, int& seen) {
             if (r.kind == tf::record_irq && r.value[tf::irq::bit] == 2 && seen++ == 2 * 160 + 17) return 0;
             return 1;
         }},
        {"an interrupt recorded twice", "frame 1, line 5: interrupt 2 not raised",
         [](uint64_t, tf::record& r, int& seen) {
             if (r.kind == tf::record_irq && r.value[tf::irq::bit] == 2 && seen++ == 160 + 5) return 2;
             return 1;
         }},
        {"a frame-end notice recorded twice", "frame 0, line 227: host_query(1, 0x203) not made",
         [](uint64_t, tf::record& r, int& seen) {
             if (r.kind == tf::record_query && r.value[tf::query::code] == 0x203 && seen++ == 0) return 2;
             return 1;
         }},
        {"gpu_reset's result", "gpu_reset(0x0) returned 0x1, recorded 0x0",
         [](uint64_t, tf::record& r, int&) {
             if (r.kind == tf::record_return && r.value[tf::ret::which] == trace_gpu_reset) r.value[tf::ret::result] = 0;
             return 1;
         }},
        {"a host write left out", "picture differs",
         [](uint64_t, tf::record& r, int& seen) {
             if (r.kind == tf::record_memory && r.length[tf::memory::bytes] > 1000 && seen++ == 3) return 0;
             return 1;
         }},
    };
    for (const edit_case& c : cases) {
        SCOPED_TRACE(c.name);
        int seen = 0;
        const std::string edited = rerecord(path, dir, [&](uint64_t i, tf::record& r) { return c.edit(i, r, seen); });
        ASSERT_FALSE(edited.empty());
        replay_summary s;
        std::string message;
        EXPECT_EQ(verify(edited, s, message), replay_mismatch);
        EXPECT_NE(message.find(c.expected), std::string::npos) << message;
    }
    // Unedited, the copy replays as the original does.
    const std::string copy = rerecord(path, dir, [](uint64_t, tf::record&) { return 1; });
    replay_summary s;
    std::string message;
    EXPECT_EQ(verify(copy, s, message), replay_ok) << message;
}

TEST_F(trace_test, a_piece_cut_anywhere_replays_its_whole_frames) {
    const std::string path = record(0, 3, 2);
    const std::vector<uint8_t> file = read_bytes(path);
    const std::vector<chunk_at> chunks = chunks_of(file);
    ASSERT_GE(chunks.size(), 4u);
    ASSERT_EQ(chunks[1].tag, tf::chunk_keyframe);
    // Whole frames at each chunk boundary: every records chunk ends a frame.
    std::vector<uint64_t> cuts;
    std::vector<uint64_t> frames_before; // for each chunk end
    const std::string cut = dir + "/cut.pxtrace";
    replay_summary whole;
    std::string message;
    ASSERT_EQ(scan_trace(path.c_str(), whole, message), replay_ok);
    auto frames_at = [&](uint64_t offset) {
        uint64_t frames = 0;
        for (size_t i = 2; i < chunks.size(); ++i) {
            if (chunks[i].end <= offset && chunks[i].tag == tf::chunk_records) frames += 1;
        }
        // The last records chunk holds gpu_close, after the last frame.
        return frames < whole.frames ? frames : whole.frames;
    };
    std::vector<uint64_t> offsets;
    for (const chunk_at& c : chunks) offsets.push_back(c.end);
    std::mt19937 rng(16);
    for (int i = 0; i < 40; ++i) offsets.push_back(rng() % file.size());
    for (uint64_t offset : offsets) {
        SCOPED_TRACE("cut at " + std::to_string(offset));
        write_bytes(cut, std::vector<uint8_t>(file.begin(), file.begin() + static_cast<long>(offset)));
        replay_summary s;
        const replay_status status = verify(cut, s, message);
        if (offset < chunks[1].end) {
            EXPECT_EQ(status, replay_bad_input);
            EXPECT_NE(message.find(offset < tf::file_header_bytes ? "" : "cut before its keyframe is complete"),
                      std::string::npos) << message;
            continue;
        }
        ASSERT_EQ(status, replay_ok) << message;
        EXPECT_EQ(s.frames_replayed, frames_at(offset));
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
    const chunk_at keyf = chunks[1], recs = chunks[2];
    auto flip = [&](uint64_t at) {
        std::vector<uint8_t> f = file;
        f[at] ^= 0x40;
        return f;
    };
    auto with_version = [&](uint32_t v) {
        std::vector<uint8_t> f = file;
        tf::put_u32(&f[8], v);
        tf::put_u32(&f[12], tf::crc(f.data(), 12));
        return f;
    };
    auto with_header = [&](const chunk_at& c, uint32_t tag, uint32_t stored, uint32_t raw) {
        std::vector<uint8_t> f = file;
        tf::make_chunk_header(&f[c.offset], tag, stored, raw, tf::get_u32(&f[c.offset + 12]));
        return f;
    };
    std::vector<uint8_t> after_done = file;
    after_done.push_back(0);
    struct damage {
        const char* name;
        std::vector<uint8_t> bytes;
        uint64_t offset;
        const char* what;
    };
    const damage cases[] = {
        {"magic", flip(1), 0, "not a trace (no PXTRACE signature)"},
        {"empty file", {}, 0, "not a trace"},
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
        {"keyframe state of the wrong size",
         with_chunk_contents(file, 1, {tf::record_keyframe, 0, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 0, 1, 7}), keyf.offset,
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
        EXPECT_EQ(message.rfind("at byte " + std::to_string(c.offset) + ": ", 0), 0u) << message;
        EXPECT_NE(message.find(c.what), std::string::npos) << message;
        EXPECT_EQ(verify(damaged, s, message), replay_bad_input);
    }
}

off_t file_size(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

TEST_F(trace_test, the_size_cap_keeps_the_newest_pieces_and_each_replays_on_its_own) {
    const uint64_t cap = 1ull << 20;
    record(0, scene_kit_scene_total(), 4, cap);
    ASSERT_GT(pieces.size(), 4u);
    uint64_t total = 0;
    std::vector<std::string> kept;
    for (const std::string& p : pieces) {
        const off_t size = file_size(p);
        if (size >= 0) total += static_cast<uint64_t>(size), kept.push_back(p);
    }
    EXPECT_LE(total, cap);
    ASSERT_GE(kept.size(), 2u);
    EXPECT_LT(kept.size(), pieces.size());
    // The oldest went first: what is kept is the newest, in order.
    EXPECT_EQ(kept.back(), pieces.back());
    EXPECT_EQ(kept.front(), pieces[pieces.size() - kept.size()]);
    uint64_t next_frame = 0;
    for (const std::string& p : kept) {
        SCOPED_TRACE(p);
        replay_summary s;
        std::string message;
        ASSERT_EQ(verify(p, s, message), replay_ok) << message;
        EXPECT_TRUE(s.started);
        EXPECT_GT(s.frames_replayed, 0u);
        if (next_frame != 0) {
            EXPECT_EQ(s.first_frame, next_frame);
        }
        next_frame = s.first_frame + s.frames;
        EXPECT_EQ(s.header.piece, static_cast<uint32_t>(&p - &kept[0] + (pieces.size() - kept.size())));
    }
}

TEST_F(trace_test, a_second_session_in_the_process_continues_with_the_next_piece) {
    const std::string first = record(3, 1, 2);
    const std::string second = record(4, 1, 2);
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    replay_summary a, b;
    std::string message;
    ASSERT_EQ(verify(first, a, message), replay_ok) << message;
    ASSERT_EQ(verify(second, b, message), replay_ok) << message;
    EXPECT_EQ(a.header.session, b.header.session);
    EXPECT_EQ(b.header.piece, a.header.piece + 1);
}

TEST_F(trace_test, a_directory_that_cannot_be_written_records_nothing) {
    recording_options o;
    o.directory = dir + "/missing";
    EXPECT_TRUE(record_scenes(o, 3, 1, 1).empty());
    EXPECT_FALSE(trace_is_open());
}

} // namespace
