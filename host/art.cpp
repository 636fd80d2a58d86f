// Drawing into canvases and loading pictures into the display memory block.
#include "art.h"

#include <array>
#include <cmath>
#include <cstring>
#include <map>

namespace demo {

// Draws shapes and text into 8-bit canvases or straight into 16-bit bitmaps, and turns canvases
// and pixel runs into tiles, maps and sprite data in the display memory block, with palette ramps
// to colour them. Canvas drawing ends in canvas::set, which drops pixels outside the picture, so
// shapes may overhang its edges. load_background counts the tiles it uses in the caller's
// tile_set, so backgrounds that share a tile range must be loaded with the same object. The sprite
// loaders return the next free tile, ready to be passed to the next load.
uint16_t mix(uint16_t a, uint16_t b, int t) {
    auto field = [&](int shift) {
        const int fa = (a >> shift) & 31, fb = (b >> shift) & 31;
        return (fa + ((fb - fa) * t) / 256) & 31;
    };
    return rgb(field(0), field(5), field(10));
}

void canvas::rect(int x, int y, int w, int h, uint8_t v) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i) set(i, j, v);
}

// Tests squared distances, so no square root is needed: r = 1 gives the centre and its four direct
// neighbours, since a corner's 2 exceeds 1.
void canvas::disc(int cx, int cy, int r, uint8_t v) {
    for (int j = -r; j <= r; ++j)
        for (int i = -r; i <= r; ++i)
            if (i * i + j * j <= r * r) set(cx + i, cy + j, v);
}

void canvas::text(int x, int y, const char* s, int scale, uint8_t v, uint8_t shadow) {
    // The whole shadow goes down first, so that no shadow pixel covers a pixel of the text; with
    // shadow 0 the loop starts at pass 1 and leaves it out.
    for (int pass = shadow != 0 ? 0 : 1; pass < 2; ++pass) {
        const int off = pass == 0 ? 1 : 0;
        const uint8_t colour = pass == 0 ? shadow : v;
        for (int k = 0; s[k] != '\0'; ++k) {
            for (int gy = 0; gy < 7; ++gy)
                for (int gx = 0; gx < 5; ++gx)
                    if (glyph_pixel(s[k], gx, gy))
                        rect(x + (k * 6 + gx) * scale + off, y + gy * scale + off, scale, scale, colour);
        }
    }
}

// Unlike in canvas::text, a shadow of 0 is drawn too, as colour 0, and its offset grows with the
// scale: scale 4 gives 4 / 2 + 1 = 3 pixels.
void text_rgb(uint8_t* bitmap, int width, int height, int x, int y, const char* s, int scale, uint16_t colour,
              uint16_t shadow) {
    for (int pass = 0; pass < 2; ++pass) {
        const int off = pass == 0 ? scale / 2 + 1 : 0;
        const uint16_t c = pass == 0 ? shadow : colour;
        for (int k = 0; s[k] != '\0'; ++k)
            for (int gy = 0; gy < 7 * scale; ++gy)
                for (int gx = 0; gx < 5 * scale; ++gx) {
                    if (!glyph_pixel(s[k], gx / scale, gy / scale)) continue;
                    const int px = x + k * 6 * scale + gx + off, py = y + gy + off;
                    if (px < 0 || py < 0 || px >= width || py >= height) continue;
                    std::memcpy(bitmap + 2 * (static_cast<size_t>(py) * width + px), &c, 2);
                }
    }
}

