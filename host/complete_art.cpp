// Tiles, sprite attributes and maps as the display hardware reads them.
#include "complete_art.h"

#include <cstring>
#include <map>
#include <vector>

namespace demo {

// Writes tiles, sprite attributes, affine parameters and maps into the memory block in the bit
// layout of the display hardware. Canvas pixels pass through write_tile, whose tile numbers count
// 32-byte units at either colour depth, so a 256-colour tile takes two numbers. In 16 colours it
// keeps the low nibble of each pixel, left pixel in the lower half, and the bank has to come from
// the sprite's attributes. The steps made by rotation serve sprites through put_affine_group and
// backgrounds through put_bg_transform.
void write_tile(const memory_block& mem, uint32_t base, int tile, const uint8_t* pixels, bool colours256) {
    uint8_t* dst = mem.base + base + 32 * static_cast<uint32_t>(tile);
    if (colours256) {
        std::memcpy(dst, pixels, 64);
        return;
    }
    for (int i = 0; i < 32; ++i)
        dst[i] = static_cast<uint8_t>((pixels[2 * i] & 15) | ((pixels[2 * i + 1] & 15) << 4));
}

// Tiles go row by row into consecutive numbers: a 16 x 16 canvas in 256 colours loaded at 0
// returns 8. Pixels beyond the last multiple of 8 are left out.
int load_sprite_1d(const memory_block& mem, int first_tile, const canvas& c, bool colours256) {
    int tile = first_tile;
    uint8_t pixels[64];
    for (int ty = 0; ty < c.height / 8; ++ty)
        for (int tx = 0; tx < c.width / 8; ++tx) {
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) pixels[8 * y + x] = c.get(8 * tx + x, 8 * ty + y);
            write_tile(mem, PIXTREL_OBJ_TILES, tile, pixels, colours256);
            tile += colours256 ? 2 : 1;
        }
    return tile;
}

void put_object(const memory_block& mem, int index, const object& o) {
    const uint32_t entry = PIXTREL_OAM + 8 * static_cast<uint32_t>(index);
    const bool affine = o.affine_group >= 0;
    // Attribute 0: Y, the affine flag, double size, mode, mosaic, colours, shape.
    uint16_t a0 = static_cast<uint16_t>((o.y & 0xFF) | ((o.mode & 3) << 10) | ((o.shape & 3) << 14));
    if (affine) a0 |= 1u << 8;
    if (affine && o.double_size) a0 |= 1u << 9;
    if (o.mosaic) a0 |= 1u << 12;
    if (o.colours256) a0 |= 1u << 13;
    // Attribute 1: X, then either the parameter group or the two flips, size.
    uint16_t a1 = static_cast<uint16_t>((o.x & 0x1FF) | ((o.size & 3) << 14));
    // The group number fills bits 9 to 13, and a plain sprite has its flips in bits 12 and 13:
    // group 8 sets the same bit as hflip. The flips are therefore ignored for affine sprites.
    if (affine) {
        a1 |= static_cast<uint16_t>((o.affine_group & 31) << 9);
    } else {
        if (o.hflip) a1 |= 1u << 12;
        if (o.vflip) a1 |= 1u << 13;
    }
    // Attribute 2: tile, priority, palette bank.
    const uint16_t a2 = static_cast<uint16_t>((o.tile & 0x3FF) | ((o.priority & 3) << 10) | ((o.bank & 15) << 12));
    mem.put16(entry, a0);
    mem.put16(entry + 2, a1);
    mem.put16(entry + 4, a2);
}

affine_step rotation(int angle, int scale) {
    // Screen to texture: the inverse of turning the picture by `angle`.
    affine_step s;
    // The scale is the texture step per screen pixel in 1/256, so 512 halves the picture. Angle 64
    // at scale 256 gives pa 0, pb -256, pc 256, pd 0.
    const int c = cos256(angle), n = sin256(angle);
    s.pa = static_cast<int16_t>(c * scale / 256);
    s.pb = static_cast<int16_t>(-n * scale / 256);
    s.pc = static_cast<int16_t>(n * scale / 256);
    s.pd = static_cast<int16_t>(c * scale / 256);
    return s;
}

