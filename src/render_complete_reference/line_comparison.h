// The complete renderer's results against its reference's, line by line:
// the first column where two sprite line buffers, or two composed rows,
// differ, and a line of text that names it.  The native replay tool's
// `compare`, the differential tests and the differential fuzz target all
// compare through these.  Header-only and allocation-free.
#pragma once

#include <cstdint>
#include <cstdio>

#include "render_complete/complete_line.h"

// The comparison's own loops carry no coverage instrumentation: the fuzzer
// learns nothing from them.
#if defined(__clang__)
#define PIXTREL_COMPLETE_DIFF_NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define PIXTREL_COMPLETE_DIFF_NO_COVERAGE
#endif

namespace complete_diff {

struct difference {
    const char* what = nullptr; // nullptr: none
    int32_t pixel = -1;
    uint32_t got = 0, want = 0;
};

// The first column of a line buffer where `got` differs from the
// reference's `want`, in its colour index or its attribute bits.
PIXTREL_COMPLETE_DIFF_NO_COVERAGE inline difference compare_objects(const complete_obj_line& got,
                                                                    const complete_obj_line& want) {
    for (int32_t x = 0; x < 240; ++x) {
        if (got.index[x] != want.index[x]) return {"the sprite line's colour indices", x, got.index[x], want.index[x]};
        if (got.attr[x] != want.attr[x]) return {"the sprite line's attributes", x, got.attr[x], want.attr[x]};
    }
    return {};
}

// The first pixel of a composed row where `got` differs from the
// reference's `want`.
PIXTREL_COMPLETE_DIFF_NO_COVERAGE inline difference compare_rows(const uint16_t* got, const uint16_t* want) {
    for (int32_t x = 0; x < 240; ++x) {
        if (got[x] != want[x]) return {"the composed row", x, got[x], want[x]};
    }
    return {};
}

// "line L, <what>: first difference at pixel x: 0x.., reference 0x..".
inline void describe(const difference& d, int32_t line, char* text, std::size_t size) {
    std::snprintf(text, size, "line %d, %s: first difference at pixel %d: 0x%04X, reference 0x%04X",
                  static_cast<int>(line), d.what, static_cast<int>(d.pixel), static_cast<unsigned>(d.got),
                  static_cast<unsigned>(d.want));
}

} // namespace complete_diff
