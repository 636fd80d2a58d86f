// A layer switched on (BG0-BG3, OBJ), or forced blank switched off, shows
// three lines late: written for visible line E > 0 it takes effect from line
// E + 3, while lines E to E + 2 keep the old state.  Switched the other way
// it takes effect at once, and whatever is written for line 0 (in V-blank)
// takes effect from line 0.
#include "timing_complete/enable_latch.h"

#include <array>

namespace {

constexpr uint16_t forced_blank = 1u << 7;
constexpr uint16_t latched_bits = 0x1F80; // bits 7-12
constexpr int32_t first_latched_bit = 7;
constexpr int32_t latched_count = 6;
constexpr int32_t switch_on_delay = 3;
constexpr int32_t nothing_waits = -1;

// The bits in effect, and for each bit the line at which a switch towards
// showing was first seen (nothing_waits when none is waiting); `waiting` has
// the bits of those that wait.
uint16_t effective = 0;
uint16_t waiting = 0;
std::array<int32_t, latched_count> waiting_since = {};

// Bit 7 shows the picture when clear, bits 8-12 when set: in `value`, the
// bits that stand towards showing.
constexpr uint16_t showing(uint16_t value) { return static_cast<uint16_t>((value ^ forced_blank) & latched_bits); }

} // namespace

uint16_t latch_dispcnt(uint16_t written, int32_t line) {
    const uint16_t wanted = showing(written);
    const uint16_t now = showing(effective);
    // Mostly nothing changes, and nothing waits.
    if (wanted == now && waiting == 0) return static_cast<uint16_t>((written & ~latched_bits) | effective);
    uint16_t next = 0;
    for (int32_t k = 0; k < latched_count; ++k) {
        const uint16_t bit = static_cast<uint16_t>(1u << (first_latched_bit + k));
        if (!(wanted & bit)) {
            waiting_since[k] = nothing_waits; // towards hiding: at once
        } else if ((now & bit) || line == 0) {
            next |= bit;
            waiting_since[k] = nothing_waits;
        } else {
            if (waiting_since[k] == nothing_waits) waiting_since[k] = line;
            if (line >= waiting_since[k] + switch_on_delay) {
                next |= bit;
                waiting_since[k] = nothing_waits;
            }
        }
    }
    effective = static_cast<uint16_t>((next ^ forced_blank) & latched_bits);
    waiting = 0;
    for (int32_t k = 0; k < latched_count; ++k) {
        if (waiting_since[k] != nothing_waits) waiting |= static_cast<uint16_t>(1u << (first_latched_bit + k));
    }
    return static_cast<uint16_t>((written & ~latched_bits) | effective);
}

void reset_enable_latch() {
    effective = 0;
    waiting = 0;
    waiting_since.fill(nothing_waits);
}
