// Mode 3: a 240 x 160 bitmap in direct 15-bit colour, a plasma redrawn by
// the V-blank handler every frame, with a caption on it.  A rocket and balls
// fly over it: sprites are drawn in the bitmap modes too.
#include <array>
#include <cmath>

#include "scenes.h"
#include "sprite_art.h"

namespace demo {

namespace {

sprite_tiles art;
std::array<uint16_t, 256> hues{};

void start(const memory_block& mem) {
    for (int i = 0; i < 256; ++i) {
        const double a = i * 6.283185307179586 / 256.0;
        const int r = static_cast<int>(15.5 + 15.5 * std::sin(a));
        const int g = static_cast<int>(15.5 + 15.5 * std::sin(a + 2.094));
        const int b = static_cast<int>(15.5 + 15.5 * std::sin(a + 4.189));
        hues[static_cast<size_t>(i)] = rgb(r, g, b);
    }
    load_sprite_palette(mem);
    mem.io16(dispcnt, mode(3) | bg_on(2) | obj_on | mem.sprite_mapping());
    // The hardware draws the bitmap through BG2's transform: one step of the
    // picture a pixel.
    if (mem.hardware) {
        mem.io16(bg2pa, 0x100);
        mem.io16(bg2pd, 0x100);
    }
    art = load_sprite_art(mem, "");
}

void vblank(const memory_block& mem, int t) {
    uint8_t* bitmap = mem.vram();
    for (int y = 0; y < 160; ++y) {
        const int ry = sin256(y * 2 + t * 3);
        for (int x = 0; x < 240; ++x) {
            const int v = sin256(x * 2 - t * 2) + ry + sin256((x + y) + t) + sin256((x * 3 - y * 2) / 2 + t * 4);
            const uint16_t c = hues[static_cast<size_t>((v / 8 + t) & 255)];
            std::memcpy(bitmap + 2 * (y * 240 + x), &c, 2);
        }
    }
    text_rgb(bitmap, 240, 160, 48, 52, "MODE 3", 4, rgb(31, 31, 31), rgb(0, 0, 4));
    text_rgb(bitmap, 240, 160, 42, 96, "32768 COLOURS", 2, rgb(31, 31, 31), rgb(0, 0, 4));

    sprite rocket;
    rocket.shape = tall;
    rocket.size = 1;
    rocket.tile = art.rocket;
    rocket.bank = bank_ball;
    rocket.x = 200;
    rocket.y = 128 - (t * 2) % 129;
    put_sprite(mem, 0, rocket);
    for (int k = 0; k < 3; ++k) {
        sprite s;
        s.tile = art.ball;
        s.bank = bank_ball;
        s.x = 20 + k * 60 + sin256(t * 3 + k * 60) * 16 / 256;
        s.y = 140 - std::abs(sin256(t * 4 + k * 30)) * 30 / 256;
        put_sprite(mem, 1 + k, s);
    }
}

} // namespace

const scene mode3_scene = {"Mode 3", start, vblank, nullptr, nullptr, false};

} // namespace demo
