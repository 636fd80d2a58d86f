// Layout of the display memory block shared with the host, the I/O register
// offsets and bits the plug-in uses, and small accessors for them.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "plugin/state.h"

// Areas of gpu_memory.
constexpr uint32_t gpu_memory_size = 0x40000;
constexpr uint32_t vram_offset = 0x00000;
constexpr uint32_t obj_tile_offset = 0x10000;
constexpr uint32_t bg_palette_offset = 0x1C000;
constexpr uint32_t obj_palette_offset = 0x1C200;
constexpr uint32_t io_offset = 0x1D000;
constexpr uint32_t oam_offset = 0x20000;
constexpr uint32_t oam_entries = 128;
constexpr uint32_t oam_entry_size = 8;
// The sprite tiles: 1024 tiles of 32 bytes.
constexpr uint32_t obj_tiles_size = 0x8000;
// What the backgrounds of the tiled modes can reach of video RAM.
constexpr uint32_t bg_vram_size = 0x10000;

// The lines a frame draws, 0-159.
constexpr int32_t visible_lines = frame_height;

// I/O register offsets from io_regs.
constexpr uint32_t reg_dispcnt = 0x000;
constexpr uint32_t reg_dispstat = 0x004;
constexpr uint32_t reg_vcount = 0x006;
constexpr uint32_t reg_bg0cnt = 0x008;  // + 2 * n
constexpr uint32_t reg_bg0hofs = 0x010; // + 4 * n
constexpr uint32_t reg_bg0vofs = 0x012; // + 4 * n
constexpr uint32_t reg_bg2pa = 0x020;
constexpr uint32_t reg_bg2pb = 0x022;
constexpr uint32_t reg_bg2pc = 0x024;
constexpr uint32_t reg_bg2pd = 0x026;
constexpr uint32_t reg_bg2x = 0x028;
constexpr uint32_t reg_bg2y = 0x02C;
constexpr uint32_t reg_bg3pb = 0x032;
constexpr uint32_t reg_bg3pd = 0x036;
constexpr uint32_t reg_bg3x = 0x038;
constexpr uint32_t reg_bg3y = 0x03C;
constexpr uint32_t reg_win0h = 0x040; // WINnH: + 2 * n
constexpr uint32_t reg_win0v = 0x044; // WINnV: + 2 * n
constexpr uint32_t reg_winin = 0x048;
constexpr uint32_t reg_winout = 0x04A;
constexpr uint32_t reg_mosaic = 0x04C;
constexpr uint32_t reg_bldcnt = 0x050;
constexpr uint32_t reg_bldalpha = 0x052;
constexpr uint32_t reg_bldy = 0x054;
constexpr uint32_t reg_keyinput = 0x130;
constexpr uint32_t reg_ie = 0x200;

constexpr uint32_t bgcnt_offset(int32_t n) { return reg_bg0cnt + 2 * static_cast<uint32_t>(n); }
constexpr uint32_t bghofs_offset(int32_t n) { return reg_bg0hofs + 4 * static_cast<uint32_t>(n); }
constexpr uint32_t bgvofs_offset(int32_t n) { return reg_bg0vofs + 4 * static_cast<uint32_t>(n); }
// BG3's affine registers lie this far above BG2's.
constexpr uint32_t bg3_affine_offset = 0x010;

// DISPCNT bits.
constexpr uint16_t dispcnt_mode_mask = 0x0007;
constexpr uint16_t dispcnt_frame_select = 1u << 4;
constexpr uint16_t dispcnt_hblank_free = 1u << 5; // H-blank interval free: less sprite time
constexpr uint16_t dispcnt_obj_1d = 1u << 6;      // 1D sprite tile mapping
constexpr uint16_t dispcnt_forced_blank = 1u << 7;
constexpr uint16_t dispcnt_bg0_on = 1u << 8; // BGn: bit 8 + n
constexpr uint16_t dispcnt_bg2_on = 1u << 10;
constexpr uint16_t dispcnt_obj_on = 1u << 12;
constexpr uint16_t dispcnt_win0_on = 1u << 13;
constexpr uint16_t dispcnt_win1_on = 1u << 14;
constexpr uint16_t dispcnt_obj_window_on = 1u << 15;
constexpr uint16_t dispcnt_windows = dispcnt_win0_on | dispcnt_win1_on | dispcnt_obj_window_on;

