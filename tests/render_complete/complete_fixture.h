// A small block for the complete renderer's hand-built fixtures: registers,
// a solid 16-colour tile for the backgrounds and the sprites, and the rows
// both renderer paths draw from it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "complete_scenes.h"
#include "plugin/state.h"
#include "render_complete/complete_line.h"

struct complete_block {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(complete_scenes::block_size, 0);

    uint8_t* data() { return bytes.data(); }
    void put16(uint32_t offset, uint16_t v) { std::memcpy(bytes.data() + offset, &v, 2); }
    void reg(uint32_t r, uint16_t v) { put16(0x1D000 + r, v); }
    void bg_colour(uint32_t i, uint16_t c) { put16(0x1C000 + 2 * i, c); }
    void obj_colour(uint32_t i, uint16_t c) { put16(0x1C200 + 2 * i, c); }
    void sprite(uint32_t n, uint16_t a0, uint16_t a1, uint16_t a2) {
        put16(0x20000 + 8 * n, a0);
        put16(0x20000 + 8 * n + 2, a1);
        put16(0x20000 + 8 * n + 4, a2);
    }
    // 16-colour tile `tile` of the tiles at `base`, every pixel `colour`.
    void solid_tile(uint32_t base, uint32_t tile, uint8_t colour) {
        std::memset(bytes.data() + base + 32 * tile, colour | colour << 4, 32);
    }
    // BGn: 16 colours, priority p, char block 0, screen block `screen`, every
    // map entry `entry`.
    void text_bg(int32_t n, int32_t priority, uint32_t screen, uint16_t entry) {
        reg(0x08 + 2 * static_cast<uint32_t>(n), static_cast<uint16_t>(priority | screen << 8));
        for (uint32_t i = 0; i < 1024; ++i) put16(screen * 0x800 + 2 * i, entry);
    }

    complete_obj_line objects(int32_t line) {
        complete_obj_line o;
        complete_fill_objects(bytes.data(), line, &o);
        return o;
    }
    // Line `line` as the fast renderer draws it, the same on both paths
    // (checked here).
    std::vector<uint16_t> row(int32_t line) {
        const complete_obj_line o = objects(line);
        const complete_line_input in = complete_scenes::line_input(bytes.data(), line);
        std::vector<uint16_t> scalar(240), sse2(240);
        const cpu_feature_flags saved = cpu_features;
        cpu_features = {0, 0};
        complete_compose_line(in, o, scalar.data());
        cpu_features = {1, 1};
        complete_compose_line(in, o, sse2.data());
        cpu_features = saved;
        EXPECT_EQ(scalar, sse2) << "the scalar and SSE2 paths differ on line " << line;
        return sse2;
    }
};
