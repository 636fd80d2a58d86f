// The pixel arithmetic of the colour effects, each kernel in three forms
// with identical results: the plain scalar formula, a 64-bit MMX form (4
// pixels a step, the MMX state cleared before it returns) and a 128-bit SSE2
// form (8 pixels a step).  Every formula works on the three 5-bit fields of
// an RGB555 value separately; bit 15 of an input is dropped and bit 15 of
// every result is 0.  No intermediate value exceeds 16 bits, which is what
// lets the packed 16-bit lanes give exactly the scalar result.
#pragma once

#include <cstdint>

// Alpha blend, for each of `count` pixels and each field, with a the field of
// top[i] and b the field of below[i]:
//   below[i] := min(31, ((a * eva) >> 4) + ((b * evb) >> 4))
// eva and evb are 0 to 31.  The MMX form needs count to be a multiple of 4;
// the SSE2 form a multiple of 8 and both rows on 16-byte boundaries.
void blend_row_scalar(const uint16_t* top, uint16_t* below, int32_t count, int32_t eva, int32_t evb);
void blend_row_mmx(const uint16_t* top, uint16_t* below, int32_t count, int32_t eva, int32_t evb);
void blend_row_sse2(const uint16_t* top, uint16_t* below, int32_t count, int32_t eva, int32_t evb);

enum class brightness_direction { increase, decrease };

// The brightness of `count` palette entries, from `source` into `target`,
// for each field x:
//   increase: x + (((31 - x) * evy) >> 4)
//   decrease: x - ((x * evy) >> 4)
// evy is 0 to 31; 17 to 31 act exactly as 16 (white or black), so every field
// stays within 0-31.  No alignment is needed; the MMX form needs count to be a
// multiple of 4, the SSE2 form a multiple of 8.
void brighten_palette_scalar(const uint16_t* source, uint16_t* target, int32_t count, int32_t evy,
                             brightness_direction direction);
void brighten_palette_mmx(const uint16_t* source, uint16_t* target, int32_t count, int32_t evy,
                          brightness_direction direction);
void brighten_palette_sse2(const uint16_t* source, uint16_t* target, int32_t count, int32_t evy,
                           brightness_direction direction);

// EVY as the brightness formulas use it.
constexpr int32_t effective_evy(int32_t evy) { return evy > 16 ? 16 : evy; }
