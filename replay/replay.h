// Replaying a trace piece into the plug-in and checking it against the
// recording; reading what a piece holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "trace/trace_reader.h"

enum replay_status { replay_ok = 0, replay_mismatch = 1, replay_bad_input = 2 };

// What a piece holds (from a pass over all its records), and how far a
// replay of it went.
struct replay_summary {
    trace_header header{};
    uint32_t first_frame = 0;
    bool started = false;          // the keyframe's plug-in was started
    uint64_t records = 0;
    uint64_t frames = 0;           // whole frames (frame_end records)
    uint64_t presented = 0;
    uint64_t settings_changes = 0;
    uint64_t findings = 0;
    uint64_t frames_replayed = 0;
    uint64_t pictures_checked = 0;
    uint64_t pictures_unchecked = 0; // frames recorded with the host's writes out of order
    uint64_t pictures_uncertain = 0; // differed while the keyframe's restore was inexact, and change with
                                     // the aux_buffer it could not restore
    uint64_t pictures_written = 0;
    bool done = false;             // the piece was closed
    bool cut = false;
    uint64_t cut_offset = 0;
    std::string limits;            // what the keyframe could not restore exactly
};

// A frame boundary a replay can start from, as the viewer indexes a piece:
// the plug-in's state there as a keyframe (as the recorder writes one when
// it begins a new piece), and where the records of the next frame begin.
struct replay_checkpoint {
    trace_keyframe keyframe{};   // its memory and pictures point into `state`
    std::vector<uint8_t> state;  // the block, frame_buffer and aux_buffer
    uint64_t chunk_offset = 0;   // of the chunk that holds the next frame's first record
    uint64_t records_taken = 0;  // the records before it
};

struct replay_options {
    std::string dll;               // Win32: the DLL to replay into
    std::string picture_dir;       // frames: one PNG per presented frame here
    uint64_t from = 0, to = UINT64_MAX;
    bool compare = false;          // native: compositor against the reference renderer
    uint64_t stop_after = UINT64_MAX; // the replay ends with this frame's frame_end
    // Called at every frame_end the replay checked, with the picture read
    // back when one was presented (else null).
    void (*on_frame_end)(void* context, uint32_t frame, const uint16_t* picture) = nullptr;
    void* context = nullptr;
    // Native: a checkpoint every `checkpoint_every` frames (at each frame
    // boundary that is a chunk's end), handed over to on_checkpoint.
    uint32_t checkpoint_every = 0;
    void (*on_checkpoint)(void* context, replay_checkpoint& checkpoint) = nullptr;
    // Start there instead of at the piece's keyframe.
    const replay_checkpoint* resume = nullptr;
};

// The number of the frame the replay is drawing (the engine's count, from the
// keyframe's frame on).
uint32_t replay_frame_now();

// A reader's error as the one line the tool prints after the file's name.
std::string at_byte(const trace_error& e);
// Opens the trace at `path` into `t`; false with the reader closed and its
// error (at_byte) in `message`.
bool open_trace(trace_reader& t, const char* path, std::string& message);

// Reads the whole piece, checking every byte; `message` is the one line of
// an error (without the tool's name).
replay_status scan_trace(const char* path, replay_summary& summary, std::string& message);
// Replays the piece's records up to its last whole frame (all of them when it
// was closed) and checks every call's result, every interrupt and notice,
// every presented picture, and the order the recorder writes: a frame_end
// right after each frame's end, frames numbered on from the keyframe's, an
// unordered record only before line 160's gpu_hblank of its frame.  At the
// first mismatch, `message` says the frame, the line and what differs.
replay_status replay_trace(const char* path, const replay_options& options, replay_summary& summary,
                           std::string& message);
// The replay of replay_trace without its reading of the whole piece first:
// `limit` records (replay_trace's count: all of them for a closed piece,
// else up to the last frame_end), from options.resume when given.  For a
// piece whose keyframe was restored exactly (natively, always).
replay_status replay_records_of(const char* path, const replay_options& options, uint64_t limit,
                                replay_summary& summary, std::string& message);
// Prints every record of the piece, one a line (the dump command).
replay_status dump_trace(const char* path, std::string& message);
