// What a line was composed from, kept by `explain` as the replay composes it,
// and the pixel stories told from it: one form for each renderer, each a
// plain function of the line it is given, so that the tests can hand it lines
// built by hand as well as replayed ones.
//
// The story of a pixel is told by an explaining pass beside the reference
// renderer of its plug-in, which it follows rule by rule and step by step;
// the reference renderers themselves are not changed.  The tests hold the
// pass to them: every pixel of every golden trace's last presented frame, and
// every pixel of the renderers' scenes, explained to the colour the
// reference draws.
#pragma once

#include <cstdint>

#include "render_complete/complete_line.h"
#include "story.h"

// A line of the complete renderer: its input as the complete timing handed
// it (input.block: the block at the line's H-blank), the sprite line buffer
// and the block that buffer was filled from.
struct complete_explained_line {
    complete_line_input input{};
    const uint8_t* objects_block = nullptr;
    int32_t objects_filled_at = -1; // the H-blank line the buffer was filled at (-1: this line's, on demand)
    complete_obj_line objects{};
};

// The story of pixel x of the line; `colour` gets the colour it tells of
// (RGB555, as the reference composes it into the row).
story complete_pixel_story(const complete_explained_line& line, int32_t x, uint16_t& colour);
// The line's inputs alone (mode, DISPCNT, the latch, the affine counters).
story complete_line_story(const complete_explained_line& line);

// A line of the classic renderer: the plug-in's state as the line began
// (what the reference compositor reads), and the BG2 latch and mosaic sizes
// as the line's latch left them.
struct classic_explained_line {
    const uint8_t* block = nullptr; // the block at the line's H-blank
    int32_t row = 0;                // 0-159
    bool composed = false;          // the frame is the one presented: the line was composed
    uint16_t frame_row[240] = {};   // frame_buffer's and aux_buffer's row before the line
    uint16_t aux_row[240] = {};
    int32_t layers_drawn = 0;       // before the line
    bool obj_enabled = true;        // the settings' "OBJ"
    int32_t bg2_ref_x = 0, bg2_ref_y = 0, bg2_pa = 0, bg2_pc = 0; // after the latch
    int32_t bg2_pb = 0, bg2_pd = 0;
    int32_t mosaic_h = 0, mosaic_v = 0;                           // after the latch
};

// The story of pixel x of the row; `colour` gets the frame_buffer value it
// tells of (bit 15 as the layers left it).
story classic_pixel_story(const classic_explained_line& line, int32_t x, uint16_t& colour);
story classic_line_story(const classic_explained_line& line);
