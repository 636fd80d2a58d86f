// `compare` where the complete renderer and its reference differ: a renderer
// that changes one pixel of one line, put in the fast one's place, is caught
// at that line and pixel of the first frame.
#include <gtest/gtest.h>

#include <string>

#include "compare_seam.h"
#include "replay.h"

namespace {

void faulty_line(const complete_line_input& input, const complete_obj_line& objects, uint16_t* row) {
    complete_compose_line(input, objects, row);
    if (input.line == 90) row[17] ^= 0x0001;
}

TEST(complete_compare_difference, names_the_frame_line_and_pixel_where_renderer_and_reference_differ) {
    compared_line = faulty_line;
    replay_options options;
    options.compare = true;
    replay_summary summary;
    std::string message;
    const replay_status status = replay_trace(PIXTREL_GOLDEN_DIR "/complete/woven.pxtrace", options, summary, message);
    compared_line = complete_compose_line;
    EXPECT_EQ(status, replay_mismatch);
    EXPECT_EQ(message.rfind("frame 0, line 90: row 90: the complete renderer and its reference differ in the composed row "
                            "(pixel 17: 0x",
                            0),
              0u)
        << message;
    EXPECT_EQ(replay_trace(PIXTREL_GOLDEN_DIR "/complete/woven.pxtrace", options, summary, message), replay_ok) << message;
}

} // namespace
