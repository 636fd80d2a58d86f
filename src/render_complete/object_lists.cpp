// The entries covering a line (object_lists.h).  The host may rewrite OAM
// between any two lines, so every call first compares the bits of
// attributes 0 and 1 that place a box on the lines (Y, the affine and
// double-size or disable bits, shape, size) with the copy the tops and
// heights were worked out from; then one subtraction and compare per entry
// (16 at a time in the SSE2 form) tells which boxes cover the line, once a
// mark of the lines any box covers has said that some box covers it.
#include "render_complete/object_lists.h"

#include <emmintrin.h>

#include <array>
#include <cstring>

#include "plugin/memory_map.h"
#include "plugin/state.h"

namespace {

constexpr uint32_t entries = oam_entries;
constexpr uint32_t entry_size = oam_entry_size;
static_assert(entry_size == 8, "the SSE2 compare takes two entries from 16 bytes of OAM");
// Attribute 0's Y, bits 8-9 and shape; attribute 1's size.
constexpr uint32_t placing_bits = 0xC000C3FFu;


// Attributes 0 and 1 of each entry (one little-endian word, attribute 0 in
// its low half) as the tops and heights were worked out from; only their
// placing bits are compared.  Kept packed, 4 entries to 16 bytes, so that a
// line's compare reads half as much as OAM and its copy would.
alignas(16) std::array<uint32_t, entries> placed = {};
alignas(16) std::array<uint8_t, entries> tops = {};
alignas(16) std::array<uint8_t, entries> box_heights = {}; // 0 to 128
// Bit l % 64 of word l / 64: some box covers the lines whose number is l
// modulo 256.
std::array<uint64_t, 4> covered_lines = {};
bool kept = false;

// A box's height by bits 8-9 of attribute 0 (plain, affine, disabled,
// affine double size) and shape * 4 + size.
int32_t box_height(uint32_t a0, uint32_t a1) {
    const int32_t h = obj_heights[(a0 >> attr_shape_shift) * 4 + (a1 >> (attr_size_shift - 16))];
    switch ((a0 >> 8) & 3u) {
    case 2: return 0;
    case 3: return 2 * h;
    default: return h;
    }
}

// Lines first to first + count - 1 (modulo 256, count <= 128) marked covered.
void mark_lines(uint32_t first, uint32_t count) {
    while (count != 0) {
        const uint32_t bit = first % 64, run = count < 64 - bit ? count : 64 - bit;
        covered_lines[first / 64 % 4] |= (run == 64 ? ~0ull : ((1ull << run) - 1)) << bit;
        first = (first + run) % 256;
        count -= run;
    }
}

void work_out(const uint8_t* oam) {
    covered_lines = {};
    for (uint32_t n = 0; n < entries; ++n) {
        uint32_t attributes;
        std::memcpy(&attributes, oam + entry_size * n, 4); // little-endian: attribute 0, then 1
        placed[n] = attributes;
        tops[n] = static_cast<uint8_t>(attributes & 0xFF);
        box_heights[n] = static_cast<uint8_t>(box_height(attributes & 0xFFFF, attributes >> 16));
        mark_lines(tops[n], box_heights[n]);
    }
    kept = true;
}

bool line_covered(int32_t line) {
    const uint32_t l = static_cast<uint32_t>(line) & 255u;
    return (covered_lines[l / 64] >> (l % 64) & 1u) != 0;
}

// The differences from `placed` are gathered over all entries and masked to
// the placing bits once, at the end.
bool moved_scalar(const uint8_t* oam) {
    uint32_t changed = 0;
    for (uint32_t n = 0; n < entries; ++n) {
        uint32_t attributes;
        std::memcpy(&attributes, oam + entry_size * n, 4);
        changed |= attributes ^ placed[n];
    }
    return (changed & placing_bits) != 0;
}

// Entries 4 k to 4 k + 3 (the 32 bytes of OAM from `offset`): their
// attributes 0 and 1, gathered from the first word of each 8-byte entry,
// against the packed copy.
__attribute__((target("sse2"))) inline __m128i difference(const uint8_t* oam, uint32_t offset) {
    const __m128 first = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(oam + offset)));
    const __m128 second = _mm_castsi128_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(oam + offset + 16)));
    const __m128i attributes = _mm_castps_si128(_mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0)));
    return _mm_xor_si128(attributes,
                         _mm_load_si128(reinterpret_cast<const __m128i*>(placed.data() + offset / entry_size)));
}

__attribute__((target("sse2"))) bool moved_sse2(const uint8_t* oam) {
    // Two chains of differences, 4 entries a step.
    __m128i c0 = _mm_setzero_si128(), c1 = _mm_setzero_si128();
    for (uint32_t offset = 0; offset < entries * entry_size; offset += 64) {
        c0 = _mm_or_si128(c0, difference(oam, offset));
        c1 = _mm_or_si128(c1, difference(oam, offset + 32));
    }
    const __m128i all = _mm_and_si128(_mm_or_si128(c0, c1), _mm_set1_epi32(static_cast<int>(placing_bits)));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(all, _mm_setzero_si128())) != 0xFFFF;
}

} // namespace

covering_entries entries_covering_scalar(const uint8_t* oam, int32_t line) {
    if (!kept || moved_scalar(oam)) work_out(oam);
    covering_entries c{};
    if (!line_covered(line)) return c;
    for (uint32_t n = 0; n < entries; ++n) {
        const uint32_t row = static_cast<uint32_t>(line - tops[n]) & 255u;
        c.words[n / 32] |= static_cast<uint32_t>(row < box_heights[n]) << (n % 32);
    }
    return c;
}

// The entries n to n + 15 whose box covers the line whose number is in every
// byte of l: bit k for entry n + k.
__attribute__((target("sse2"))) inline uint32_t covering16(__m128i l, uint32_t n) {
    const __m128i row = _mm_sub_epi8(l, _mm_load_si128(reinterpret_cast<const __m128i*>(&tops[n])));
    const __m128i h = _mm_load_si128(reinterpret_cast<const __m128i*>(&box_heights[n]));
    // row >= h exactly where max(row, h) is row.
    return static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(row, h), row))) ^ 0xFFFFu;
}

__attribute__((target("sse2"))) covering_entries entries_covering_sse2(const uint8_t* oam, int32_t line) {
    if (!kept || moved_sse2(oam)) work_out(oam);
    covering_entries c;
    if (!line_covered(line)) return covering_entries{};
    const __m128i l = _mm_set1_epi8(static_cast<char>(line & 255));
    for (uint32_t word = 0; word < 4; ++word) c.words[word] = covering16(l, 32 * word) | covering16(l, 32 * word + 16) << 16;
    return c;
}

covering_entries entries_covering(const uint8_t* oam, int32_t line) {
    return cpu_features.sse2 ? entries_covering_sse2(oam, line) : entries_covering_scalar(oam, line);
}
