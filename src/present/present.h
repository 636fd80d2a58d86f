// Frame presentation: frame skipping, colour conversion, pacing and the blit.
//
// The predicates below are the presentation's rules of frame skipping and of
// the blit: present.cpp defines them and follows them, the line compositors
// ask the first, and the debug build's recorder asks them to know which
// lines are composed and which frames reach the window.
#pragma once

#include <cstdint>

#include "platform/platform.h"

// Ends a frame (called by gpu_advance_line when the counter reaches 228).
void gpu_present_frame();

// The frame being drawn is the one of every frameskip + 1 that is presented:
// its visible lines are composed, the others' are not.
bool frame_is_composed();
// The frame ending now is presented.  The presentation asks after its
// frame-end notice, whose handler may have changed the settings.
bool frame_will_be_presented();
// After gpu_present_frame: it presented the frame it ended.
bool frame_was_presented();
// The picture is stretched over the client area (output scale 2), not blitted
// at its natural size.
bool picture_is_stretched();
// The rows of the client area the stretched picture covers: all but the
// bottom ones, left to the host; none (0 or less) when the client area is no
// higher than those.
int32_t stretched_picture_rows(const pt_rect& client);
