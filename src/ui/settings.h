// The user's settings.  They take their start values when the library is
// loaded and only the settings dialog changes them.
#pragma once

#include <cstdint>

struct plugin_settings {
    int32_t frameskip;       // frames left out between two presented frames, 0-5
    uint8_t limit_fps;       // pace presented frames to about 60 per second
    uint8_t obj_enabled;     // draw sprites
    int32_t truncate_colors; // 1: "Truncated (GBA)" colour conversion
    int32_t output_scale;    // 1: natural size, 2: stretched over the window
    // The BG0-BG3 boxes of the complete plug-in (bit n: BGn shown); the
    // classic's boxes are greyed and never change it.
    uint8_t shown_backgrounds = 0x0F;
};

constexpr plugin_settings settings_start_values = {0, 1, 1, 0, 1};

extern plugin_settings gpu_settings;
