// The viewer's index of a trace held to `explain`: a frame replayed from a
// checkpoint (not from the piece's keyframe) explained to its picture on
// every pixel, for whichever renderer the program is linked with.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "view_index.h"

inline void expect_frames_from_checkpoints_explained(const std::string& path) {
    static view_index v;
    std::string message;
    ASSERT_EQ(view_open(v, path.c_str(), message), replay_ok) << path << ": " << message;
    ASSERT_FALSE(v.checkpoints.empty()) << path;
    // The last presented frame, and the first one after the first checkpoint.
    std::vector<uint64_t> asked;
    for (auto it = v.frames.frames.rbegin(); it != v.frames.frames.rend(); ++it)
        if (it->presented) { asked.push_back(it->frame); break; }
    for (const frame_entry& f : v.frames.frames)
        if (f.presented && f.frame > v.checkpoints.front().keyframe.frame) { asked.push_back(f.frame); break; }
    for (const uint64_t frame : asked) {
        ASSERT_TRUE(view_select(v, frame, message)) << path << " frame " << frame << ": " << message;
        EXPECT_TRUE(v.resumed) << path << " frame " << frame << " was not replayed from a checkpoint";
        ASSERT_NE(view_thumbnail(v, frame), nullptr);
        for (int32_t y = 0; y < 160; ++y) {
            for (int32_t x = 0; x < 240; ++x) {
                bool agrees = false;
                const story s = explain_pixel(*v.current, x, y, agrees);
                ASSERT_TRUE(agrees) << path << " frame " << frame << " (" << x << ", " << y << "):\n" << story_text(s);
            }
            // The thumbnail is every fourth pixel of the picture.
            if (y % 4 == 1) {
                for (int32_t x = 1; x < 240; x += 4)
                    ASSERT_EQ((*view_thumbnail(v, frame))[(y / 4) * 60 + x / 4], v.current->picture[y * 240 + x]);
            }
        }
    }
    // Out of the piece, or not presented: refused with the reason.
    EXPECT_FALSE(view_select(v, v.frames.frames.back().frame + 1, message));
    EXPECT_NE(message.find("is not in the trace"), std::string::npos) << message;
}
