// The rows of a scene's static frame, compared row by row: the message names
// the scene, the row and the first pixel that differs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "complete_scenes.h"
#include "plugin/state.h"
#include "render_complete_reference/line_comparison.h"

namespace scene_rows {

// A frame of `scene` through (fill, compose) with the given processor
// features.
inline std::vector<uint16_t> draw(const uint8_t* block, complete_scenes::fill_fn fill,
                                  complete_scenes::compose_fn compose, cpu_feature_flags features) {
    std::vector<uint16_t> frame(240 * 160);
    const cpu_feature_flags saved = cpu_features;
    cpu_features = features;
    complete_scenes::draw_frame(block, fill, compose, frame.data());
    cpu_features = saved;
    return frame;
}

// "" when equal, else where they first differ.
inline std::string first_difference(const char* scene, const std::vector<uint16_t>& expected,
                                    const std::vector<uint16_t>& actual) {
    for (int32_t row = 0; row < 160; ++row) {
        const complete_diff::difference d = complete_diff::compare_rows(&actual[240 * row], &expected[240 * row]);
        if (d.what == nullptr) continue;
        char text[200];
        complete_diff::describe(d, row, text, sizeof text);
        return std::string(scene) + ": " + text;
    }
    return "";
}

} // namespace scene_rows
