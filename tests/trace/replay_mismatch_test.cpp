// Recordings the replay must not pass: each changed on one point through
// the trace editing helper, and the first mismatch reported for it, at its
// frame and line; the frame the recorder marked unordered kept through the
// same helper.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "trace/trace_format.h"
#include "trace_edit.h"
#include "trace_fixture.h"

namespace tf = trace_format;

namespace {

struct edit_case {
    const char* name;
    const char* expected;
    std::function<int(tf::record&, int&)> edit; // int&: occurrences seen of what it looks for
};

void expect_mismatches(const std::string& path, const std::string& dir, const edit_case* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const edit_case& c = cases[i];
        SCOPED_TRACE(c.name);
        int seen = 0;
        const std::string edited = rerecord(path, dir, [&](uint64_t, tf::record& r) { return c.edit(r, seen); });
        ASSERT_FALSE(edited.empty());
        replay_summary s;
        std::string message;
        EXPECT_EQ(replay_trace(edited.c_str(), replay_options{}, s, message), replay_mismatch) << message;
        EXPECT_EQ(message.rfind(c.expected, 0), 0u) << message;
    }
}

// Frames 0-2 of scene 0 at frameskip 0, then frameskip 1: frame 3 without a
// window, frames 4-9 of scenes 1 and 2.
TEST_F(trace_test, a_recording_that_differs_from_the_replay_is_reported_at_its_frame_and_line) {
    const std::string path = record(0, 3, 3);
    const edit_case cases[] = {
        {"hash of frame 4", "frame 4, line 228: picture differs",
         [](tf::record& r, int&) {
             if (is_frame_end(r, 4)) r.value[tf::frame_end::hash] ^= 1;
             return 1;
         }},
        {"a picture presented where none was recorded", "frame 1, line 228: picture presented, none recorded",
         [](tf::record& r, int&) {
             if (is_frame_end(r, 1)) r.value[tf::frame_end::presented] = r.value[tf::frame_end::hash] = 0;
             return 1;
         }},
        {"an H-blank interrupt left out", "frame 2, line 17: interrupt 2 raised (IE low byte 0x03), not recorded",
         [](tf::record& r, int& seen) {
             if (r.kind == tf::record_irq && r.value[tf::irq::bit] == 2 && seen++ == 2 * 160 + 17) return 0;
             return 1;
         }},
        {"an interrupt recorded twice", "frame 1, line 5: interrupt 2 not raised",
         [](tf::record& r, int& seen) {
             if (r.kind == tf::record_irq && r.value[tf::irq::bit] == 2 && seen++ == 160 + 5) return 2;
             return 1;
         }},
        {"a frame-end notice left out", "frame 0, line 227: host_query(1, 0x203, 0) made, not recorded",
         [](tf::record& r, int& seen) {
             if (r.kind == tf::record_query && r.value[tf::query::code] == 0x203 && seen++ == 0) return 0;
             return 1;
         }},
        {"a frame-end notice recorded twice", "frame 0, line 227: host_query(1, 0x203) not made",
         [](tf::record& r, int& seen) {
             if (r.kind == tf::record_query && r.value[tf::query::code] == 0x203 && seen++ == 0) return 2;
             return 1;
         }},
        {"gpu_reset's result", "frame 0, line 0: gpu_reset(0x0) returned 0x1, recorded 0x0",
         [](tf::record& r, int&) {
             if (r.kind == tf::record_return && r.value[tf::ret::which] == tf::export_gpu_reset) r.value[tf::ret::result] = 0;
             return 1;
         }},
        {"a host write left out", "frame 0, line 228: picture differs",
         [](tf::record& r, int& seen) {
             // The first long write of scene 0, before frame 0.
             if (r.kind == tf::record_memory && r.length[tf::memory::bytes] > 1000 && seen++ == 0) return 0;
             return 1;
         }},
        {"frame numbers out of sequence", "frame 2, line 228: frame_end of frame 5 out of sequence",
         [](tf::record& r, int&) {
             if (is_frame_end(r, 2)) r.value[tf::frame_end::frame] = 5;
             return 1;
         }},
        {"a frame_end left out", "frame 1, line 228: the frame ended without its frame_end record",
         [](tf::record& r, int&) { return is_frame_end(r, 1) ? 0 : 1; }},
        {"every frame_end left out", "frame 0, line 228: the frame ended without its frame_end record",
         [](tf::record& r, int&) { return r.kind == tf::record_frame_end ? 0 : 1; }},
        {"a frame_end recorded twice", "frame 1, line 0: frame_end of frame 0 recorded where no frame ended",
         [](tf::record& r, int&) { return is_frame_end(r, 0) ? 2 : 1; }},
        {"an unordered record after the first settings", "frame 0, line 0: unordered record for frame 0 where none comes",
         [](tf::record& r, int& seen) {
             if (r.kind == tf::record_settings && seen++ == 0) r = tf::empty_record(tf::record_unordered);
             return 1;
         }},
    };
    expect_mismatches(path, dir, cases, sizeof cases / sizeof cases[0]);
    // Unedited, the copy replays as the original does.
    const std::string copy = rerecord(path, dir, [](uint64_t, tf::record&) { return 1; });
    replay_summary s, original;
    std::string message;
    ASSERT_EQ(verify(path, original, message), replay_ok) << message;
    ASSERT_EQ(verify(copy, s, message), replay_ok) << message;
    EXPECT_EQ(s.records, original.records);
    EXPECT_EQ(s.pictures_checked, original.pictures_checked);
}

// A host that writes video RAM between the lines of each frame: the first
// such frame is recorded unordered and left unchecked, every later one is
// checked.  The editing helper keeps the record; moved to another frame or
// left out, the replay says so.
TEST_F(trace_test, the_frame_recorded_unordered_is_kept_by_the_editing_helper) {
    const std::string path = record(3, 1, 4, "--between-lines");
    replay_summary s;
    std::string message;
    ASSERT_EQ(verify(path, s, message), replay_ok) << message;
    EXPECT_EQ(s.frames_replayed, 4u);
    EXPECT_EQ(s.pictures_checked, 3u);
    EXPECT_EQ(s.pictures_unchecked, 1u);
    int unordered = 0;
    const std::string copy = rerecord(path, dir, [&](uint64_t, tf::record& r) {
        if (r.kind == tf::record_unordered) unordered += 1;
        return 1;
    });
    ASSERT_EQ(unordered, 1);
    ASSERT_EQ(verify(copy, s, message), replay_ok) << message;
    EXPECT_EQ(s.pictures_checked, 3u);
    EXPECT_EQ(s.pictures_unchecked, 1u);
    const edit_case cases[] = {
        {"the unordered record for the next frame", "frame 0, line 160: unordered record for frame 1 where none comes",
         [](tf::record& r, int&) {
             if (r.kind == tf::record_unordered) r.value[tf::unordered::frame] += 1;
             return 1;
         }},
        {"the unordered record left out", "frame 0, line 228: picture differs",
         [](tf::record& r, int&) { return r.kind == tf::record_unordered ? 0 : 1; }},
    };
    expect_mismatches(path, dir, cases, sizeof cases / sizeof cases[0]);
}

} // namespace
