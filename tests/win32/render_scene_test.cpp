// Whole frames composed by the real DLL, and by its debug twin, and read
// back from the host window: a tiled scene, two bitmap scenes and a sprite
// scene, each set up through the memory block as an emulator would write it.
// The debug DLL must also find nothing wrong with this host.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "debug_dll.h"
#include "dll_host.h"

namespace {

constexpr int width = 240;
constexpr int height = 160;
constexpr uint32_t io = 0x1D000;

HWND scene_window = nullptr;

uint32_t __stdcall scene_query(int32_t kind, int32_t code, uint32_t, uint32_t) {
    if (kind == 0 && code == 0x500) return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(scene_window));
    return 0; // no interrupt function: the scenes enable no interrupt
}

constexpr uint16_t rgb(int r, int g, int b) {
    return static_cast<uint16_t>((r & 31) | (g & 31) << 5 | (b & 31) << 10);
}

using picture = std::vector<uint16_t>; // 240 x 160 RGB555, row-major

class render_scene : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (scene_window == nullptr) scene_window = create_host_window(width + 40, height + 40, "pixtrel scenes");
        // Clear of the other test windows and above them.
        SetWindowPos(scene_window, HWND_TOPMOST, 560, 360, 0, 0, SWP_NOSIZE | SWP_SHOWWINDOW);
        pump();
        if (is_debug_dll(GetParam())) folder = std::make_unique<debug_folder>();
        ASSERT_TRUE(load_dll(dll, GetParam())) << GetParam() << " or one of its exports is missing";
        ASSERT_EQ(dll.init(scene_query), 1);
        ASSERT_EQ(dll.reset(), 1);
        m = dll.memory();
        ASSERT_NE(m, nullptr);
    }
    void TearDown() override {
        if (dll.module != nullptr && m != nullptr) dll.close();
        dll.unload();
        if (folder != nullptr) expect_no_findings(folder->log(), "the scene host");
    }

    static void pump() {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    }

    void put16(uint32_t offset, uint16_t v) { std::memcpy(m + offset, &v, 2); }
    void put32(uint32_t offset, uint32_t v) { std::memcpy(m + offset, &v, 4); }
    uint16_t get16(uint32_t offset) const {
        uint16_t v;
        std::memcpy(&v, m + offset, 2);
        return v;
    }
    void bg_palette(int i, uint16_t c) { put16(0x1C000 + 2 * i, c); }
    void obj_palette(int i, uint16_t c) { put16(0x1C200 + 2 * i, c); }
    void oam(int k, uint16_t a0, uint16_t a1, uint16_t a2) {
        put16(0x20000 + 8 * k, a0);
        put16(0x20000 + 8 * k + 2, a1);
        put16(0x20000 + 8 * k + 4, a2);
    }

    // Paints the client area with a colour no scene uses, runs whole frames
    // and reads the 240 x 160 picture back from the window.
    picture run_and_read(int frames) {
        HDC dc = GetDC(scene_window);
        RECT client;
        GetClientRect(scene_window, &client);
        HBRUSH brush = CreateSolidBrush(RGB(255, 0, 255));
        FillRect(dc, &client, brush);
        DeleteObject(brush);
        GdiFlush();
        ReleaseDC(scene_window, dc);
        for (int f = 0; f < frames; ++f) dll.frame();
        return read_window();
    }

    static picture read_window() {
        const std::vector<uint32_t> pixels = read_window_pixels(scene_window, 0, 0, width, height);
        // 8-bit channels back to 5 bits: whether the system widened them by
        // shifting or by scaling, the top five bits are the original ones.
        picture seen(width * height);
        for (int i = 0; i < width * height; ++i) {
            const uint32_t p = pixels[i];
            seen[i] = rgb((p >> 16 & 0xFF) >> 3, (p >> 8 & 0xFF) >> 3, (p & 0xFF) >> 3);
        }
        return seen;
    }

    static void expect_picture(const picture& seen, const std::function<uint16_t(int, int)>& want) {
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const uint16_t w = want(x, y) & 0x7FFF;
                if (seen[y * width + x] != w && ++wrong <= 10)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << "): seen " << std::hex << seen[y * width + x]
                                  << ", want " << w;
            }
        EXPECT_EQ(wrong, 0);
    }

    pixtrel_dll dll;
    std::unique_ptr<debug_folder> folder; // the debug DLL's log
    uint8_t* m = nullptr;
};

