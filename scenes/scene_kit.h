// The scene kit: the display scenes built in code, in one place, for the
// tests, the benchmarks, the fuzz seeds, the soak and the demo's bench mode.
//
// A scene is a recipe of what a host writes into the plug-in's 256 KiB
// memory block for an emulated game: display registers, palettes, tile data,
// maps, sprites and bitmaps.  Each recipe writes through a sink:
//   memory_sink  writes into a memory block (right after gpu_reset: the block
//                cleared, every sprite parked at Y = 160), drawing every
//                byte from a fixed pseudo-random sequence, so that every run
//                draws the same pictures;
// and any other type with the same six operations can take the recipe
// elsewhere (the fuzz seeds turn it into a frame program).
//
// Header-only and plain: only <cstdint>, <cstring> and pixtrel/pixtrel.h, so
// that MinGW hosts use it as the native tests do.
#pragma once

#include <cstdint>
#include <cstring>

#include "pixtrel/pixtrel.h"

namespace scene_kit {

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
    io_dispstat = 0x004,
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
    io_bldy = 0x054,
    io_ie = 0x200
};

inline void put16(uint8_t* memory, uint32_t offset, uint16_t value) { std::memcpy(memory + offset, &value, 2); }
inline void put32(uint8_t* memory, uint32_t offset, uint32_t value) { std::memcpy(memory + offset, &value, 4); }
inline uint16_t get16(const uint8_t* memory, uint32_t offset) {
    uint16_t v;
    std::memcpy(&v, memory + offset, 2);
    return v;
}

// Writes a recipe into a memory block.  Each operation draws from its own
// sequence, started from its seed.
struct memory_sink {
    uint8_t* memory;

    void reg16(uint32_t reg, uint16_t value) { put16(memory, PIXTREL_IO + reg, value); }
    void reg32(uint32_t reg, uint32_t value) { put32(memory, PIXTREL_IO + reg, value); }

    // 256 random RGB555 colours: the BG palette, or the OBJ palette.
    void palette(bool obj, uint32_t seed) {
        scene_rng rng{seed};
        const uint32_t offset = obj ? PIXTREL_OBJ_PALETTE : PIXTREL_BG_PALETTE;
        for (uint32_t i = 0; i < 256; ++i) put16(memory, offset + 2 * i, static_cast<uint16_t>(rng.next() & 0x7FFF));
    }
    // Bytes [offset, offset + length) of tile data, about one in
    // `zero_one_in` of them 0 (a transparent 256-colour pixel); none when
    // zero_one_in is 0.
    void tile_bytes(uint32_t offset, uint32_t length, uint32_t seed, uint32_t zero_one_in) {
        scene_rng rng{seed};
        for (uint32_t i = offset; i < offset + length; ++i) {
            const uint32_t r = rng.next();
            memory[i] = (zero_one_in != 0 && r % zero_one_in == 0) ? 0 : static_cast<uint8_t>(1 + (r >> 8) % 255);
        }
    }
    // `count` random RGB555 words from `offset`: a direct-colour bitmap.
    void colours(uint32_t offset, uint32_t count, uint32_t seed) {
        scene_rng rng{seed};
        for (uint32_t i = 0; i < count; ++i) put16(memory, offset + 2 * i, static_cast<uint16_t>(rng.next() & 0x7FFF));
    }
    // A 32 x 32 tile map in screen base block `block`: random tiles below
    // `tile_limit` and random palette banks.
    void map(uint32_t block, uint32_t tile_limit, uint32_t seed) {
        scene_rng rng{seed};
        const uint32_t base = PIXTREL_VRAM + block * 0x800;
        for (uint32_t i = 0; i < 32 * 32; ++i) {
            const uint32_t tile = rng.below(tile_limit);
            const uint32_t bank = rng.below(16);
            put16(memory, base + 2 * i, static_cast<uint16_t>(tile | (bank << 12)));
        }
    }
    // 128 sprites of every shape and size, all on screen: 16- and 256-colour
    // alternately, every third one flipped, sizes cycling through the 12
    // shapes.
    void sprites(uint32_t seed) {
        static constexpr int32_t widths[12] = {8, 16, 32, 64, 16, 32, 32, 64, 8, 8, 16, 32};
        static constexpr int32_t heights[12] = {8, 16, 32, 64, 8, 8, 16, 32, 16, 32, 32, 64};
        scene_rng rng{seed};
        for (uint32_t n = 0; n < 128; ++n) {
            const uint32_t kind = n % 12;
            const uint32_t shape = kind / 4, size = kind % 4;
            const uint32_t x = rng.below(static_cast<uint32_t>(240 - widths[kind] + 1));
            const uint32_t y = rng.below(static_cast<uint32_t>(160 - heights[kind] + 1));
            const bool colours_256 = (n % 2) == 1;
            const bool flip = (n % 3) == 0;
            const uint32_t entry = PIXTREL_OAM + 8 * n;
            put16(memory, entry, static_cast<uint16_t>(y | (colours_256 ? 1u << 13 : 0u) | (shape << 14)));
            put16(memory, entry + 2, static_cast<uint16_t>(x | (flip ? 1u << 12 : 0u) | (size << 14)));
            put16(memory, entry + 4, static_cast<uint16_t>(rng.below(768) | (rng.below(16) << 12)));
        }
    }
};

