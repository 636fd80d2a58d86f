// The complete differential target's input: one line of the complete
// renderer, as bytes.
//
//   [0, 88)       I/O registers 0x00-0x57 (DISPCNT to BLDY)
//   88            the line (mod 160)
//   89            the dialog's shown layers (shown_* bits)
//   [90, 92)      DISPCNT bits 7-12 of the line input, XORed onto the
//                 block's: the enable latch's effect
//   [92, 108)     the affine counters BG2 X, BG2 Y, BG3 X, BG3 Y (28-bit)
//   [108, 1132)   OAM
//   then patches: area (byte: even = palettes 0x1C000-0x1C3FF, odd = video
//                 RAM 0x00000-0x17FFF), offset (3 bytes, within the area),
//                 length (byte), the bytes.
// What the input leaves out keeps the background every run starts from: a
// fixed pseudo-random video RAM (one byte in four 0), palettes and OAM, the
// registers 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "render_complete/complete_line.h"

namespace complete_program {

constexpr uint32_t block_size = 0x40000;
constexpr uint32_t io = 0x1D000, oam = 0x20000, palettes = 0x1C000, palettes_size = 0x400, vram_size = 0x18000;
constexpr size_t io_bytes = 88, header = 108, oam_bytes = 1024;

// The background every run starts from.
inline void fill_background(uint8_t* block) {
    std::memset(block, 0, block_size);
    uint32_t s = 0x9E3779B9u;
    auto next = [&] {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    };
    for (uint32_t i = 0; i < vram_size; ++i) {
        const uint32_t r = next();
        block[i] = (r & 3) == 0 ? 0 : static_cast<uint8_t>(r >> 8);
    }
    for (uint32_t i = 0; i < palettes_size; ++i) block[palettes + i] = static_cast<uint8_t>(next());
    for (uint32_t i = 0; i < oam_bytes; ++i) block[oam + i] = static_cast<uint8_t>(next());
}

inline int32_t counter_at(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return static_cast<int32_t>(v << 4) >> 4;
}

// A patched range of the block, to be put back after the run.
struct range {
    uint32_t offset, length;
};

// Applies `data` to `block` (holding the background) and gives the line's
// input; the ranges written go to `written` (at most `max_written`; the
// I/O registers and OAM always, not listed).
inline complete_line_input apply(const uint8_t* data, size_t size, uint8_t* block, range* written,
                                 size_t max_written, size_t& written_count) {
    uint8_t head[header] = {};
    std::memcpy(head, data, size < header ? size : header);
    std::memcpy(block + io, head, io_bytes);
    if (size > header) std::memcpy(block + oam, data + header, size - header < oam_bytes ? size - header : oam_bytes);
    written_count = 0;
    for (size_t at = header + oam_bytes; at + 5 <= size && written_count < max_written;) {
        const bool vram = (data[at] & 1) != 0;
        const uint32_t area = vram ? 0 : palettes, limit = vram ? vram_size : palettes_size;
        const uint32_t offset = (data[at + 1] | data[at + 2] << 8 | data[at + 3] << 16) % limit;
        uint32_t length = data[at + 4];
        at += 5;
        if (length > size - at) length = static_cast<uint32_t>(size - at);
        if (length > limit - offset) length = limit - offset;
        std::memcpy(block + area + offset, data + at, length);
        written[written_count++] = {area + offset, length};
        at += length;
    }
    complete_line_input in{};
    in.block = block;
    in.line = head[88] % 160;
    in.shown_layers = head[89];
    const uint16_t dispcnt = static_cast<uint16_t>(head[0] | head[1] << 8);
    const uint16_t flips = static_cast<uint16_t>((head[90] | head[91] << 8) & 0x1F80);
    in.dispcnt = static_cast<uint16_t>(dispcnt ^ flips);
    in.affine_x[0] = counter_at(head + 92);
    in.affine_y[0] = counter_at(head + 96);
    in.affine_x[1] = counter_at(head + 100);
    in.affine_y[1] = counter_at(head + 104);
    return in;
}

} // namespace complete_program
