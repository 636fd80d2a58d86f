// `explain` on the complete renderer's golden traces.
#include "exactness.h"

namespace {

// Takes a trace's full path, where complete_view below takes a bare name.
class complete_golden : public ::testing::TestWithParam<std::string> {};

TEST_P(complete_golden, every_pixel_of_the_last_presented_frame_is_explained_to_its_picture) {
    expect_every_pixel_explained(GetParam());
}

INSTANTIATE_TEST_SUITE_P(traces, complete_golden, ::testing::ValuesIn(golden_traces(PIXTREL_GOLDEN_DIR "/complete")),
                         trace_name);

// Guards against a listing that silently lost traces.
TEST(complete_explain, every_golden_trace_is_a_case) { EXPECT_GE(golden_traces(PIXTREL_GOLDEN_DIR "/complete").size(), 7u); }

} // namespace

#include "checkpoint_checks.h"

namespace {

class complete_view : public ::testing::TestWithParam<std::string> {};

TEST_P(complete_view, frames_replayed_from_checkpoints_are_explained_to_their_pictures) {
    expect_frames_from_checkpoints_explained(std::string(PIXTREL_GOLDEN_DIR) + "/complete/" + GetParam() + ".pxtrace");
}

// Names without directory or extension, which the test adds. A trace listed here must be long
// enough to have a checkpoint, or the helper's first checks fail.
INSTANTIATE_TEST_SUITE_P(traces, complete_view, ::testing::Values("mosaic", "woven", "vcount"));

} // namespace
