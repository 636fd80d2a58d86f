// Exhaustive proof that the scalar, MMX and SSE2 forms of the "Truncated
// (GBA)" conversion agree with the per-channel rule, shared by the native
// tests and the 32-bit tests under Wine.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "present/convert.h"

namespace convert_proofs {

// The rule channel by channel: black stays black; any other colour with
// bit 15 clear gets 13 + v/2 in each channel; a pixel with bit 15 set gets
// v/2.  Bit 15 of the result is 0.
inline uint16_t convert_reference(uint16_t p) {
    if (p == 0) return 0;
    const int lift = (p & 0x8000) ? 0 : 13;
    int out = 0;
    for (int shift = 0; shift <= 10; shift += 5) out += (lift + ((p >> shift) & 31) / 2) << shift;
    return static_cast<uint16_t>(out);
}

using convert_kernel = void (*)(const uint16_t*, uint16_t*, int32_t);

struct convert_form {
    const char* name;
    convert_kernel run;
};

inline const convert_form convert_forms[] = {
    {"scalar", convert_pixels_scalar}, {"mmx", convert_pixels_mmx}, {"sse2", convert_pixels_sse2}};

// All 65,536 pixel values in one aligned run.
inline void prove_conversion(const convert_form& form) {
    alignas(16) static uint16_t source[65536];
    alignas(16) static uint16_t target[65536];
    for (int i = 0; i < 65536; ++i) {
        source[i] = static_cast<uint16_t>(i);
        target[i] = 0xDEAD;
    }
    form.run(source, target, 65536);
    long mismatches = 0;
    std::string first;
    for (int i = 0; i < 65536; ++i) {
        const uint16_t want = convert_reference(source[i]);
        if (target[i] == want) continue;
        if (mismatches++ == 0) {
            std::ostringstream s;
            s << std::hex << source[i] << ": got " << target[i] << ", want " << want;
            first = s.str();
        }
    }
    EXPECT_EQ(mismatches, 0) << form.name << ", first: " << first;
}

} // namespace convert_proofs
