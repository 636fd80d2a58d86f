// A memory block written by hand for the explaining pass's stories: all
// zero, 16-bit values put little-endian, registers by their offset in the
// I/O area (the offsets of plugin/memory_map.h).
#pragma once

#include <cstdint>
#include <vector>

#include "plugin/memory_map.h"

struct hand_made_block {
    std::vector<uint8_t> block = std::vector<uint8_t>(gpu_memory_size, 0);

    void put16(uint32_t at, uint16_t v) {
        block[at] = static_cast<uint8_t>(v);
        block[at + 1] = static_cast<uint8_t>(v >> 8);
    }
    void reg(uint32_t r, uint16_t v) { put16(io_offset + r, v); }
};