// XOR with a right shift and multiplication by an odd number can both be undone in 32 bits, so
// different inputs give different results; 0 stays 0.
uint32_t hash32(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

namespace {

const std::array<int16_t, 256>& sine_table() {
    static const std::array<int16_t, 256> table = [] {
        std::array<int16_t, 256> t{};
        for (int i = 0; i < 256; ++i) t[i] = static_cast<int16_t>(std::lround(256.0 * std::sin(i * 6.283185307179586 / 256.0)));
        return t;
    }();
    return table;
}

} // namespace

// The mask wraps angles of either sign into one turn: -64 becomes 192, where the table holds -256.
int sin256(int angle) { return sine_table()[static_cast<unsigned>(angle) & 255]; }
int cos256(int angle) { return sin256(angle + 64); }

tile_set make_tile_set(uint32_t char_base, int first_tile, int limit, bool colours256) {
    tile_set set;
    set.char_base = char_base;
    set.first_tile = first_tile;
    set.limit = limit;
    set.colours256 = colours256;
    return set;
}

void load_background(const memory_block& mem, tile_set& set, uint32_t map, const canvas& c) {
    const int tile_bytes = set.colours256 ? 64 : 32;
    std::map<std::vector<uint8_t>, int> known;
    auto add = [&](const std::vector<uint8_t>& data) {
        auto it = known.find(data);
        // The lookup comes before the room check, so a full set still reuses the tiles met in this
        // call.
        if (it != known.end()) return it->second;
        if (set.count >= set.limit) return set.first_tile; // out of room: the empty tile
        const int n = set.first_tile + set.count++;
        std::memcpy(mem.vram(set.char_base + static_cast<uint32_t>(n * tile_bytes)), data.data(), data.size());
        known.emplace(data, n);
        return n;
    };
    // Existing tiles of the set are not known here; the empty tile always is.
    std::vector<uint8_t> empty(static_cast<size_t>(tile_bytes), 0);
    // Must run before the canvas is cut: it puts the empty tile at first_tile, the number that
    // cells beyond the canvas and tiles without room fall back on.
    if (set.count == 0) add(empty);
    else known.emplace(empty, set.first_tile);

    for (int my = 0; my < 32; ++my) {
        for (int mx = 0; mx < 32; ++mx) {
            uint16_t entry = static_cast<uint16_t>(set.first_tile);
            if (mx * 8 < c.width && my * 8 < c.height) {
                std::vector<uint8_t> data(static_cast<size_t>(tile_bytes), 0);
                int bank = 0;
                for (int y = 0; y < 8; ++y) {
                    for (int x = 0; x < 8; ++x) {
                        const uint8_t v = c.get(mx * 8 + x, my * 8 + y);
                        if (set.colours256) {
                            data[static_cast<size_t>(8 * y + x)] = v;
                        } else {
                            // The last pixel with a non-zero colour decides the bank of the whole
                            // tile; pixel (0, 0) supplies it when there is no such pixel. With
                            // 0x30 at (0, 0) and a single 0x25 later, the bank goes from 3 to 2.
                            if ((v & 15) != 0 || (x == 0 && y == 0)) bank = v >> 4;
                            data[static_cast<size_t>(4 * y + x / 2)] |= static_cast<uint8_t>((v & 15) << ((x & 1) * 4));
                        }
                    }
                }
                if (!set.colours256) {
                    // The bank is part of the map entry, not of the tile.
                    entry = static_cast<uint16_t>(add(data) | (bank << 12));
                } else {
                    entry = static_cast<uint16_t>(add(data));
                }
            }
            mem.put16(PIXTREL_VRAM + map + static_cast<uint32_t>(2 * (my * 32 + mx)), entry);
        }
    }
}

int load_sprite_256(const memory_block& mem, int first_tile, const std::vector<uint8_t>& run) {
    std::memcpy(mem.base + PIXTREL_OBJ_TILES + 32 * first_tile, run.data(), run.size());
    // Rounded up to whole 32-byte units: the run of a 64 x 64 sprite, 8 * 63 + 64 = 568 bytes,
    // takes 18.
    return first_tile + static_cast<int>((run.size() + 31) / 32);
}

int load_sprite_16(const memory_block& mem, int first_tile, const std::vector<uint8_t>& run) {
    uint8_t* dst = mem.base + PIXTREL_OBJ_TILES + 32 * first_tile;
    const size_t bytes = (run.size() + 1) / 2;
    // The loop below only ORs nibbles in, so the old contents must go first; an odd run leaves its
    // last upper nibble 0.
    std::memset(dst, 0, bytes);
    for (size_t i = 0; i < run.size(); ++i) dst[i / 2] |= static_cast<uint8_t>((run[i] & 15) << ((i & 1) * 4));
    return first_tile + static_cast<int>((bytes + 31) / 32);
}

std::vector<uint8_t> column_run(const canvas& c) { return c.px; }

namespace {
// Both tables are indexed by shape * 4 + size: shape wide at size 3 is index 7, a sprite of 64 x
// 32.
constexpr int widths[12] = {8, 16, 32, 64, 16, 32, 32, 64, 8, 8, 16, 32};
constexpr int heights[12] = {8, 16, 32, 64, 8, 8, 16, 32, 16, 32, 32, 64};
} // namespace

int sprite_width(int shape, int size) { return widths[(shape & 3) * 4 + (size & 3)]; }
int sprite_height(int shape, int size) { return heights[(shape & 3) * 4 + (size & 3)]; }

// OAM entry of sprite `index`.  Where sprites overlap, the classic plug-in
// shows the entry with the higher number, the hardware the one with the
// lower number: on the hardware the sprites take the entries from the last
// one down, so that they overlap alike.
namespace {
uint32_t sprite_entry(const memory_block& mem, int index) {
    return PIXTREL_OAM + 8 * static_cast<uint32_t>(mem.hardware ? 127 - index : index);
}
} // namespace

void put_sprite(const memory_block& mem, int index, const sprite& s) {
    const uint32_t entry = sprite_entry(mem, index);
    const uint16_t a0 = static_cast<uint16_t>((s.y & 0xFF) | (s.colours256 ? 1u << 13 : 0u) | ((s.shape & 3) << 14));
    const uint16_t a1 = static_cast<uint16_t>((s.x & 0x1FF) | (s.hflip ? 1u << 12 : 0u) | ((s.size & 3) << 14));
    const uint16_t a2 = static_cast<uint16_t>((s.tile & 0x3FF) | ((s.bank & 15) << 12));
    mem.put16(entry, a0);
    mem.put16(entry + 2, a1);
    mem.put16(entry + 4, a2);
}

void hide_sprite(const memory_block& mem, int index) {
    mem.put16(sprite_entry(mem, index), 160);
}

// The weight runs from 0 to exactly 256, so the last entry is b itself: count 5 gives 0, 64, 128,
// 192, 256. A single entry takes a, which also avoids a division by 0.
void bg_ramp(const memory_block& mem, int first, int count, uint16_t a, uint16_t b) {
    for (int i = 0; i < count; ++i) mem.bg_colour(first + i, mix(a, b, count > 1 ? i * 256 / (count - 1) : 0));
}

void obj_ramp(const memory_block& mem, int first, int count, uint16_t a, uint16_t b) {
    for (int i = 0; i < count; ++i) mem.obj_colour(first + i, mix(a, b, count > 1 ? i * 256 / (count - 1) : 0));
}

} // namespace demo
