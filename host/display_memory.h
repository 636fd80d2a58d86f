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
constexpr uint32_t bg3pa = 0x030;
constexpr uint32_t bg3x = 0x038;
constexpr uint32_t bg3y = 0x03C;
constexpr uint32_t win0h = 0x040;
constexpr uint32_t win1h = 0x042;
constexpr uint32_t win0v = 0x044;
constexpr uint32_t win1v = 0x046;
constexpr uint32_t winin = 0x048;
constexpr uint32_t winout = 0x04A;
constexpr uint32_t mosaic = 0x04C;
constexpr uint32_t bldcnt = 0x050;
constexpr uint32_t bldalpha = 0x052;
constexpr uint32_t bldy = 0x054;
constexpr uint32_t ie = 0x200;

// DISPCNT bits.
constexpr uint16_t mode(int m) { return static_cast<uint16_t>(m & 7); }
constexpr uint16_t frame_select = 1u << 4;
constexpr uint16_t bg_on(int n) { return static_cast<uint16_t>(1u << (8 + n)); }
constexpr uint16_t obj_1d = 1u << 6; // sprite tiles mapped one after another
constexpr uint16_t obj_on = 1u << 12;
constexpr uint16_t win0_on = 1u << 13;
constexpr uint16_t win1_on = 1u << 14;
constexpr uint16_t objwin_on = 1u << 15;

// DISPSTAT and IE bits.
constexpr uint16_t vblank_irq_enable = 1u << 3;
constexpr uint16_t hblank_irq_enable = 1u << 4;
constexpr uint16_t vcount_irq_enable = 1u << 5; // the line to match is DISPSTAT's high byte
constexpr uint16_t irq_vblank = 1u << 0;
constexpr uint16_t irq_hblank = 1u << 1;
constexpr uint16_t irq_vcount = 1u << 2;

// BGxCNT fields.
constexpr uint16_t bg_control(int priority, int char_block, int screen_block, bool colours256) {
    return static_cast<uint16_t>((priority & 3) | ((char_block & 3) << 2) | (colours256 ? 0x80 : 0) |
                                 ((screen_block & 31) << 8));
}
constexpr uint16_t bg_mosaic = 1u << 6;
constexpr uint16_t bg_wrap = 1u << 13; // affine backgrounds: the map repeats
constexpr uint16_t bg_size(int n) { return static_cast<uint16_t>((n & 3) << 14); }
// Text backgrounds: 256 x 256, 512 wide, 512 high, 512 x 512.
constexpr int text_256x256 = 0, text_512x256 = 1, text_256x512 = 2, text_512x512 = 3;
// Affine backgrounds: 128, 256, 512 or 1024 square.
constexpr int affine_128 = 0, affine_256 = 1, affine_512 = 2, affine_1024 = 3;

// Text background map entries: tile, flips, 16-colour palette bank.
constexpr uint16_t map_entry(int tile, bool hflip, bool vflip, int bank) {
    return static_cast<uint16_t>((tile & 0x3FF) | (hflip ? 1u << 10 : 0u) | (vflip ? 1u << 11 : 0u) | ((bank & 15) << 12));
}

// WIN0H / WIN1H: left edge and the column after the right edge; WIN0V /
// WIN1V: top line and the line after the bottom one.
constexpr uint16_t window_span(int first, int end) {
    return static_cast<uint16_t>(((first & 0xFF) << 8) | (end & 0xFF));
}
// WININ / WINOUT: the layers one window area shows (layer_bit(0-3) the
// backgrounds, layer_bit(4) the sprites) and whether colour effects apply
// there.  WININ holds WIN0 in its low byte and WIN1 in its high byte,
// WINOUT the outside and the OBJ window.
constexpr uint16_t window_layers(int layers, bool effects) {
    return static_cast<uint16_t>((layers & 0x1F) | (effects ? 0x20 : 0));
}
constexpr uint16_t window_pair(uint16_t low, uint16_t high) { return static_cast<uint16_t>(low | (high << 8)); }

// MOSAIC: block sizes in pixels, 1 to 16 each.
constexpr uint16_t mosaic_sizes(int bg_w, int bg_h, int obj_w, int obj_h) {
    return static_cast<uint16_t>(((bg_w - 1) & 15) | (((bg_h - 1) & 15) << 4) | (((obj_w - 1) & 15) << 8) |
                                 (((obj_h - 1) & 15) << 12));
}

// BLDCNT fields: layer_bit(0-3) the backgrounds, obj_layer, backdrop_layer.
constexpr uint16_t blend_first(int layers) { return static_cast<uint16_t>(layers & 0x3F); }
constexpr uint16_t blend_second(int layers) { return static_cast<uint16_t>((layers & 0x3F) << 8); }
constexpr uint16_t effect_alpha = 1u << 6;
constexpr uint16_t effect_brighten = 2u << 6;
constexpr uint16_t effect_darken = 3u << 6;
constexpr uint16_t blend_weights(int eva, int evb) { return static_cast<uint16_t>((eva & 31) | ((evb & 31) << 8)); }
constexpr int layer_bit(int n) { return 1 << n; }
constexpr int obj_layer = 1 << 4;
constexpr int backdrop_layer = 1 << 5;

// 15-bit colour from three 5-bit fields.
constexpr uint16_t rgb(int r, int g, int b) {
    return static_cast<uint16_t>((r & 31) | ((g & 31) << 5) | ((b & 31) << 10));
}
// Linear mix of two colours, t from 0 (a) to 256 (b).
uint16_t mix(uint16_t a, uint16_t b, int t);

// The block, with typed writers.  All offsets are from the start of the block.
struct memory_block {
    uint8_t* base = nullptr;
    // Whether the plug-in draws as the display hardware does: sprite tiles
    // by DISPCNT's mapping bit, colour 0 transparent in 16-colour
    // backgrounds, effects on their targets only, the bitmap modes through
    // BG2's transform.  The classic scenes then lay out and program what
    // gives the picture they show on pixtrel.dll, which draws a simpler
    // display: linear sprite rows, opaque 16-colour backgrounds and no
    // transform in the plain bitmap modes.
    bool hardware = false;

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
    // The line the V-counter match looks for: DISPSTAT's high byte alone,
    // leaving the plug-in's flags in the low byte alone.
    void vcount_setting(int line) const { put8(PIXTREL_IO + dispstat + 1, static_cast<uint8_t>(line)); }
    // BGxX / BGxY of the affine backgrounds: 28-bit signed, 8 fraction bits.
    void reference_point(uint32_t reg, int32_t v) const { io32(reg, static_cast<uint32_t>(v) & 0x0FFFFFFFu); }

    void bg_colour(int index, uint16_t c) const { put16(PIXTREL_BG_PALETTE + 2 * static_cast<uint32_t>(index), c); }
    void obj_colour(int index, uint16_t c) const {
        put16(PIXTREL_OBJ_PALETTE + 2 * static_cast<uint32_t>(index), c);
    }
    uint16_t bg_colour_at(int index) const { return get16(PIXTREL_BG_PALETTE + 2 * static_cast<uint32_t>(index)); }
    uint8_t* vram(uint32_t offset = 0) const { return base + PIXTREL_VRAM + offset; }
    // DISPCNT's sprite mapping bit for the sprite art (sprite_art.h): the
    // one-dimensional mapping its tiles are laid out in on the hardware.
    uint16_t sprite_mapping() const { return hardware ? obj_1d : 0; }
};

} // namespace demo
