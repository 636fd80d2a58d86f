// Keeping one frame's lines as the replay composes them: each form of the
// native tool has its own (explain_capture_classic.cpp with the classic core,
// explain_capture_complete.cpp with the complete one), which stands in the
// renderer's seam in front of the plug-in's own renderer, keeps what the line
// is composed from and lets the plug-in compose it as before.
#pragma once

#include <cstdint>

#include "story.h"

// From now on keep the lines of frame `frame` (replay_frame_now()'s count);
// the lines of other frames are not kept.
void capture_arm(uint32_t frame);
// Back to the plug-in's renderer alone; what was kept stays.
void capture_disarm();

// Whether line y was composed in the kept frame (the host called gpu_hblank
// for it).  The rest is for composed lines only: the story of pixel (x, y),
// ending in the frame_buffer value it tells of (`colour`); line y's inputs;
// the block the line was composed from.
bool capture_composed(int32_t y);
story capture_pixel_story(int32_t x, int32_t y, uint16_t& colour);
story capture_line_story(int32_t y);
const uint8_t* capture_line_block(int32_t y);
