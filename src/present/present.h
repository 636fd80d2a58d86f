// Frame presentation: frame skipping, colour conversion, pacing and the blit.
#pragma once

// Ends a frame (called by gpu_advance_line when the counter reaches 228).
void gpu_present_frame();