// ------------------------------------------------------------ the pieces

// Four text backgrounds on maps in screen blocks 28-31 (0xE000-0xFFFF),
// priorities 0-3 (drawn BG3, BG2, BG1, BG0), every scroll an odd amount.
// Tiles stay below the maps: 256-colour ones from character block 0 or 1,
// 16-colour ones from blocks 0-3.
template <class Sink>
void tiled_backgrounds(Sink& s, uint32_t seed, bool colours_256) {
    static constexpr uint16_t hofs[4] = {3, 77, 131, 201};
    static constexpr uint16_t vofs[4] = {5, 19, 37, 99};
    s.palette(false, seed);
    s.tile_bytes(PIXTREL_VRAM, 0xE000, seed + 1, colours_256 ? 4 : 16);
    for (uint32_t n = 0; n < 4; ++n) {
        const uint32_t char_block = colours_256 ? n % 2 : n;
        s.map(28 + n, colours_256 ? 512 : 256, seed + 2 + n);
        s.reg16(io_bg0cnt + 2 * n,
                static_cast<uint16_t>(n | (char_block << 2) | (colours_256 ? 1u << 7 : 0u) | ((28 + n) << 8)));
        s.reg16(io_bg0hofs + 4 * n, hofs[n]);
        s.reg16(io_bg0vofs + 4 * n, vofs[n]);
    }
}

// Sprite palette, sprite tiles (one byte in four 0) and 128 sprites.
template <class Sink>
void sprites_on_screen(Sink& s, uint32_t seed) {
    s.palette(true, seed);
    s.tile_bytes(PIXTREL_OBJ_TILES, 0x8000, seed + 1, 4);
    s.sprites(seed + 2);
}

// A rotation by about 9 degrees with a zoom of 4/3, its reference point set
// so that most of the picture comes from inside the bitmap.
template <class Sink>
void rotate_and_scale(Sink& s) {
    s.reg16(io_bg2pa, static_cast<uint16_t>(-64));
    s.reg16(io_bg2pb, static_cast<uint16_t>(-40));
    s.reg16(io_bg2pc, 40);
    s.reg16(io_bg2pd, static_cast<uint16_t>(-64));
    s.reg32(io_bg2x, 20u << 8);
    s.reg32(io_bg2y, 10u << 8);
}

// Palette and both frames of mode 4, every byte an index but 0.
template <class Sink>
void mode4_bitmaps(Sink& s, uint32_t seed) {
    s.palette(false, seed);
    s.tile_bytes(PIXTREL_VRAM, 0x14000, seed + 1, 0);
}

// ------------------------------------------------------------ the scenes

// (1) Mode 0, four 256-colour backgrounds, BG1 alpha-blended over BG2, 128
// sprites.
template <class Sink>
void loaded_tiled(Sink& s) {
    tiled_backgrounds(s, 0x1234567u, true);
    sprites_on_screen(s, 0x7654321u);
    s.reg16(io_bldcnt, static_cast<uint16_t>((1u << 1) | (1u << 6) | (1u << (8 + 2))));
    s.reg16(io_bldalpha, static_cast<uint16_t>(10 | (6 << 8)));
    s.reg16(io_dispcnt, 0x0F00 | 0x1000);
}

// (2) Mode 0, four 256-colour backgrounds, all under brightness decrease.
template <class Sink>
void brightness_fade(Sink& s) {
    tiled_backgrounds(s, 0x2345678u, true);
    s.reg16(io_bldcnt, static_cast<uint16_t>(0x0F | (3u << 6)));
    s.reg16(io_bldy, 8);
    s.reg16(io_dispcnt, 0x0F00);
}

// (3) Mode 0, four 16-colour backgrounds.
template <class Sink>
void tiled_16(Sink& s) {
    tiled_backgrounds(s, 0x3456789u, false);
    s.reg16(io_dispcnt, 0x0F00);
}

// (4) Mode 3: a 240 x 160 bitmap of random colours.
template <class Sink>
void mode3(Sink& s) {
    s.colours(PIXTREL_VRAM, 240 * 160, 0x456789Au);
    s.reg16(io_dispcnt, 3 | 0x0400);
}

