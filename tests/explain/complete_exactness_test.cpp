// `explain` on the complete renderer's golden traces.
#include "exactness.h"

namespace {

TEST(complete_explain, every_pixel_of_each_golden_trace_is_explained_to_its_picture) {
    const std::vector<std::string> traces = golden_traces(PIXTREL_GOLDEN_DIR "/complete");
    ASSERT_GE(traces.size(), 7u);
    for (const std::string& path : traces) expect_every_pixel_explained(path);
}

} // namespace

#include "checkpoint_checks.h"

namespace {

TEST(complete_view, frames_replayed_from_checkpoints_are_explained_to_their_pictures) {
    for (const char* name : {"/complete/mosaic.pxtrace", "/complete/woven.pxtrace", "/complete/vcount.pxtrace"})
        expect_frames_from_checkpoints_explained(std::string(PIXTREL_GOLDEN_DIR) + name);
}

} // namespace
