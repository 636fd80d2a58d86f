// The entries covering a line (object_lists.h).  The host may rewrite OAM
// between any two lines, so every call first compares the bits of
// attributes 0 and 1 that place a box on the lines (Y, the affine and
// double-size or disable bits, shape, size) with the copy the tops and
// heights were worked out from; then one subtraction and compare per entry
// (16 at a time in the SSE2 form) tells which boxes cover the line.
#include "render_complete/object_lists.h"

#include <emmintrin.h>

#include <array>
#include <cstring>

#include "plugin/state.h"

namespace {

constexpr uint32_t entries = 128;
constexpr uint32_t entry_size = 8;
// Attribute 0's Y, bits 8-9 and shape; attribute 1's size.
constexpr uint32_t placing_bits = 0xC000C3FFu;

constexpr int32_t heights[16] = {8, 16, 32, 64, 8, 8, 16, 32, 16, 32, 32, 64, 0, 0, 0, 0};

// Attributes 0 and 1 of each entry as the tops and heights were worked out
// from, masked to the placing bits, in OAM's layout (the entry's other four
// bytes kept 0).
alignas(16) std::array<uint32_t, 2 * entries> placed = {};
alignas(16) std::array<uint8_t, entries> tops = {};
alignas(16) std::array<uint8_t, entries> box_heights = {}; // 0 to 128
bool kept = false;

// A box's height by bits 8-9 of attribute 0 (plain, affine, disabled,
// affine double size) and shape * 4 + size.
int32_t box_height(uint32_t a0, uint32_t a1) {
    const int32_t h = heights[(a0 >> 14) * 4 + (a1 >> 14)];
    switch ((a0 >> 8) & 3u) {
    case 2: return 0;
    case 3: return 2 * h;
    default: return h;
    }
}

void work_out(const uint8_t* oam) {
    for (uint32_t n = 0; n < entries; ++n) {
        uint32_t attributes;
        std::memcpy(&attributes, oam + entry_size * n, 4); // little-endian: attribute 0, then 1
        placed[2 * n] = attributes & placing_bits;
        placed[2 * n + 1] = 0;
        tops[n] = static_cast<uint8_t>(attributes & 0xFF);
        box_heights[n] = static_cast<uint8_t>(box_height(attributes & 0xFFFF, attributes >> 16));
    }
    kept = true;
}

bool moved_scalar(const uint8_t* oam) {
    uint32_t changed = 0;
    for (uint32_t n = 0; n < entries; ++n) {
        uint32_t attributes;
        std::memcpy(&attributes, oam + entry_size * n, 4);
        changed |= (attributes & placing_bits) ^ placed[2 * n];
    }
    return changed != 0;
}

__attribute__((target("sse2"))) bool moved_sse2(const uint8_t* oam) {
    const __m128i mask = _mm_set_epi32(0, static_cast<int>(placing_bits), 0, static_cast<int>(placing_bits));
    // Two chains of differences, 4 entries a step.
    __m128i changed_even = _mm_setzero_si128(), changed_odd = _mm_setzero_si128();
    for (uint32_t n = 0; n < entries; n += 4) {
        const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(oam + entry_size * n));
        const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(oam + entry_size * (n + 2)));
        const __m128i* was = reinterpret_cast<const __m128i*>(&placed[2 * n]);
        changed_even = _mm_or_si128(changed_even, _mm_xor_si128(_mm_and_si128(first, mask), _mm_load_si128(was)));
        changed_odd = _mm_or_si128(changed_odd, _mm_xor_si128(_mm_and_si128(second, mask), _mm_load_si128(was + 1)));
    }
    const __m128i all = _mm_or_si128(changed_even, changed_odd);
    return _mm_movemask_epi8(_mm_cmpeq_epi8(all, _mm_setzero_si128())) != 0xFFFF;
}

} // namespace

covering_entries entries_covering_scalar(const uint8_t* oam, int32_t line) {
    if (!kept || moved_scalar(oam)) work_out(oam);
    covering_entries c{};
    for (uint32_t n = 0; n < entries; ++n) {
        const uint32_t row = static_cast<uint32_t>(line - tops[n]) & 255u;
        c.words[n / 32] |= static_cast<uint32_t>(row < box_heights[n]) << (n % 32);
    }
    return c;
}

__attribute__((target("sse2"))) covering_entries entries_covering_sse2(const uint8_t* oam, int32_t line) {
    if (!kept || moved_sse2(oam)) work_out(oam);
    covering_entries c{};
    const __m128i l = _mm_set1_epi8(static_cast<char>(line & 255));
    for (uint32_t n = 0; n < entries; n += 16) {
        const __m128i row = _mm_sub_epi8(l, _mm_load_si128(reinterpret_cast<const __m128i*>(&tops[n])));
        const __m128i h = _mm_load_si128(reinterpret_cast<const __m128i*>(&box_heights[n]));
        // row >= h exactly where max(row, h) is row.
        const __m128i outside = _mm_cmpeq_epi8(_mm_max_epu8(row, h), row);
        const uint32_t inside = static_cast<uint32_t>(~_mm_movemask_epi8(outside)) & 0xFFFFu;
        c.words[n / 32] |= inside << (n % 32);
    }
    return c;
}

covering_entries entries_covering(const uint8_t* oam, int32_t line) {
    return cpu_features.sse2 ? entries_covering_sse2(oam, line) : entries_covering_scalar(oam, line);
}
