// What `view` knows of its trace, and its answers: the piece indexed once as
// it opens (its frames and findings, a checkpoint every few frames, a small
// picture of each presented frame), then each question about a frame
// answered by a replay from the nearest checkpoint before it, whose lines are
// kept for the questions about its pixels and lines that follow.
//
// Not thread-safe: the replay engine is the process's own; the server asks
// one question at a time.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "explain.h"
#include "replay.h"
#include "story.h"

constexpr int32_t thumbnail_width = 60, thumbnail_height = 40; // every fourth pixel each way
constexpr uint32_t checkpoint_spacing = 32;                    // frames

struct view_index {
    std::string path;
    std::string name;                         // the file's name, without its folders
    trace_frames frames;
    std::vector<replay_checkpoint> checkpoints; // in frame order
    std::vector<std::vector<uint16_t>> thumbnails; // by frame - first frame; empty for one not presented
    std::unique_ptr<explained_frame> current;   // the frame whose lines are kept
    bool has_current = false;
    bool resumed = false; // the kept frame was replayed from a checkpoint (not the piece's keyframe)
};

// Indexes the piece: replays it once, checking it as `verify` does.
// replay_bad_input or replay_mismatch with the reason.
replay_status view_open(view_index& v, const char* path, std::string& message);

// The trace as the page starts from: its name, renderer and frames, each
// presented or not, with its findings' numbers, IDs and texts.
story view_trace_story(const view_index& v);

// Makes `frame` (a presented frame of the piece) the kept one; false with
// the reason (not in the piece, not presented, the replay failed).
bool view_select(view_index& v, uint64_t frame, std::string& message);

// The thumbnail of a presented frame, or null.
const std::vector<uint16_t>* view_thumbnail(const view_index& v, uint64_t frame);
