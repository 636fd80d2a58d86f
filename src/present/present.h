// Frame presentation: frame skipping, colour conversion, pacing and the blit.
//
// The predicates below are the plug-in's rules of frame skipping and of the
// blit, used by the plug-in itself and asked by the debug build's recorder,
// which must know which lines are composed and which frames reach the
// window.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "plugin/state.h"
#include "ui/settings.h"

// Ends a frame (called by gpu_advance_line when the counter reaches 228).
void gpu_present_frame();

// The frame being drawn is the one of every frameskip + 1 that is presented:
// its visible lines are composed, the others' are not.  The skip counter
// counts the frames ended since the last presented one.
inline bool frame_is_composed() { return skip_counter == gpu_settings.frameskip; }

// The frame ending now is presented.  The presentation asks after its
// frame-end notice, whose handler may have changed the settings; a frameskip
// lowered below the counter presents at once.
inline bool frame_will_be_presented() { return skip_counter >= gpu_settings.frameskip; }

// After gpu_present_frame: it presented the frame it ended.  It starts the
// skip counter again at a presented frame, and only there.
inline bool frame_was_presented() { return skip_counter == 0; }

// The picture is stretched over the client area (output scale 2), not blitted
// at its natural size.
inline bool picture_is_stretched() { return gpu_settings.output_scale != 1; }

// The rows of the client area the stretched picture
// covers: all but the bottom 20, left to the host.  None (0 or less) when
// the client area is no higher than those.
constexpr int32_t stretch_bottom_margin = 20;
inline int32_t stretched_picture_rows(const pt_rect& client) { return client.bottom - stretch_bottom_margin; }
