// The complete reference renderer's only way into the 256 KiB block: one
// reader per area, each forming its address inside that area, so that no
// content of the block (registers, map entries, tile numbers, OAM) can make
// the renderer read outside it.
//
// The reference keeps its own register offsets, bits and readers on purpose,
// written from the hardware's register references, rather than the ones the
// plug-in shares (plugin/memory_map.h): a slip in those would then be made
// by both renderers alike, and the differential proof would not see it.
#pragma once

#include <cstdint>

namespace complete_reference {

constexpr uint32_t block_size = 0x40000;
constexpr uint32_t bg_vram_size = 0x10000; // what the tiled backgrounds can reach
constexpr uint32_t obj_tiles_offset = 0x10000;
constexpr uint32_t obj_tiles_size = 0x8000; // 1024 tiles of 32 bytes
constexpr uint32_t bg_palette_offset = 0x1C000;
constexpr uint32_t obj_palette_offset = 0x1C200;
constexpr uint32_t io_offset = 0x1D000;
constexpr uint32_t oam_offset = 0x20000;

// I/O register offsets, as on the hardware.
constexpr uint32_t reg_dispcnt = 0x00;
constexpr uint32_t reg_bg0cnt = 0x08;  // + 2 n
constexpr uint32_t reg_bg0hofs = 0x10; // + 4 n
constexpr uint32_t reg_bg0vofs = 0x12; // + 4 n
constexpr uint32_t reg_bg2pa = 0x20;   // BG3: + 0x10
constexpr uint32_t reg_bg2pc = 0x24;   // BG3: + 0x10
constexpr uint32_t reg_win0h = 0x40;
constexpr uint32_t reg_win1h = 0x42;
constexpr uint32_t reg_win0v = 0x44;
constexpr uint32_t reg_win1v = 0x46;
constexpr uint32_t reg_winin = 0x48;
constexpr uint32_t reg_winout = 0x4A;
constexpr uint32_t reg_mosaic = 0x4C;
constexpr uint32_t reg_bldcnt = 0x50;
constexpr uint32_t reg_bldalpha = 0x52;
constexpr uint32_t reg_bldy = 0x54;

constexpr int32_t screen_width = 240;
constexpr int32_t screen_height = 160;

inline uint16_t read16_at(const uint8_t* block, uint32_t offset) {
    return static_cast<uint16_t>(block[offset] | block[offset + 1] << 8);
}

// An I/O register (reg is one of the constants above).
inline uint16_t io16(const uint8_t* block, uint32_t reg) { return read16_at(block, io_offset + (reg & 0xFE)); }

// A byte of background video RAM: what lies at 0x10000 and above reads as 0.
inline uint8_t bg_vram8(const uint8_t* block, uint32_t offset) {
    return offset < bg_vram_size ? block[offset] : 0;
}
inline uint16_t bg_vram16(const uint8_t* block, uint32_t offset) {
    return static_cast<uint16_t>(bg_vram8(block, offset) | bg_vram8(block, offset + 1) << 8);
}

// A byte of a bitmap frame: the frames lie within the 96 KiB of video RAM.
inline uint8_t bitmap8(const uint8_t* block, uint32_t offset) { return offset < 0x18000 ? block[offset] : 0; }
inline uint16_t bitmap16(const uint8_t* block, uint32_t offset) {
    return static_cast<uint16_t>(bitmap8(block, offset) | bitmap8(block, offset + 1) << 8);
}

// A byte of sprite tile memory: offsets wrap within its 32 KiB.
inline uint8_t obj_tile8(const uint8_t* block, uint32_t offset) {
    return block[obj_tiles_offset + (offset & (obj_tiles_size - 1))];
}

// Halfword `half` (0-3) of OAM entry `entry` (0-127); the affine parameters
// are the fourth halfwords of the entries.
inline uint16_t oam16(const uint8_t* block, uint32_t entry, uint32_t half) {
    return read16_at(block, oam_offset + (entry & 127) * 8 + (half & 3) * 2);
}

// Palette entries, bit 15 cleared.
inline uint16_t bg_colour(const uint8_t* block, uint32_t index) {
    return read16_at(block, bg_palette_offset + (index & 255) * 2) & 0x7FFF;
}
inline uint16_t obj_colour(const uint8_t* block, uint32_t index) {
    return read16_at(block, obj_palette_offset + (index & 255) * 2) & 0x7FFF;
}

} // namespace complete_reference
