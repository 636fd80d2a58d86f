// pixtrel-replay as a user runs it: info, dump, frames with its range,
// verify's exit statuses, and the answer to wrong usage.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "trace/trace_format.h"
#include "trace/trace_reader.h"
#include "trace_edit.h"
#include "trace_fixture.h"

namespace tf = trace_format;

namespace {

// Runs the replay tool's commands on a fresh five-frame recording and compares exit status and
// printed text with what the recording holds. SetUp records a trace and scans it into a summary,
// and the tests take their expected record and picture counts from there. The text from tool() is
// either split into lines and matched by line start, or searched whole. Edited copies come from
// rerecord, so the recording in path stays the reference within a test.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops the newline and yields no empty line after a final one, which the exact line
    // count and out.back() in the dump test depend on.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

bool has_line_starting(const std::vector<std::string>& lines, const std::string& start) {
    // rfind with position 0 can match only at the start of the line, so this is a prefix test; the
    // rest of the line may vary.
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(start, 0) == 0; });
}

// Scene 0 for two frames, the frame without a window (a finding), scene 1
// for two frames: frames 0-4.
class replay_tool_test : public trace_test {
protected:
    void SetUp() override {
        trace_test::SetUp();
        path = record(0, 2, 2);
        ASSERT_FALSE(path.empty());
        std::string message;
        // A fatal failure here keeps the test body from running, so no test compares against an
        // unfilled summary.
        ASSERT_EQ(scan_trace(path.c_str(), summary, message), replay_ok) << message;
    }
    std::string path;
    replay_summary summary;
};

TEST_F(replay_tool_test, info_says_who_recorded_what) {
    int status = -1;
    const std::vector<std::string> out = lines_of(tool("info " + path, status));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(has_line_starting(out, "recorded by:      Pixtrel (debug) " PIXTREL_EXPECTED_VERSION));
    EXPECT_TRUE(has_line_starting(out, "processor:        MMX "));
    EXPECT_TRUE(has_line_starting(out, "starts at:        frame 0 (before gpu_init)"));
    EXPECT_TRUE(has_line_starting(out, "frames:           5, presented " + std::to_string(summary.presented)));
    // The first change turns the frame limit off after gpu_reset; the second, halfway, sets
    // frameskip, colour conversion and scale together.
    EXPECT_TRUE(has_line_starting(out, "settings changes: 2"));
    EXPECT_TRUE(has_line_starting(out, "findings:         1"));
    EXPECT_TRUE(has_line_starting(out, "ends:             closed"));
}

// One line a record, every field by its name, the exports and findings by
// theirs; the header and keyframe first, with every field too.
TEST_F(replay_tool_test, dump_prints_every_record_with_its_names) {
    int status = -1;
    const std::vector<std::string> out = lines_of(tool("dump " + path, status));
    EXPECT_EQ(status, 0);
    // The three extra lines are the format version, the header and the keyframe, which
    // summary.records does not count; the first record is therefore out[3].
    ASSERT_EQ(out.size(), summary.records + 3);
    EXPECT_EQ(out[0], "format_version=1");
    EXPECT_EQ(out[1].rfind("header session=", 0), 0u) << out[1];
    for (const char* field : {" piece=0 first_frame=0 start_time=",
                              " dll_name=\"Pixtrel (debug)\" dll_version=\"" PIXTREL_EXPECTED_VERSION "\"",
                              " host_path=\"", " mmx=", " sse2=",
                              " frameskip=0 limit_fps=1 obj_enabled=1 truncate_colors=0 output_scale=1"}) {
        EXPECT_NE(out[1].find(field), std::string::npos) << field << " in " << out[1];
    }
    // The keyframe is taken before gpu_init, so nothing is started and limit_fps is still 1,
    // although the recorder turns it off later.
    EXPECT_EQ(out[2], "keyframe frame=0 started=0 running=0 has_window=0 has_irq_function=0 skip_counter=0 "
                      "client_width=0 client_height=0 frameskip=0 limit_fps=1 obj_enabled=1 truncate_colors=0 "
                      "output_scale=1 state=<0 bytes>");
    EXPECT_EQ(out[3].rfind("call export=gpu_init arg0=", 0), 0u) << out[3];
    EXPECT_TRUE(has_line_starting(out, "return export=gpu_advance_line result=0"));
    EXPECT_TRUE(has_line_starting(out, "finding id=no-window"));
    EXPECT_TRUE(has_line_starting(out, "settings frameskip=1 limit_fps=0 obj_enabled=1 truncate_colors=1 output_scale=2"));
    // ie_low is 3 because the recorder writes 3 to IE when it loads a scene.
    EXPECT_TRUE(has_line_starting(out, "irq bit=2 ie_low=3 not_delivered=0"));
    EXPECT_TRUE(has_line_starting(out, "memory offset="));
    EXPECT_TRUE(has_line_starting(out, "frame_end frame=4 presented="));
    EXPECT_EQ(out.back(), "return export=gpu_close result=0");
}

