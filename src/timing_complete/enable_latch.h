// The delay of DISPCNT's layer enables: which of bits 7-12 (forced blank,
// BG0-BG3, OBJ) are in effect for each visible line.
#pragma once

#include <cstdint>

// DISPCNT as written, with bits 7-12 replaced by the ones in effect for
// visible line `line` (0-159).  Called once for every visible line, in order,
// whether or not the frame is composed, so that the delay counts the lines of
// skipped frames alike.
uint16_t latch_dispcnt(uint16_t written, int32_t line);
// After gpu_reset: every bit in effect as written, nothing waiting.
void reset_enable_latch();
