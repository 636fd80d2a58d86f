// A piece that begins mid-session, restored into a real pixtrel.dll through
// its exports alone (the DLL's state is not reachable otherwise).
//
// The block is the host's: it is written whole.  frame_buffer, which a later
// picture shows wherever a frame leaves rows undrawn, is loaded by running a
// frame in mode 3, whose lines copy video RAM row by row into frame_buffer:
// video RAM holds the keyframe's frame_buffer for that frame.  aux_buffer
// is written only by the colour conversion (the whole picture, converted)
// and by blended rows, so it is loaded by a mode 3 frame with the colours
// truncated, from the keyframe's aux_buffer itself: exact when that is a
// converted picture (converting it again changes nothing), which the
// presented picture of that frame shows; otherwise it stays what the
// conversion made of it, and `limits` says so.  The skip counter is 0 after
// a presented frame and is brought to the keyframe's by running that many
// frames with the recorded frameskip, which are skipped and compose nothing.
// Last the block is written whole again (the frames changed its status
// registers and video RAM).
#pragma once

#include <cstdint>
#include <string>

#include "plugin_library.h"
#include "trace/trace_reader.h"
#include "ui/settings.h"

struct keyframe_exports {
    const plugin_library* lib;
    uint8_t* memory;   // the block, from gpu_get(0x206)
    HWND window;       // the replay window, 480 x 340
    // The target's own steps: settings through the dialog, the last
    // presented picture read back, the blits since the last call.
    bool (*apply_settings)(const plugin_settings& settings, std::string& error);
    bool (*picture)(int32_t scale, uint16_t* picture);
    int32_t (*presentations)();
};

// After gpu_init, and gpu_reset when the keyframe says running.  False with
// `error` when the DLL did not do what the loading relies on; `limits` gets
// a sentence for what could not be restored exactly ("" when all was).
bool load_keyframe(const keyframe_exports& x, const trace_keyframe& k, std::string& limits, std::string& error);
