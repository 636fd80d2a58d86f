// The Win32 replay tool under Wine on edited copies of the golden traces:
// a recording that breaks the trace's order rules, or a picture that
// differs where the restore of a mid-session piece was exact enough to
// know it, fails verify with exit status 1 and its frame and line, as the
// native tool does; a record the reader refuses gives 2 and the byte.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <string>

#include "demo_process.h"
#include "plugin_library.h"
#include "trace/trace_format.h"
#include "trace_edit.h"

namespace tf = trace_format;

namespace {

const std::string golden = std::string("Z:") + PIXTREL_GOLDEN_DIR + "/";

// pixtrel-replay.exe from beside this program, into the pixtrel.dll there.
run_result replay_tool(const std::string& args, const scratch_dir& dir) {
    return run_program("pixtrel-replay", args, dir, output_streams::together, nullptr, 300000);
}

struct edit_case {
    const char* name;
    const char* golden;     // the trace edited
    DWORD status;           // verify's exit status
    const char* expected;   // in its one line, after the file's name
    std::function<int(tf::record&, int&)> edit;
};

TEST(win32_replay, verify_fails_a_recording_the_plug_in_cannot_have_made) {
    const edit_case cases[] = {
        {"frame numbers out of sequence", "tour", 1, ": frame 2, line 228: frame_end of frame 7 out of sequence",
         [](tf::record& r, int&) {
             if (is_frame_end(r, 2)) r.value[tf::frame_end::frame] = 7;
             return 1;
         }},
        {"every frame_end left out", "tour", 1, ": frame 0, line 228: the frame ended without its frame_end record",
         [](tf::record& r, int&) { return r.kind == tf::record_frame_end ? 0 : 1; }},
        {"an unordered record where none comes", "tour", 1,
         ": frame 0, line 0: unordered record for frame 0 where none comes",
         [](tf::record& r, int& seen) {
             if (r.kind == tf::record_settings && seen++ == 0) r = tf::empty_record(tf::record_unordered);
             return 1;
         }},
        {"a picture hash on a frame not presented", "frameskip", 2,
         "frame_end with a picture hash but no picture presented",
         [](tf::record& r, int& seen) {
             if (r.kind == tf::record_frame_end && r.value[tf::frame_end::presented] == 0 && seen++ == 0)
                 r.value[tf::frame_end::hash] = 1;
             return 1;
         }},
        {"a picture presented where none was recorded", "frameskip", 1, ": frame 2, line 228: picture presented, none recorded",
         [](tf::record& r, int&) {
             if (is_frame_end(r, 2)) r.value[tf::frame_end::presented] = r.value[tf::frame_end::hash] = 0;
             return 1;
         }},
        // Restored inexactly (aux_buffer holds blended rows), but the last
        // picture does not depend on it: a flipped hash is a mismatch.
        {"a hash flipped after an inexact restore", "midsession", 1, "does not depend on the aux_buffer",
         [](tf::record& r, int&) {
             if (is_frame_end(r, 119)) r.value[tf::frame_end::hash] ^= 1;
             return 1;
         }},
    };
    for (const edit_case& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_dir dir("pixtrel-replay-test-");
        int seen = 0;
        const std::string edited =
            rerecord(golden + c.golden + ".pxtrace", dir.path, [&](uint64_t, tf::record& r) { return c.edit(r, seen); });
        ASSERT_FALSE(edited.empty());
        const run_result r = replay_tool("verify " + edited, dir);
        ASSERT_TRUE(r.finished) << r.out;
        EXPECT_EQ(r.exit_code, c.status) << r.out;
        EXPECT_EQ(r.out.rfind("pixtrel-replay: " + edited, 0), 0u) << r.out;
        EXPECT_NE(r.out.find(c.expected), std::string::npos) << r.out;
    }
}

} // namespace