// ------------------------------------------------------------------- tiled

TEST_P(render_scene, tiled_a_256_colour_background_over_a_16_colour_one) {
    // BG palette: backdrop 0, 16-colour bank 2, 256-colour entries 100-107.
    bg_palette(0, rgb(2, 4, 8));
    for (int n = 0; n < 16; ++n) bg_palette(32 + n, rgb(2 * n, 31 - n, 10));
    for (int k = 0; k < 8; ++k) bg_palette(100 + k, rgb(31, 4 * k, 3));
    // BG1: 16 colours, character block 0, screen block 30, priority 1;
    // tiles 1-4 with nibble (x + y + t) mod 16; horizontal scroll ignored.
    for (int t = 1; t <= 4; ++t)
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; x += 2)
                m[32 * t + 4 * y + x / 2] =
                    static_cast<uint8_t>(((x + y + t) % 16) | ((x + 1 + y + t) % 16) << 4);
    for (int row = 0; row < 32; ++row)
        for (int c = 0; c < 32; ++c)
            put16(30 * 0x800 + 64 * row + 2 * c, static_cast<uint16_t>(0x2000 | (1 + (c + row) % 4)));
    put16(io + 0x0A, static_cast<uint16_t>(1 | 0 << 2 | 30 << 8));
    put16(io + 0x14, 50);
    put16(io + 0x16, 3);
    // BG0: 256 colours, character block 1, screen block 31, priority 0;
    // tile 1 a checker of index 100 + x and 0, on every third map entry.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) m[0x4000 + 64 + 8 * y + x] = static_cast<uint8_t>((x + y) % 2 ? 100 + x : 0);
    for (int row = 0; row < 32; ++row)
        for (int c = 0; c < 32; ++c) put16(31 * 0x800 + 64 * row + 2 * c, (c + row) % 3 == 0 ? 1 : 0);
    put16(io + 0x08, static_cast<uint16_t>(0 | 1 << 2 | 0x80 | 31 << 8));
    put16(io + 0x10, 13);
    put16(io + 0x12, 250);
    put16(io + 0x00, 0x0300);

    const picture seen = run_and_read(2);
    expect_picture(seen, [](int x, int y) {
        const int v1 = (y + 3) % 256;
        const int t = 1 + (x / 8 + v1 / 8) % 4;
        uint16_t colour = rgb(2 * ((x % 8 + v1 % 8 + t) % 16), 31 - (x % 8 + v1 % 8 + t) % 16, 10);
        const int p = (x + 13) % 256, v0 = (y + 250) % 256;
        if ((p / 8 + v0 / 8) % 3 == 0 && (p % 8 + v0 % 8) % 2) colour = rgb(31, 4 * (p % 8), 3);
        return colour;
    });
    // The tiled modes leave DISPCNT as the game wrote it.
    EXPECT_EQ(get16(io), 0x0300);
}

// ------------------------------------------------------------------ bitmap

TEST_P(render_scene, bitmap_mode_3_shows_video_ram_and_turns_bg2_on) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) put16(2 * (y * width + x), rgb(x, y, x / 8 + y / 8));
    put16(io, 0x0003);
    const picture seen = run_and_read(1);
    expect_picture(seen, [](int x, int y) { return rgb(x, y, x / 8 + y / 8); });
    EXPECT_EQ(get16(io), 0x0403);
}

