// Scenes for the complete renderer's tests: a 256 KiB block of its own (no
// plug-in state), helpers that lay out registers, palettes, tiles, maps and
// OAM in it, and the composition of one line through a complete renderer
// (the sprite line buffer filled from the same block, then the line).
//
// Each renderer that must draw these scenes is one complete_renderer entry;
// a suite parametrized over complete_renderers runs against all of them.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "render_complete/complete_line.h"

struct complete_renderer {
    const char* name;
    void (*objects)(const uint8_t* block, int32_t line, complete_obj_line* objects);
    void (*line)(const complete_line_input& input, const complete_obj_line& objects, uint16_t* row);
};

inline const complete_renderer complete_renderers[] = {
    {"reference", complete_reference_objects, complete_reference_line},
};

inline void PrintTo(const complete_renderer& r, std::ostream* os) { *os << r.name; }

inline std::string complete_renderer_name(const testing::TestParamInfo<complete_renderer>& info) {
    return info.param.name;
}

#define PIXTREL_COMPLETE_RENDERERS(suite)                                                              \
    INSTANTIATE_TEST_SUITE_P(complete, suite, testing::ValuesIn(complete_renderers), complete_renderer_name)

using complete_row = std::array<uint16_t, 240>;

// Distinct palette colours, bit 15 set in the block to show that it is
// dropped: BG palette entry i shows scene_bg(i), OBJ entry i scene_obj(i).
constexpr uint16_t scene_bg(int i) { return static_cast<uint16_t>((i * 0x71 + 0x0100) & 0x7FFF); }
constexpr uint16_t scene_obj(int i) { return static_cast<uint16_t>((0x7000 - i * 0x35) & 0x7FFF); }

// Register offsets the scenes set (as on the hardware).
enum : uint32_t {
    io_dispcnt = 0x00, io_bg0cnt = 0x08, io_bg0hofs = 0x10, io_bg0vofs = 0x12,
    io_bg2pa = 0x20, io_bg2pb = 0x22, io_bg2pc = 0x24, io_bg2pd = 0x26,
    io_win0h = 0x40, io_win1h = 0x42, io_win0v = 0x44, io_win1v = 0x46, io_winin = 0x48, io_winout = 0x4A,
    io_mosaic = 0x4C, io_bldcnt = 0x50, io_bldalpha = 0x52, io_bldy = 0x54,
};

class complete_scene : public testing::TestWithParam<complete_renderer> {
protected:
    static constexpr uint32_t block_bytes = 0x40000;
    // Exactly the block's size, so that AddressSanitizer sees any read past it.
    std::vector<uint8_t> block = std::vector<uint8_t>(block_bytes, 0);
    uint8_t shown_layers = shown_all;
    int32_t affine_x[2] = {0, 0};
    int32_t affine_y[2] = {0, 0};

    void SetUp() override {
        for (int i = 0; i < 256; ++i) {
            set16(0x1C000 + 2 * i, static_cast<uint16_t>(scene_bg(i) | 0x8000));
            set16(0x1C200 + 2 * i, static_cast<uint16_t>(scene_obj(i) | 0x8000));
        }
        // Every OAM entry disabled (attribute 0 bit 9) until a test sets it.
        for (int k = 0; k < 128; ++k) oam(k, 0x0200, 0, 0);
    }

    void set16(uint32_t offset, uint16_t v) {
        block[offset] = static_cast<uint8_t>(v);
        block[offset + 1] = static_cast<uint8_t>(v >> 8);
    }
    uint16_t get16(uint32_t offset) const { return static_cast<uint16_t>(block[offset] | block[offset + 1] << 8); }
    void io(uint32_t reg, uint16_t v) { set16(0x1D000 + reg, v); }
    uint16_t io_value(uint32_t reg) const { return get16(0x1D000 + reg); }
    void set_bg_palette(int i, uint16_t colour) { set16(0x1C000 + 2 * i, colour); }
    void set_obj_palette(int i, uint16_t colour) { set16(0x1C200 + 2 * i, colour); }

