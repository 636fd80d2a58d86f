// `compare` where the compositor and the reference differ: a compositor that
// changes one pixel of one row, put in the plug-in's place, is caught at
// that row and pixel of the first composed frame.
#include <gtest/gtest.h>

#include <string>

#include "compare_seam.h"
#include "plugin/state.h"
#include "render/render.h"
#include "replay.h"

namespace {

// The plug-in's compositor with pixel 100 of row 70 one step bluer.
void faulty_compositor() {
    gpu_render_line();
    if (current_line - 1 == 70) frame_buffer[70 * 240 + 100] ^= 0x0400;
}

TEST(compare_difference, names_the_frame_line_and_pixel_where_compositor_and_reference_differ) {
    compared_compositor = faulty_compositor;
    replay_options options;
    options.compare = true;
    replay_summary summary;
    std::string message;
    const replay_status status = replay_trace(PIXTREL_GOLDEN_DIR "/parallax.pxtrace", options, summary, message);
    compared_compositor = gpu_render_line;
    EXPECT_EQ(status, replay_mismatch);
    // Row 70 is composed by line 70's gpu_hblank of frame 0, the first.
    EXPECT_EQ(message.rfind("frame 0, line 70: row 70: compositor and reference differ in frame_buffer row (pixel 100: 0x", 0),
              0u) << message;
    // And without the fault the same replay agrees.
    EXPECT_EQ(replay_trace(PIXTREL_GOLDEN_DIR "/parallax.pxtrace", options, summary, message), replay_ok) << message;
}

} // namespace
