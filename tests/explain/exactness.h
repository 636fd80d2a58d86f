// The exactness of `explain` on the golden traces, for whichever renderer
// the test program is linked with: the last presented frame of each trace,
// every pixel's story ending in the replayed picture's pixel.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "explain.h"

// The traces of one folder of the golden traces, in name order.
inline std::vector<std::string> golden_traces(const std::string& folder) {
    std::vector<std::string> paths;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().extension() == ".pxtrace") paths.push_back(e.path().string());
    std::sort(paths.begin(), paths.end());
    return paths;
}

inline uint64_t last_presented(const trace_frames& frames) {
    for (auto it = frames.frames.rbegin(); it != frames.frames.rend(); ++it)
        if (it->presented) return it->frame;
    return UINT64_MAX;
}

// The golden traces of a folder as test parameters: the path, named by the file.
inline std::string trace_name(const ::testing::TestParamInfo<std::string>& info) {
    return std::filesystem::path(info.param).stem().string();
}

// Every pixel of the trace's last presented frame explained; the first that
// disagrees is named with its story.
inline void expect_every_pixel_explained(const std::string& path) {
    trace_frames frames;
    std::string message;
    ASSERT_EQ(list_frames(path.c_str(), frames, message), replay_ok) << path << ": " << message;
    const uint64_t frame = last_presented(frames);
    ASSERT_NE(frame, UINT64_MAX) << path << " presents no frame";
    static explained_frame f;
    ASSERT_EQ(explain_frame(path.c_str(), frames, frame, f, message), replay_ok) << path << ": " << message;
    int32_t told = 0;
    for (int32_t y = 0; y < 160; ++y) {
        for (int32_t x = 0; x < 240; ++x) {
            bool agrees = false;
            const story s = explain_pixel(f, x, y, agrees);
            ASSERT_TRUE(agrees) << path << " frame " << frame << " pixel (" << x << ", " << y << "):\n" << story_text(s);
            if (s.find("layers_front_to_back") != nullptr) told += 1;
        }
    }
    // Each line was composed in the frame and told as such, not passed as
    // "the row keeps what it held".
    EXPECT_EQ(told, 240 * 160) << path;
}
