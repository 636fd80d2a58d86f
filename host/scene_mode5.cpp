// Mode 5: a 160 x 128 bitmap in direct colour with two frames.  Each V-blank
// draws the next picture into the frame not on show and then flips to it, so
// the animation never shows a half-drawn picture.  BG2's reference point
// slides the small picture to and fro across the screen (the area around it
// is black).
#include <cmath>
#include <vector>

#include "scenes.h"
#include "sprite_art.h"

namespace demo {

namespace {

constexpr int width = 160, height = 128;
constexpr uint32_t frames[2] = {0x0000, 0xA000};

sprite_tiles art;
std::vector<uint8_t> distance; // distance from the centre of a 320 x 256 field
uint16_t hues[64];
int shown = 0;

void start(const memory_block& mem) {
    distance.assign(320 * 256, 0);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 320; ++x)
            distance[static_cast<size_t>(y * 320 + x)] =
                static_cast<uint8_t>(std::sqrt(double((x - 160) * (x - 160) + (y - 128) * (y - 128))));
    for (int i = 0; i < 64; ++i) {
        const double a = i * 6.283185307179586 / 64.0;
        hues[i] = rgb(static_cast<int>(16 + 15 * std::sin(a)), static_cast<int>(10 + 9 * std::sin(a + 2.0)),
                      static_cast<int>(16 + 15 * std::sin(a + 4.0)));
    }
    shown = 0;
    load_sprite_palette(mem);
    art = load_sprite_art(mem, "");
    mem.io16(dispcnt, mode(5) | bg_on(2) | obj_on | mem.sprite_mapping());
    // The hardware draws the bitmap through BG2's transform: one step of the
    // picture a pixel (the classic plug-in adds the screen position itself).
    if (mem.hardware) {
        mem.io16(bg2pa, 0x100);
        mem.io16(bg2pd, 0x100);
    }
}

// Two rippling sources moving about: interference rings.
void draw(uint8_t* p, int t) {
    const int ax = 80 + sin256(t * 2) * 50 / 256, ay = 64 + cos256(t * 3) * 40 / 256;
    const int bx = 80 + cos256(t * 2 + 90) * 60 / 256, by = 64 + sin256(t * 2 + 30) * 44 / 256;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int da = distance[static_cast<size_t>((y - ay + 128) * 320 + (x - ax + 160))];
            const int db = distance[static_cast<size_t>((y - by + 128) * 320 + (x - bx + 160))];
            const uint16_t c = hues[((da + db) / 2 - t) & 63];
            std::memcpy(p + 2 * (y * width + x), &c, 2);
        }
    text_rgb(p, width, height, (width - text_width("MODE 5", 3)) / 2, 40, "MODE 5", 3, rgb(31, 31, 31),
             rgb(0, 0, 4));
    text_rgb(p, width, height, (width - text_width("160 X 128", 1)) / 2, 74, "160 X 128", 1, rgb(31, 31, 31),
             rgb(0, 0, 4));
}

void vblank(const memory_block& mem, int t) {
    const int back = 1 - shown;
    draw(mem.vram(frames[back]), t);
    shown = back;
    mem.io16(dispcnt, mode(5) | bg_on(2) | obj_on | mem.sprite_mapping() | (shown == 1 ? frame_select : 0));
    // The picture slides from the left edge to the right edge and back, and
    // sits in the middle rows: a reference point of (-offset, -16) pixels.
    const int offset = sin256(t * 2) * 40 / 256 + 40;
    mem.io32(bg2x, static_cast<uint32_t>(-offset * 256) & 0x0FFFFFFF);
    mem.io32(bg2y, static_cast<uint32_t>(-16 * 256) & 0x0FFFFFFF);

    for (int k = 0; k < 6; ++k) {
        sprite s;
        s.tile = art.bubble;
        s.bank = bank_bubble;
        s.x = 8 + k * 40 + sin256(t * 4 + k * 20) * 6 / 256;
        s.y = 150 - static_cast<int>((t + k * 25) % 150);
        put_sprite(mem, k, s);
    }
}

} // namespace

const scene mode5_scene = {"Mode 5", start, vblank, nullptr, nullptr, false};

} // namespace demo
