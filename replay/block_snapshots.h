// Copies of the 256 KiB block as lines saw it, for the lines of one frame:
// a copy is taken only when the block differs from the last one taken, so
// that a frame whose host writes little between lines keeps few.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

struct block_snapshots {
    static constexpr size_t size = 0x40000;
    std::vector<std::unique_ptr<uint8_t[]>> copies;
    size_t used = 0; // copies[0, used) belong to the frame being kept

    void clear() { used = 0; }
    // The block as it stands now, as a kept copy.
    const uint8_t* keep(const uint8_t* block) {
        if (used > 0 && std::memcmp(copies[used - 1].get(), block, size) == 0) return copies[used - 1].get();
        if (used == copies.size()) copies.emplace_back(new uint8_t[size]);
        std::memcpy(copies[used].get(), block, size);
        return copies[used++].get();
    }
};
