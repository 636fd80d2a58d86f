// Which OAM entries' boxes cover a line, for the sprite fill: kept from the
// top line and box height of each entry, which are worked out again only
// when attribute 0 or 1 of some entry changes in a bit they depend on.
#pragma once

#include <cstdint>

// The entries whose box covers `line` ((line - Y) mod 256 below the box's
// height; no box for shape 3 and for a disabled sprite): bit n % 32 of
// word n / 32 for entry n.  SSE2 when the processor has it.
struct covering_entries {
    uint32_t words[4];
};
covering_entries entries_covering(const uint8_t* oam, int32_t line);
// The scalar and SSE2 forms, with identical results; entries_covering
// picks one by cpu_features, so that the differential tests run both.
covering_entries entries_covering_scalar(const uint8_t* oam, int32_t line);
covering_entries entries_covering_sse2(const uint8_t* oam, int32_t line);
