// Keeping one frame's lines as the replay composes them: each form of the
// native tool has its own (explain_capture_classic.cpp with the classic core,
// explain_capture_complete.cpp with the complete one), which stands in the
// renderer's seam in front of the plug-in's own renderer, keeps what the line
// is composed from and lets the plug-in compose it as before.
#pragma once

#include <cstdint>

#include "story.h"

// From now on keep the lines of frame `frame` (replay_frame_now()'s count).
void capture_arm(uint32_t frame);
// Back to the plug-in's renderer alone; what was kept stays.
void capture_disarm();
// At the kept frame's end, before the next frame begins: what the picture
// was made from.
void capture_frame_end();
// Whether the kept frame's picture went through the colour conversion.
bool capture_truncated();

// The story of pixel (x, y) of the kept frame, ending in the frame_buffer
// value it tells of (`colour`).
story capture_pixel_story(int32_t x, int32_t y, uint16_t& colour);
// Line y's inputs, and the block the line was composed from (null when the
// line was not composed in the kept frame).
story capture_line_story(int32_t y);
const uint8_t* capture_line_block(int32_t y);

// The stories of a line the host did not compose in the kept frame (no
// gpu_hblank for it), which both forms tell alike: its pixel keeps what the
// frame buffer held (`held`).
story not_composed_pixel_story(const char* renderer, int32_t x, int32_t y, uint16_t held);
story not_composed_line_story(int32_t y);
