// The "Truncated (GBA)" colour conversion, which imitates the handheld's
// screen: each pixel p becomes
//   ((p AND 0x7BDE) >> 1) + 0x35AD   when p, read as a signed 16-bit number, is > 0
//   (p AND 0x7BDE) >> 1              otherwise
// in 16 bits.  The mask clears the lowest bit of every 5-bit channel and
// bit 15, so the shift halves each channel without spilling into the next;
// 0x35AD adds 13 to each channel.  Black stays black, any other colour with
// bit 15 clear gets channels 13 + v/2 (at most 28, so no carry), and a pixel
// with bit 15 set gets channels v/2.
//
// Three forms with identical results.  The MMX form needs count to be a
// multiple of 4; the SSE2 form a multiple of 8 and both arrays on 16-byte
// boundaries.
#pragma once

#include <cstdint>

constexpr uint16_t convert_mask = 0x7BDE;
constexpr uint16_t convert_lift = 0x35AD;

void convert_pixels_scalar(const uint16_t* source, uint16_t* target, int32_t count);
void convert_pixels_mmx(const uint16_t* source, uint16_t* target, int32_t count);
void convert_pixels_sse2(const uint16_t* source, uint16_t* target, int32_t count);

// Converts the whole of frame_buffer into aux_buffer, on the widest path that
// cpu_features allows.
void gpu_convert_frame();
