// `explain` on the classic renderer's golden traces, and its answers to bad
// questions.
#include "exactness.h"

namespace {

// The parameter is the path of one trace.
class classic_golden : public ::testing::TestWithParam<std::string> {};

TEST_P(classic_golden, every_pixel_of_the_last_presented_frame_is_explained_to_its_picture) {
    expect_every_pixel_explained(GetParam());
}

// The cases come from the directory's listing, so a trace added there is tested without a change
// here.
INSTANTIATE_TEST_SUITE_P(traces, classic_golden, ::testing::ValuesIn(golden_traces(PIXTREL_GOLDEN_DIR)), trace_name);

// A listing that came back short would only run fewer cases and still pass; this makes it fail. It
// is a lower bound, so adding traces doesn't break it.
TEST(classic_explain, every_golden_trace_is_a_case) { EXPECT_GE(golden_traces(PIXTREL_GOLDEN_DIR).size(), 12u); }

TEST(classic_explain, refuses_a_frame_not_in_the_trace_or_not_presented) {
    const std::string path = PIXTREL_GOLDEN_DIR "/frameskip.pxtrace";
    trace_frames frames;
    std::string message;
    ASSERT_EQ(list_frames(path.c_str(), frames, message), replay_ok) << message;
    // Fixes the range at 0 to 59, which makes 60 the first number past the end and the message
    // below exact.
    ASSERT_EQ(frames.frames.size(), 60u);
    static explained_frame f;
    EXPECT_EQ(explain_frame(path.c_str(), frames, 60, f, message), replay_bad_input);
    EXPECT_EQ(message, "frame 60 is not in the trace, which holds frames 0 to 59");
    const auto skipped = std::find_if(frames.frames.begin(), frames.frames.end(), [](const frame_entry& e) { return !e.presented; });
    // Must stop the test here, since `skipped` is dereferenced next.
    ASSERT_NE(skipped, frames.frames.end());
    EXPECT_EQ(explain_frame(path.c_str(), frames, skipped->frame, f, message), replay_bad_input);
    EXPECT_NE(message.find("was not presented"), std::string::npos) << message;
}

} // namespace

#include "checkpoint_checks.h"

namespace {

// The helper keeps one static view_index, so the second call also opens a trace over an index
// already in use.
TEST(classic_view, frames_replayed_from_checkpoints_are_explained_to_their_pictures) {
    // 120 frames: checkpoints at 32, 64 and 96.
    expect_frames_from_checkpoints_explained(PIXTREL_GOLDEN_DIR "/parallax.pxtrace");
    // Output scale 2, read back stretched.
    expect_frames_from_checkpoints_explained(PIXTREL_GOLDEN_DIR "/scale2.pxtrace");
}

} // namespace
