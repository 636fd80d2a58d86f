// Benchmark scenes, built in code into the plug-in's shared memory block.
//
// Each builder writes video RAM, palette RAM, OAM and the display registers
// of one scene into the 256 KiB block that gpu_get(0x206) returns, exactly as
// a host writes them for an emulated game.  Call a builder right after
// gpu_reset (the block cleared, every sprite parked at Y = 160).  The data
// comes from a fixed pseudo-random sequence, so every run draws the same
// pictures.  Header-only and free of the plug-in's internals: the native
// benchmarks, the allocation test and the Win32 demo host all use it.
#pragma once

#include <cstdint>
#include <cstring>

#include "pixtrel/pixtrel.h"

namespace pixtrel_bench {

// xorshift32: a small fixed sequence of pseudo-random words.
struct scene_rng {
    uint32_t state;
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    uint32_t below(uint32_t n) { return next() % n; }
};

// I/O register offsets (from the start of the I/O area).
enum : uint32_t {
    io_dispcnt = 0x000,
    io_bg0cnt = 0x008,
    io_bg0hofs = 0x010,
    io_bg0vofs = 0x012,
    io_bg2pa = 0x020,
    io_bg2pb = 0x022,
    io_bg2pc = 0x024,
    io_bg2pd = 0x026,
    io_bg2x = 0x028,
    io_bg2y = 0x02C,
    io_mosaic = 0x04C,
    io_bldcnt = 0x050,
    io_bldalpha = 0x052,
    io_bldy = 0x054
};

inline void put16(uint8_t* memory, uint32_t offset, uint16_t value) { std::memcpy(memory + offset, &value, 2); }
inline void put32(uint8_t* memory, uint32_t offset, uint32_t value) { std::memcpy(memory + offset, &value, 4); }
inline void io16(uint8_t* memory, uint32_t reg, uint16_t value) { put16(memory, PIXTREL_IO + reg, value); }
inline void io32(uint8_t* memory, uint32_t reg, uint32_t value) { put32(memory, PIXTREL_IO + reg, value); }

// 256 random RGB555 colours.
inline void fill_palette(uint8_t* memory, uint32_t offset, scene_rng& rng) {
    for (uint32_t i = 0; i < 256; ++i) put16(memory, offset + 2 * i, static_cast<uint16_t>(rng.next() & 0x7FFF));
}

// Bytes of tile data, about one in `zero_one_in` of them 0 (a transparent
// pixel of a 256-colour tile).
inline void fill_tile_bytes(uint8_t* memory, uint32_t begin, uint32_t end, scene_rng& rng, uint32_t zero_one_in) {
    for (uint32_t i = begin; i < end; ++i) {
        const uint32_t r = rng.next();
        memory[i] = (r % zero_one_in == 0) ? 0 : static_cast<uint8_t>(1 + (r >> 8) % 255);
    }
}

// A 32 x 32 tile map in screen base block `block`: random tiles below
// `tile_limit` and random palette banks.
inline void fill_map(uint8_t* memory, uint32_t block, uint32_t tile_limit, scene_rng& rng) {
    const uint32_t base = PIXTREL_VRAM + block * 0x800;
    for (uint32_t i = 0; i < 32 * 32; ++i) {
        const uint32_t tile = rng.below(tile_limit);
        const uint32_t bank = rng.below(16);
        put16(memory, base + 2 * i, static_cast<uint16_t>(tile | (bank << 12)));
    }
}

// 128 sprites of every shape and size, all on screen: 16- and 256-colour
// alternately, every third one flipped, sizes cycling through the 12 shapes.
inline void place_sprites(uint8_t* memory, scene_rng& rng) {
    static constexpr int32_t widths[12] = {8, 16, 32, 64, 16, 32, 32, 64, 8, 8, 16, 32};
    static constexpr int32_t heights[12] = {8, 16, 32, 64, 8, 8, 16, 32, 16, 32, 32, 64};
    fill_palette(memory, PIXTREL_OBJ_PALETTE, rng);
    fill_tile_bytes(memory, PIXTREL_OBJ_TILES, PIXTREL_OBJ_TILES + 0x8000, rng, 4);
    for (uint32_t n = 0; n < 128; ++n) {
        const uint32_t kind = n % 12;
        const uint32_t shape = kind / 4, size = kind % 4;
        const uint32_t x = rng.below(static_cast<uint32_t>(240 - widths[kind] + 1));
        const uint32_t y = rng.below(static_cast<uint32_t>(160 - heights[kind] + 1));
        const bool colours_256 = (n % 2) == 1;
        const bool flip = (n % 3) == 0;
        const uint16_t attr0 = static_cast<uint16_t>(y | (colours_256 ? 1u << 13 : 0u) | (shape << 14));
        const uint16_t attr1 = static_cast<uint16_t>(x | (flip ? 1u << 12 : 0u) | (size << 14));
        const uint16_t attr2 = static_cast<uint16_t>(rng.below(768) | (rng.below(16) << 12));
        const uint32_t entry = PIXTREL_OAM + 8 * n;
        put16(memory, entry, attr0);
        put16(memory, entry + 2, attr1);
        put16(memory, entry + 4, attr2);
    }
}

// Four text backgrounds on maps in screen blocks 28-31 (0xE000-0xFFFF),
// priorities 0-3 (drawn BG3, BG2, BG1, BG0), every scroll an odd amount.
inline void tiled_backgrounds(uint8_t* memory, scene_rng& rng, bool colours_256) {
    fill_palette(memory, PIXTREL_BG_PALETTE, rng);
    fill_tile_bytes(memory, PIXTREL_VRAM, PIXTREL_VRAM + 0xE000, rng, colours_256 ? 4 : 16);
    static constexpr uint16_t hofs[4] = {3, 77, 131, 201};
    static constexpr uint16_t vofs[4] = {5, 19, 37, 99};
    for (uint32_t n = 0; n < 4; ++n) {
        // Tiles that stay below the maps: 256-colour ones from char block 0
        // or 1, 16-colour ones from char blocks 0-3.
        const uint32_t char_block = colours_256 ? n % 2 : n;
        const uint32_t tile_limit = colours_256 ? 512 : 256;
        fill_map(memory, 28 + n, tile_limit, rng);
        const uint16_t cnt =
            static_cast<uint16_t>(n | (char_block << 2) | (colours_256 ? 1u << 7 : 0u) | ((28 + n) << 8));
        io16(memory, io_bg0cnt + 2 * n, cnt);
        io16(memory, io_bg0hofs + 4 * n, hofs[n]);
        io16(memory, io_bg0vofs + 4 * n, vofs[n]);
    }
}

// (1) Mode 0, four 256-colour backgrounds, BG1 alpha-blended over BG2, 128
// sprites.
inline void scene_loaded_tiled(uint8_t* memory) {
    scene_rng rng{0x1234567u};
    tiled_backgrounds(memory, rng, true);
    place_sprites(memory, rng);
    io16(memory, io_bldcnt, static_cast<uint16_t>((1u << 1) | (1u << 6) | (1u << (8 + 2))));
    io16(memory, io_bldalpha, static_cast<uint16_t>(10 | (6 << 8)));
    io16(memory, io_dispcnt, 0x0000 | 0x0F00 | 0x1000);
}

// (2) Mode 0, four 256-colour backgrounds, all under brightness decrease.
inline void scene_brightness_fade(uint8_t* memory) {
    scene_rng rng{0x2345678u};
    tiled_backgrounds(memory, rng, true);
    io16(memory, io_bldcnt, static_cast<uint16_t>(0x0F | (3u << 6)));
    io16(memory, io_bldy, 8);
    io16(memory, io_dispcnt, 0x0000 | 0x0F00);
}

// The fade goes on: EVY 0 to 16 and round again, one step a frame.
inline void step_brightness_fade(uint8_t* memory, uint32_t frame) {
    io16(memory, io_bldy, static_cast<uint16_t>(frame % 17));
}

// (3) Mode 0, four 16-colour backgrounds.
inline void scene_tiled_16(uint8_t* memory) {
    scene_rng rng{0x3456789u};
    tiled_backgrounds(memory, rng, false);
    io16(memory, io_dispcnt, 0x0000 | 0x0F00);
}

// (4) Mode 3: a 240 x 160 bitmap of random colours.
inline void scene_mode3(uint8_t* memory) {
    scene_rng rng{0x456789Au};
    for (uint32_t i = 0; i < 240 * 160; ++i)
        put16(memory, PIXTREL_VRAM + 2 * i, static_cast<uint16_t>(rng.next() & 0x7FFF));
    io16(memory, io_dispcnt, 3 | 0x0400);
}

inline void mode4_bitmaps(uint8_t* memory, scene_rng& rng) {
    fill_palette(memory, PIXTREL_BG_PALETTE, rng);
    fill_tile_bytes(memory, PIXTREL_VRAM, PIXTREL_VRAM + 0x14000, rng, 256);
}

// A rotation by about 9 degrees with a zoom of 4/3, its reference point set
// so that most of the picture comes from inside the bitmap.
inline void rotate_and_scale(uint8_t* memory) {
    io16(memory, io_bg2pa, static_cast<uint16_t>(-64));
    io16(memory, io_bg2pb, static_cast<uint16_t>(-40));
    io16(memory, io_bg2pc, 40);
    io16(memory, io_bg2pd, static_cast<uint16_t>(-64));
    io32(memory, io_bg2x, 20u << 8);
    io32(memory, io_bg2y, 10u << 8);
}

// (4) Mode 4 rotated and scaled through the BG2 affine registers.
inline void scene_mode4_affine(uint8_t* memory) {
    scene_rng rng{0x56789ABu};
    mode4_bitmaps(memory, rng);
    rotate_and_scale(memory);
    io16(memory, io_dispcnt, 4 | 0x0400);
}

// (4) Mode 4 with 4 x 4 mosaic blocks.
inline void scene_mode4_mosaic(uint8_t* memory) {
    scene_rng rng{0x6789ABCu};
    mode4_bitmaps(memory, rng);
    io16(memory, io_bg0cnt + 4, 1u << 6);
    io16(memory, io_mosaic, 0x33);
    io16(memory, io_dispcnt, 4 | 0x0400);
}

// (4) Mode 5 (160 x 128 bitmap) rotated and scaled.
inline void scene_mode5_affine(uint8_t* memory) {
    scene_rng rng{0x789ABCDu};
    for (uint32_t i = 0; i < 2 * 160 * 128; ++i)
        put16(memory, PIXTREL_VRAM + 2 * i, static_cast<uint16_t>(rng.next() & 0x7FFF));
    rotate_and_scale(memory);
    io16(memory, io_dispcnt, 5 | 0x0400);
}

struct scene_info {
    const char* name;
    void (*build)(uint8_t* memory);
    void (*step)(uint8_t* memory, uint32_t frame); // per frame, or null
    int32_t layer_frames; // 240 x 160 layers of 16-bit pixels the scene must write
};

inline constexpr scene_info scenes[] = {
    {"loaded_tiled", scene_loaded_tiled, nullptr, 4},
    {"brightness_fade", scene_brightness_fade, step_brightness_fade, 4},
    {"tiled_16", scene_tiled_16, nullptr, 4},
    {"mode3", scene_mode3, nullptr, 1},
    {"mode4_affine", scene_mode4_affine, nullptr, 1},
    {"mode4_mosaic", scene_mode4_mosaic, nullptr, 1},
    {"mode5_affine", scene_mode5_affine, nullptr, 1},
};

} // namespace pixtrel_bench