// DISPSTAT bits (low byte).
constexpr uint8_t dispstat_vblank = 1u << 0;
constexpr uint8_t dispstat_hblank = 1u << 1;
constexpr uint8_t dispstat_vblank_irq = 1u << 3;
constexpr uint8_t dispstat_hblank_irq = 1u << 4;

// IE bits (low byte) and the values handed to host_irq.
constexpr uint8_t irq_vblank = 1u << 0;
constexpr uint8_t irq_hblank = 1u << 1;
constexpr uint32_t irq_vector = 0x18;

// BGxCNT bits.
constexpr uint16_t bgcnt_priority_mask = 0x0003;
constexpr uint16_t bgcnt_mosaic = 1u << 6;
constexpr uint16_t bgcnt_256_colours = 1u << 7;
constexpr uint16_t bgcnt_wrap = 1u << 13; // affine backgrounds

// Map entries of the text backgrounds.
constexpr uint32_t tile_number_mask = 0x3FF;

// BLDCNT, BLDALPHA and BLDY fields.
constexpr uint32_t bldcnt_first_targets = 0x001F;
constexpr uint32_t bldcnt_effect_shift = 6;
constexpr uint32_t bldcnt_second_shift = 8;
constexpr uint32_t coefficient_mask = 0x1F;
enum : uint32_t { effect_none = 0, effect_alpha = 1, effect_brighten = 2, effect_darken = 3 };

// An OAM entry's attributes 0 and 1, read as one 32-bit word, and the tile
// number of attribute 2.
constexpr uint32_t attr_y_mask = 0xFF;
constexpr uint32_t attr_affine = 1u << 8;
constexpr uint32_t attr_double_size = 1u << 9; // affine; otherwise: disabled
constexpr uint32_t attr_obj_mode_shift = 10;   // 0 normal, 1 semi-transparent, 2 OBJ window
constexpr uint32_t attr_mosaic = 1u << 12;
constexpr uint32_t attr_256_colours = 1u << 13;
constexpr uint32_t attr_shape_shift = 14;
constexpr uint32_t attr_x_shift = 16;
constexpr uint32_t attr_x_mask = 0x1FF;
constexpr uint32_t attr_group_shift = 25; // an affine sprite's parameter group, 5 bits
constexpr uint32_t attr_hflip = 1u << 28;
constexpr uint32_t attr_vflip = 1u << 29;
constexpr uint32_t attr_size_shift = 30;
// An affine parameter group's PA, PB, PC, PD: attribute 3 of four entries
// in a row, the group's 32 bytes of OAM.
constexpr uint32_t obj_group_size = 32;
constexpr uint32_t obj_group_pa = 6, obj_group_pb = 14, obj_group_pc = 22, obj_group_pd = 30;

// Sprite width and height by shape * 4 + size; shape 3 has no size.
constexpr std::array<int32_t, 16> obj_widths = {8, 16, 32, 64, 16, 32, 32, 64, 8, 8, 16, 32, 0, 0, 0, 0};
constexpr std::array<int32_t, 16> obj_heights = {8, 16, 32, 64, 8, 8, 16, 32, 16, 32, 32, 64, 0, 0, 0, 0};

// Little-endian reads and writes that tolerate any alignment.
inline uint8_t read8(const uint8_t* p) { return *p; }
inline uint16_t read16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline uint32_t read32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline void write16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, sizeof v); }

inline uint8_t io_read8(uint32_t offset) { return io_regs[offset]; }
inline uint16_t io_read16(uint32_t offset) { return read16(io_regs + offset); }
inline uint32_t io_read32(uint32_t offset) { return read32(io_regs + offset); }
inline void io_write8(uint32_t offset, uint8_t v) { io_regs[offset] = v; }

inline const uint16_t* bg_palette() {
    return reinterpret_cast<const uint16_t*>(gpu_memory + bg_palette_offset);
}
inline const uint16_t* obj_palette() {
    return reinterpret_cast<const uint16_t*>(gpu_memory + obj_palette_offset);
}
