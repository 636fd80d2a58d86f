// The trace end to end: sessions recorded by the debug library, read back
// and replayed into the plug-in; a finding and calls made from inside the
// host's functions; the size cap, the pieces and a second session.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "../scenes/scene_kit.h"
#include "debug/findings.h"
#include "trace/trace_format.h"
#include "trace/trace_reader.h"
#include "trace_fixture.h"

namespace tf = trace_format;

namespace {

// The recorder's scenes: scene_kit::scenes, then scene_kit::path_scenes.
constexpr uint32_t scene_total =
    scene_kit::scene_count + sizeof scene_kit::path_scenes / sizeof scene_kit::path_scenes[0];

// Every record of a piece, with its byte strings' lengths only.
std::vector<tf::record> records_of(const std::string& path) {
    std::vector<tf::record> out;
    trace_reader t;
    trace_error e;
    if (trace_reader_open_file(t, path.c_str(), e)) {
        tf::record r;
        while (trace_reader_next(t, r, e) == trace_read_record) {
            std::memset(r.bytes, 0, sizeof r.bytes);
            out.push_back(r);
        }
    }
    trace_reader_close(t);
    return out;
}

TEST_F(trace_test, every_scene_replays_and_every_presented_picture_matches) {
    const std::string path = record(0, scene_total, 3);
    ASSERT_EQ(pieces.size(), 1u);
    replay_summary s;
    std::string message;
    ASSERT_EQ(scan_trace(path.c_str(), s, message), replay_ok) << message;
    EXPECT_TRUE(s.done);
    EXPECT_EQ(s.frames, 3u * scene_total + 1);
    EXPECT_EQ(s.settings_changes, 2u);
    EXPECT_GT(s.presented, s.frames / 2);
    EXPECT_LT(s.presented, s.frames); // frameskip 1 in the second half
    ASSERT_EQ(verify(path, s, message), replay_ok) << message;
    EXPECT_EQ(s.frames_replayed, s.frames);
    EXPECT_EQ(s.pictures_checked, s.presented);
}

// The frame without a window halfway is the debug build's no-window
// finding: recorded once, by its number in the findings table, read back
// as it was written, and passed over by the replay.
TEST_F(trace_test, a_finding_is_recorded_by_its_number_and_read_back) {
    const std::string path = record(0, 2, 1);
    std::vector<const char*> found;
    for (const tf::record& r : records_of(path)) {
        if (r.kind != tf::record_finding) continue;
        const finding_kind* f = finding_by_number(r.value[tf::finding::id]);
        found.push_back(f != nullptr ? f->name : "(not in the table)");
    }
    ASSERT_EQ(found.size(), 1u);
    EXPECT_STREQ(found[0], "no-window");
    replay_summary s;
    std::string message;
    ASSERT_EQ(verify(path, s, message), replay_ok) << message;
    EXPECT_EQ(s.findings, 1u);
    EXPECT_EQ(s.pictures_checked, s.presented);
}

TEST_F(trace_test, compare_replays_through_both_renderers) {
    const std::string path = record(0, scene_total, 2);
    replay_summary s;
    std::string message;
    ASSERT_EQ(verify(path, s, message, true), replay_ok) << message;
    EXPECT_EQ(s.pictures_checked, s.presented);
}

// The handlers call into the plug-in: gpu_set(0x500) from the V-blank
// handler is recorded inside the interrupt, before the outer call's return,
// and replayed there; the H-blank handler's gpu_get(0x200), 160 a frame, is
// not recorded at all.
TEST_F(trace_test, calls_from_inside_the_hosts_functions_are_recorded_nested) {
    const std::string path = record(3, 1, 3, "--nested");
    int depth = 0;
    int nested_sets = 0, gets = 0;
    bool after_irq = false;
    for (const tf::record& r : records_of(path)) {
        if (r.kind == tf::record_irq) after_irq = true;
        if (r.kind == tf::record_call) {
            if (r.value[tf::call::which] == tf::export_gpu_get) gets += 1;
            if (depth == 1 && r.value[tf::call::which] == tf::export_gpu_set && after_irq) nested_sets += 1;
            depth += 1;
        }
        if (r.kind == tf::record_return) depth -= 1, after_irq = false;
        ASSERT_GE(depth, 0);
        ASSERT_LE(depth, 2);
    }
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(nested_sets, 3); // one V-blank a frame
    EXPECT_EQ(gets, 1);        // the host's own gpu_get(0x206) at the start
    replay_summary s;
    std::string message;
    ASSERT_EQ(verify(path, s, message), replay_ok) << message;
    EXPECT_EQ(s.frames_replayed, 3u);
    EXPECT_EQ(s.pictures_checked, 3u);
}

off_t file_size(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

TEST_F(trace_test, the_size_cap_keeps_the_newest_pieces_and_each_replays_on_its_own) {
    record(0, scene_total, 4, "--max-mb 1");
    ASSERT_GE(pieces.size(), 2u);
    uint64_t total = 0;
    for (const std::string& p : pieces) total += static_cast<uint64_t>(file_size(p));
    EXPECT_LE(total, 1u << 20);
    // The oldest went first: what is kept is the newest, numbered on.
    uint64_t next_frame = 0;
    uint32_t next_piece = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        SCOPED_TRACE(pieces[i]);
        replay_summary s;
        std::string message;
        ASSERT_EQ(verify(pieces[i], s, message), replay_ok) << message;
        EXPECT_TRUE(s.started);
        EXPECT_GT(s.frames_replayed, 0u);
        EXPECT_EQ(s.pictures_checked, s.presented);
        if (i == 0) {
            EXPECT_GT(s.header.piece, 0u) << "no piece was deleted";
        } else {
            EXPECT_EQ(s.header.piece, next_piece);
            EXPECT_EQ(s.first_frame, next_frame);
        }
        next_piece = s.header.piece + 1;
        next_frame = s.first_frame + s.frames;
    }
}

TEST_F(trace_test, a_second_session_in_the_process_continues_with_the_next_piece) {
    record(3, 1, 2, "--sessions 2");
    ASSERT_EQ(pieces.size(), 2u);
    replay_summary a, b;
    std::string message;
    ASSERT_EQ(verify(pieces[0], a, message), replay_ok) << message;
    ASSERT_EQ(verify(pieces[1], b, message), replay_ok) << message;
    EXPECT_EQ(a.header.session, b.header.session);
    EXPECT_EQ(a.header.piece, 0u);
    EXPECT_EQ(b.header.piece, 1u);
    EXPECT_FALSE(b.started); // the new session's piece begins before its gpu_init
    EXPECT_EQ(b.frames_replayed, 2u);
    EXPECT_EQ(b.pictures_checked, b.presented);
}

TEST_F(trace_test, a_directory_that_cannot_be_written_records_nothing) {
    int status = -1;
    const std::string out = run_command(std::string(PIXTREL_SCENE_RECORDER) + " " + dir + "/missing 3 1 1", status);
    EXPECT_EQ(status, 0) << out; // the host goes on
    EXPECT_TRUE(piece_paths().empty());
}

} // namespace
