// What the compositor keeps of the registers for each line, whichever
// renderer composes it: BG2's reference points and steps, and the mosaic
// sizes.
#pragma once

// Keeps BG2's reference points and steps for this line.  A reference point
// register is compared with the value it held when the points were last
// loaded: while neither changes, the points advance by one line's steps.
// Runs on every visible line, composed or not.
void latch_bg2_affine();
// The mosaic sizes, from MOSAIC when BG2CNT asks for mosaic, else 0.
void latch_mosaic_sizes();