void put_affine_group(const memory_block& mem, int group, const affine_step& s) {
    // The four parameters sit in the fourth halfword of four entries in a row.
    const uint32_t first = PIXTREL_OAM + 32 * static_cast<uint32_t>(group & 31) + 6;
    // put_object leaves this halfword of an entry alone, so the two may run in either order. Group
    // 1 lies in entries 4 to 7, from byte 38 on.
    mem.put16(first, static_cast<uint16_t>(s.pa));
    mem.put16(first + 8, static_cast<uint16_t>(s.pb));
    mem.put16(first + 16, static_cast<uint16_t>(s.pc));
    mem.put16(first + 24, static_cast<uint16_t>(s.pd));
}

void put_bg_transform(const memory_block& mem, uint32_t pa_reg, const affine_step& s, int tx, int ty, int sx, int sy,
                      int first_line) {
    mem.io16(pa_reg, static_cast<uint16_t>(s.pa));
    mem.io16(pa_reg + 2, static_cast<uint16_t>(s.pb));
    mem.io16(pa_reg + 4, static_cast<uint16_t>(s.pc));
    mem.io16(pa_reg + 6, static_cast<uint16_t>(s.pd));
    // The texture point of screen point (x, y): reference + pa x + pb (y - first_line).
    const int dy = sy - first_line;
    // Solves that equation for the reference, so that texture point (tx, ty) appears at screen
    // point (sx, sy). Unturned at scale 256, with tx = 64 and sx = 120, it is 16384 - 30720 =
    // -14336, or -56 pixels, and 120 pixels further on the texture is at 64.
    mem.reference_point(pa_reg + 8, tx * 256 - (s.pa * sx + s.pb * dy));
    mem.reference_point(pa_reg + 12, ty * 256 - (s.pc * sx + s.pd * dy));
}

int load_affine_background(const memory_block& mem, uint32_t char_base, uint32_t map, const canvas& c) {
    std::map<std::vector<uint8_t>, int> known;
    const int columns = c.width / 8;
    for (int my = 0; my < c.height / 8; ++my)
        for (int mx = 0; mx < columns; ++mx) {
            std::vector<uint8_t> data(64);
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) data[static_cast<size_t>(8 * y + x)] = c.get(8 * mx + x, 8 * my + y);
            auto it = known.find(data);
            int n = 0;
            if (it != known.end()) {
                n = it->second;
            } else if (known.size() < 256) {
                // Map cells are single bytes, hence at most 256 tiles. Numbers follow the order of
                // first use, and a new tile after the 256th keeps n = 0, the tile of the top left
                // cell.
                n = static_cast<int>(known.size());
                write_tile(mem, PIXTREL_VRAM + char_base, 2 * n, data.data(), true);
                known.emplace(data, n);
            }
            mem.put8(PIXTREL_VRAM + map + static_cast<uint32_t>(my * columns + mx), static_cast<uint8_t>(n));
        }
    return static_cast<int>(known.size());
}

void put_text_entry(const memory_block& mem, uint32_t map, int size, int column, int row, uint16_t entry) {
    const bool wide = size == text_512x256 || size == text_512x512;
    const bool high = size == text_256x512 || size == text_512x512;
    const int cx = wide ? column & 63 : column & 31, cy = high ? row & 63 : row & 31;
    // Screen blocks of 32 x 32 entries: left to right, then top to bottom.
    const int block = (cx / 32) + (cy / 32) * (wide ? 2 : 1);
    // Column 40, row 3 of a 512 x 256 map lies in block 1 at cell 3 * 32 + 8 = 104, so at byte
    // 2048 + 208 = 2256 of the map.
    const uint32_t at = map + 0x800u * static_cast<uint32_t>(block) + 2u * static_cast<uint32_t>((cy % 32) * 32 + cx % 32);
    mem.put16(PIXTREL_VRAM + at, entry);
}

} // namespace demo
