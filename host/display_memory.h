// The host's view of the plug-in's display memory block: the areas, the
// registers the scenes program and little-endian writers.  This is the
// emulated machine's side of the block; the scenes write into it between
// lines exactly as an emulated game's stores would land there.
#pragma once

#include <cstdint>
#include <cstring>

#include <pixtrel/pixtrel.h>

namespace demo {

// I/O register offsets inside the I/O area.
constexpr uint32_t dispcnt = 0x000;
constexpr uint32_t dispstat = 0x004;
constexpr uint32_t vcount = 0x006;
constexpr uint32_t bgcnt(int n) { return 0x008 + 2 * static_cast<uint32_t>(n); }
constexpr uint32_t bghofs(int n) { return 0x010 + 4 * static_cast<uint32_t>(n); }
constexpr uint32_t bgvofs(int n) { return 0x012 + 4 * static_cast<uint32_t>(n); }
constexpr uint32_t bg2pa = 0x020;
constexpr uint32_t bg2pb = 0x022;
constexpr uint32_t bg2pc = 0x024;
constexpr uint32_t bg2pd = 0x026;
constexpr uint32_t bg2x = 0x028;
constexpr uint32_t bg2y = 0x02C;
constexpr uint32_t mosaic = 0x04C;
constexpr uint32_t bldcnt = 0x050;
constexpr uint32_t bldalpha = 0x052;
constexpr uint32_t bldy = 0x054;
constexpr uint32_t ie = 0x200;

// DISPCNT bits.
constexpr uint16_t mode(int m) { return static_cast<uint16_t>(m & 7); }
constexpr uint16_t frame_select = 1u << 4;
constexpr uint16_t bg_on(int n) { return static_cast<uint16_t>(1u << (8 + n)); }
constexpr uint16_t obj_on = 1u << 12;

// DISPSTAT and IE bits.
constexpr uint16_t vblank_irq_enable = 1u << 3;
constexpr uint16_t hblank_irq_enable = 1u << 4;
constexpr uint16_t irq_vblank = 1u << 0;
constexpr uint16_t irq_hblank = 1u << 1;

// BGxCNT fields.
constexpr uint16_t bg_control(int priority, int char_block, int screen_block, bool colours256) {
    return static_cast<uint16_t>((priority & 3) | ((char_block & 3) << 2) | (colours256 ? 0x80 : 0) |
                                 ((screen_block & 31) << 8));
}
constexpr uint16_t bg_mosaic = 1u << 6;

// BLDCNT fields.
constexpr uint16_t blend_first(int layers) { return static_cast<uint16_t>(layers & 0x1F); }
constexpr uint16_t blend_second(int layers) { return static_cast<uint16_t>((layers & 0x1F) << 8); }
constexpr uint16_t effect_alpha = 1u << 6;
constexpr uint16_t effect_brighten = 2u << 6;
constexpr uint16_t effect_darken = 3u << 6;
constexpr int layer_bit(int n) { return 1 << n; }

// 15-bit colour from three 5-bit fields.
constexpr uint16_t rgb(int r, int g, int b) {
    return static_cast<uint16_t>((r & 31) | ((g & 31) << 5) | ((b & 31) << 10));
}
// Linear mix of two colours, t from 0 (a) to 256 (b).
uint16_t mix(uint16_t a, uint16_t b, int t);

// The block, with typed writers.  All offsets are from the start of the block.
struct memory_block {
    uint8_t* base = nullptr;

    void put8(uint32_t offset, uint8_t v) const { base[offset] = v; }
    void put16(uint32_t offset, uint16_t v) const { std::memcpy(base + offset, &v, sizeof v); }
    void put32(uint32_t offset, uint32_t v) const { std::memcpy(base + offset, &v, sizeof v); }
    uint16_t get16(uint32_t offset) const {
        uint16_t v;
        std::memcpy(&v, base + offset, sizeof v);
        return v;
    }

    void io16(uint32_t reg, uint16_t v) const { put16(PIXTREL_IO + reg, v); }
    void io32(uint32_t reg, uint32_t v) const { put32(PIXTREL_IO + reg, v); }
    uint16_t io_get16(uint32_t reg) const { return get16(PIXTREL_IO + reg); }

    void bg_colour(int index, uint16_t c) const { put16(PIXTREL_BG_PALETTE + 2 * static_cast<uint32_t>(index), c); }
    void obj_colour(int index, uint16_t c) const {
        put16(PIXTREL_OBJ_PALETTE + 2 * static_cast<uint32_t>(index), c);
    }
    uint16_t bg_colour_at(int index) const { return get16(PIXTREL_BG_PALETTE + 2 * static_cast<uint32_t>(index)); }
    uint8_t* vram(uint32_t offset = 0) const { return base + PIXTREL_VRAM + offset; }
};

} // namespace demo