TEST_P(render_scene, bitmap_mode_4_shows_the_second_frame_through_the_palette) {
    for (int i = 0; i < 256; ++i) bg_palette(i, rgb(i, i / 8, 31 - i % 32));
    std::memset(m, 0x11, 0xA000);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) m[0xA000 + y * width + x] = static_cast<uint8_t>(x + 2 * y);
    put16(io, 0x0014);
    const picture seen = run_and_read(2);
    expect_picture(seen, [](int x, int y) {
        const int i = (x + 2 * y) % 256;
        return rgb(i, i / 8, 31 - i % 32);
    });
    EXPECT_EQ(get16(io), 0x0414);
}

// ----------------------------------------------------------------- sprites

TEST_P(render_scene, sprites_over_an_empty_tiled_row) {
    for (int i = 0; i < 256; ++i) obj_palette(i, rgb(i, 31 - i, i / 8));
    // Tile data: byte b of the sprite area = 1 + b mod 200, every seventh 0.
    auto tile_byte = [](int b) { return b % 7 == 0 ? 0 : 1 + b % 200; };
    for (int b = 0; b < 0x8000; ++b) m[0x10000 + b] = static_cast<uint8_t>(tile_byte(b));
    struct sprite {
        int x, y, w, h, tile;
        bool colours256, flip;
        int bank;
    };
    const sprite sprites[] = {
        {20, 30, 16, 16, 0, true, false, 0},   // 256 colours, 16 x 16
        {28, 36, 8, 8, 10, false, true, 5},    // 16 colours, flipped, over entry 0
        {224, 100, 32, 8, 20, true, true, 0},  // flipped, clipped at column 239
        {0, 150, 8, 16, 30, false, false, 9},  // runs past the last row
        {300, 10, 8, 8, 0, true, false, 0},    // X 300: nowhere
        {10, 200, 64, 64, 0, true, false, 0},  // Y 200: no wrap to the top
    };
    // Shape and size fields for the sizes used.
    auto shape_size = [](int w, int h) {
        if (w == h) return std::pair<int, int>(0, w == 8 ? 0 : w == 16 ? 1 : w == 32 ? 2 : 3);
        if (w > h) return std::pair<int, int>(1, w == 16 ? 0 : w == 32 && h == 8 ? 1 : w == 32 ? 2 : 3);
        return std::pair<int, int>(2, h == 16 ? 0 : h == 32 && w == 8 ? 1 : h == 32 ? 2 : 3);
    };
    int k = 0;
    for (const sprite& s : sprites) {
        const auto ss = shape_size(s.w, s.h);
        oam(k++, static_cast<uint16_t>(s.y | (s.colours256 ? 0x2000 : 0) | ss.first << 14),
            static_cast<uint16_t>(s.x | (s.flip ? 0x1000 : 0) | ss.second << 14),
            static_cast<uint16_t>(s.tile | s.bank << 12));
    }
    put16(io, 0x1000);

    const picture seen = run_and_read(1);
    expect_picture(seen, [&](int x, int y) {
        uint16_t colour = 0; // the rows hold zeros after the reset
        for (const sprite& s : sprites) {
            if (y < s.y || y >= s.y + s.h || x < s.x || x >= s.x + s.w || s.x >= 240) continue;
            const int row = y - s.y;
            const int i = s.flip ? s.w - 1 - (x - s.x) : x - s.x;
            int v;
            if (s.colours256) {
                v = tile_byte(32 * s.tile + 8 * row + i);
            } else {
                const int byte = tile_byte(32 * s.tile + 4 * row + i / 2);
                const int nibble = i % 2 ? byte >> 4 : byte & 15;
                v = nibble ? 16 * s.bank + nibble : 0;
            }
            if (v != 0) colour = rgb(v, 31 - v, v / 8);
        }
        return colour;
    });
}

INSTANTIATE_TEST_SUITE_P(dlls, render_scene, ::testing::ValuesIn(every_dll),
                         [](const ::testing::TestParamInfo<const char*>& info) { return dll_label(info.param); });

} // namespace