    // Background tiles from character base `cb` (0-3), 16 KiB apart.
    void tile256(int cb, int tile, int x, int y, uint8_t index) { block[cb * 0x4000 + tile * 64 + y * 8 + x] = index; }
    void tile16(int cb, int tile, int x, int y, uint8_t nibble) {
        uint8_t& b = block[cb * 0x4000 + tile * 32 + y * 4 + x / 2];
        b = static_cast<uint8_t>((x & 1) ? (b & 0x0F) | nibble << 4 : (b & 0xF0) | nibble);
    }
    void fill_tile16(int cb, int tile, uint8_t nibble) {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) tile16(cb, tile, x, y, nibble);
    }
    void fill_tile256(int cb, int tile, uint8_t index) {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) tile256(cb, tile, x, y, index);
    }
    // Text map entry (column, row) of the 32 x 32 map in screen block `sb`.
    void map_entry(int sb, int column, int row, uint16_t entry) { set16(sb * 0x800 + row * 64 + column * 2, entry); }
    void fill_map(int sb, uint16_t entry) {
        for (int r = 0; r < 32; ++r)
            for (int c = 0; c < 32; ++c) map_entry(sb, c, r, entry);
    }

    // Sprites: OAM entry k, affine parameter group g, sprite tile bytes.
    void oam(int k, uint16_t a0, uint16_t a1, uint16_t a2) {
        set16(0x20000 + 8 * k, a0);
        set16(0x20000 + 8 * k + 2, a1);
        set16(0x20000 + 8 * k + 4, a2);
    }
    void affine_group(int g, int16_t pa, int16_t pb, int16_t pc, int16_t pd) {
        set16(0x20000 + 32 * g + 6, static_cast<uint16_t>(pa));
        set16(0x20000 + 32 * g + 14, static_cast<uint16_t>(pb));
        set16(0x20000 + 32 * g + 22, static_cast<uint16_t>(pc));
        set16(0x20000 + 32 * g + 30, static_cast<uint16_t>(pd));
    }
    // Sprite tile `tile` (32-byte units from the sprite tile base), 16-colour
    // pixel (x, y) of it; 256-colour tiles take two numbers.
    void obj_tile16(int tile, int x, int y, uint8_t nibble) {
        uint8_t& b = block[0x10000 + ((tile * 32 + y * 4 + x / 2) & 0x7FFF)];
        b = static_cast<uint8_t>((x & 1) ? (b & 0x0F) | nibble << 4 : (b & 0xF0) | nibble);
    }
    void obj_tile256(int tile, int x, int y, uint8_t index) { block[0x10000 + ((tile * 32 + y * 8 + x) & 0x7FFF)] = index; }
    void fill_obj_tile16(int tile, uint8_t nibble) {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) obj_tile16(tile, x, y, nibble);
    }
    void fill_obj_tile256(int tile, uint8_t index) {
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) obj_tile256(tile, x, y, index);
    }

    // The line buffer of `line`, filled from the block.
    complete_obj_line objects_of(int32_t line) const {
        complete_obj_line objects;
        GetParam().objects(block.data(), line, &objects);
        return objects;
    }
    // Line `line` composed with DISPCNT as the block holds it (or `dispcnt`),
    // its sprites filled from the same block.
    complete_row compose(int32_t line) const { return compose(line, io_value(io_dispcnt)); }
    complete_row compose(int32_t line, uint16_t dispcnt) const {
        const complete_obj_line objects = objects_of(line);
        complete_line_input input{block.data(), line, dispcnt, shown_layers, {affine_x[0], affine_x[1]},
                                  {affine_y[0], affine_y[1]}};
        complete_row row;
        row.fill(0xDEAD);
        GetParam().line(input, objects, row.data());
        return row;
    }
};

// The expected row given as a function of the column.
template <typename F>
complete_row row_of(F f) {
    complete_row row;
    for (int x = 0; x < 240; ++x) row[x] = static_cast<uint16_t>(f(x));
    return row;
}

// Names the first differing column.
inline testing::AssertionResult rows_equal(const complete_row& got, const complete_row& want) {
    for (int x = 0; x < 240; ++x)
        if (got[x] != want[x]) {
            char text[64];
            std::snprintf(text, sizeof text, "column %d: got 0x%04X, want 0x%04X", x, got[x], want[x]);
            return testing::AssertionFailure() << text;
        }
    return testing::AssertionSuccess();
}