// (5) Mode 4 rotated and scaled through the BG2 affine registers.
template <class Sink>
void mode4_affine(Sink& s) {
    mode4_bitmaps(s, 0x56789ABu);
    rotate_and_scale(s);
    s.reg16(io_dispcnt, 4 | 0x0400);
}

// (6) Mode 4 with 4 x 4 mosaic blocks.
template <class Sink>
void mode4_mosaic(Sink& s) {
    mode4_bitmaps(s, 0x6789ABCu);
    s.reg16(io_bg0cnt + 4, 1u << 6);
    s.reg16(io_mosaic, 0x33);
    s.reg16(io_dispcnt, 4 | 0x0400);
}

// (7) Mode 5 (both 160 x 128 frames) rotated and scaled.
template <class Sink>
void mode5_affine(Sink& s) {
    s.colours(PIXTREL_VRAM, 2 * 160 * 128, 0x789ABCDu);
    rotate_and_scale(s);
    s.reg16(io_dispcnt, 5 | 0x0400);
}

// ------------------------------------- more scenes: every drawing path

// Four 16-colour backgrounds, BG0 alpha-blended over BG1.
template <class Sink>
void alpha_on_16_colours(Sink& s) {
    tiled_16(s);
    s.reg16(io_bldcnt, static_cast<uint16_t>(1u | (1u << 6) | (1u << (8 + 1))));
    s.reg16(io_bldalpha, static_cast<uint16_t>(9 | (7 << 8)));
}

// Four 256-colour backgrounds, all under brightness increase.
template <class Sink>
void brightness_increase(Sink& s) {
    brightness_fade(s);
    s.reg16(io_bldcnt, static_cast<uint16_t>(2u << 6));
}

// Mode 4 drawn plain from its second frame, with 128 sprites.
template <class Sink>
void mode4_second_frame(Sink& s) {
    mode4_bitmaps(s, 0x5151u);
    sprites_on_screen(s, 0x5152u);
    s.reg16(io_dispcnt, 4 | 0x10 | 0x1000);
}

// Mode 5 drawn plain from its second frame.
template <class Sink>
void mode5_second_frame(Sink& s) {
    s.colours(PIXTREL_VRAM, 2 * 160 * 128, 0x5353u);
    s.reg16(io_dispcnt, 5 | 0x10);
}

// Mode 7: no background, the loaded scene's 128 sprites alone.
template <class Sink>
void sprites_alone(Sink& s) {
    loaded_tiled(s);
    s.reg16(io_dispcnt, 7 | 0x1000);
}

// The fade goes on: EVY 0 to 16 and round again, one step a frame.
inline void step_brightness_fade(uint8_t* memory, uint32_t frame) {
    put16(memory, PIXTREL_IO + io_bldy, static_cast<uint16_t>(frame % 17));
}

// ------------------------------------------------------- the scene list

struct scene_info {
    const char* name;
    void (*build)(uint8_t* memory);
    void (*step)(uint8_t* memory, uint32_t frame); // per frame, or null
    int32_t layer_frames; // 240 x 160 layers of 16-bit pixels the scene must write
};

// A recipe written into a memory block.
template <void (*recipe)(memory_sink&)>
void build_in_memory(uint8_t* memory) {
    memory_sink s{memory};
    recipe(s);
}

inline constexpr scene_info scenes[] = {
    {"loaded_tiled", build_in_memory<loaded_tiled<memory_sink>>, nullptr, 4},
    {"brightness_fade", build_in_memory<brightness_fade<memory_sink>>, step_brightness_fade, 4},
    {"tiled_16", build_in_memory<tiled_16<memory_sink>>, nullptr, 4},
    {"mode3", build_in_memory<mode3<memory_sink>>, nullptr, 1},
    {"mode4_affine", build_in_memory<mode4_affine<memory_sink>>, nullptr, 1},
    {"mode4_mosaic", build_in_memory<mode4_mosaic<memory_sink>>, nullptr, 1},
    {"mode5_affine", build_in_memory<mode5_affine<memory_sink>>, nullptr, 1},
};
inline constexpr uint32_t scene_count = sizeof scenes / sizeof scenes[0];

// With the scenes above, every way of drawing a line: alpha on 16-colour
// layers, brightness up, the plain bitmap paths from the second frame and
// a mode with no background.
inline constexpr scene_info path_scenes[] = {
    {"alpha_on_16_colours", build_in_memory<alpha_on_16_colours<memory_sink>>, nullptr, 4},
    {"brightness_increase", build_in_memory<brightness_increase<memory_sink>>, nullptr, 4},
    {"mode4_second_frame", build_in_memory<mode4_second_frame<memory_sink>>, nullptr, 1},
    {"mode5_second_frame", build_in_memory<mode5_second_frame<memory_sink>>, nullptr, 1},
    {"sprites_alone", build_in_memory<sprites_alone<memory_sink>>, nullptr, 1},
};

} // namespace scene_kit