TEST_F(replay_tool_test, frames_writes_a_picture_for_each_presented_frame_in_its_range) {
    // The presented frames, from the recording.
    std::set<std::string> want;
    trace_reader t;
    trace_error e;
    ASSERT_TRUE(trace_reader_open_file(t, path.c_str(), e));
    tf::record r;
    while (trace_reader_next(t, r, e) == trace_read_record) {
        // Read for every kind of record, but used only once the kind is known to be frame_end.
        const uint64_t frame = r.value[tf::frame_end::frame];
        if (r.kind == tf::record_frame_end && r.value[tf::frame_end::presented] != 0 && frame >= 1 && frame <= 3)
            want.insert("frame-00000" + std::to_string(frame) + ".png");
    }
    trace_reader_close(t);
    ASSERT_FALSE(want.empty());
    const std::string out_dir = dir + "/pictures";
    int status = -1;
    const std::string out = tool("frames " + path + " " + out_dir + " --from 1 --to 3", status);
    EXPECT_EQ(status, 0) << out;
    // The range limits only what is written: all 5 frames are still replayed and every presented
    // picture is compared.
    EXPECT_NE(out.find("5 frames replayed, " + std::to_string(summary.presented) + " pictures match the recording, " +
                       std::to_string(want.size()) + " written"),
              std::string::npos)
        << out;
    std::set<std::string> got;
    // If the directory cannot be opened, got stays empty and the comparison fails, since want is
    // known to hold a name. The sets also make readdir's order irrelevant.
    if (DIR* d = opendir(out_dir.c_str())) {
        while (dirent* f = readdir(d)) {
            if (f->d_name[0] != '.') got.insert(f->d_name);
        }
        closedir(d);
    }
    EXPECT_EQ(got, want);
    const std::vector<uint8_t> png = read_bytes(out_dir + "/" + *want.begin());
    ASSERT_GE(png.size(), 24u);
    // Bytes 1 to 3 of a PNG signature are these letters; the size check above keeps the range
    // inside the vector.
    EXPECT_EQ(std::string(png.begin() + 1, png.begin() + 4), "PNG");
}

TEST_F(replay_tool_test, verify_exits_1_at_a_mismatch_and_2_for_bad_input) {
    int status = -1;
    std::string out = tool("verify " + path, status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("5 frames replayed, " + std::to_string(summary.presented) + " pictures match the recording"),
              std::string::npos)
        << out;
    const std::string edited = rerecord(path, dir, [](uint64_t, tf::record& r) {
        // Flipping the lowest bit guarantees a hash different from the recorded one, while the
        // frame's other fields stay as they were.
        if (r.kind == tf::record_frame_end && r.value[tf::frame_end::frame] == 0) r.value[tf::frame_end::hash] ^= 1;
        return 1;
    });
    out = tool("verify " + edited, status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_EQ(out.rfind("pixtrel-replay: " + edited + ": frame 0, line 228: picture differs", 0), 0u) << out;
    out = tool("verify " + dir + "/missing.pxtrace", status);
    EXPECT_EQ(status, 2) << out;
    // Compared whole, newline included, so any further output would fail the test.
    EXPECT_EQ(out, "pixtrel-replay: " + dir + "/missing.pxtrace: at byte 0: cannot be opened\n");
}

TEST_F(replay_tool_test, wrong_usage_prints_the_usage_and_exits_2) {
    // In order: no command, no trace, an extra argument, an unknown command, no output directory,
    // an unknown option, a value that is not a number, and an option without its value.
    const std::string cases[] = {
        "", "info", "info " + path + " more", "play " + path, "frames " + path, "verify " + path + " --bogus",
        "frames " + path + " " + dir + "/p --from one", "verify " + path + " --dll",
    };
    for (const std::string& arguments : cases) {
        SCOPED_TRACE(arguments);
        // Starts at -1 in each round, so a status left from the previous case cannot pass for this
        // one.
        int status = -1;
        const std::string out = tool(arguments, status);
        EXPECT_EQ(status, 2);
        EXPECT_EQ(out.rfind("usage: pixtrel-replay info TRACE\n", 0), 0u) << out;
    }
}

} // namespace
