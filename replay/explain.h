// `explain` and the viewer's questions: what a trace's frames are, and the
// story of one pixel of a presented frame, from the replay.
//
// A frame is explained by replaying the piece up to that frame's end with the
// renderer's lines kept as they are composed (explain_capture.h), then
// telling the pixel's story from the kept line (explained_lines.h) and the
// presentation: the colour the story ends in, as the picture shows it, must
// be the replayed picture's pixel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "replay.h"
#include "story.h"

// What the piece holds about each of its whole frames.
struct frame_entry {
    uint32_t frame = 0;
    bool presented = false;
    std::vector<uint16_t> findings; // the debug build's findings recorded in it, by number
};

struct trace_frames {
    replay_summary summary;
    uint64_t records_to_replay = 0;  // all, or up to the last frame_end of a piece cut short
    std::vector<frame_entry> frames; // in order, from the piece's first frame
    const frame_entry* find(uint64_t frame) const;
};

// Reads the piece and lists its frames; replay_bad_input with the reader's
// message for a damaged one.
replay_status list_frames(const char* path, trace_frames& out, std::string& message);

// The frame as the replay left it at its end: every line's inputs kept, and
// the picture presented.
struct explained_frame {
    uint32_t frame = 0;
    uint16_t picture[240 * 160] = {};
    uint16_t frame_buffer[240 * 160] = {}; // as the picture was made from it (a line not composed keeps its row)
    bool truncated_colours = false;        // the picture is frame_buffer through the colour conversion
};

// Replays `path` up to the end of `frame` (which must be a presented frame
// of it, `frames` from list_frames) and keeps its lines.  replay_bad_input
// with the reason for a frame the trace does not hold or did not present;
// replay_mismatch when the replay itself does not match the recording.
// `from`: a checkpoint of an earlier frame boundary to start at, else the
// piece's keyframe.
replay_status explain_frame(const char* path, const trace_frames& frames, uint64_t frame, explained_frame& out,
                            std::string& message, const replay_checkpoint* from = nullptr);

// The story of pixel (x, y) of the frame explain_frame kept last, ending in
// the colour presented; `agrees` tells whether it is the picture's pixel.
story explain_pixel(const explained_frame& f, int32_t x, int32_t y, bool& agrees);
// The inputs of line y of that frame, and its LCD registers as they stood at
// the line's H-blank, with names and decoded fields.
story explain_line(const explained_frame& f, int32_t y);

// The colour the picture shows for frame_buffer value `p`: through the
// "Truncated" colour conversion when it was on, bit 15 dropped.
uint16_t presented_colour(uint16_t p, bool truncated);
