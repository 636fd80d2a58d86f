// Mode 4: a 240 x 160 bitmap of palette indices, turned and zoomed about its
// centre through BG2's affine registers.  It starts in a mosaic that
// resolves, and every 64 frames the display flips between the two frames of
// video RAM, which hold the picture in different colours.  Outside the
// picture the plug-in shows palette entry 0.
#include <cmath>

#include "scenes.h"
#include "sprite_art.h"

namespace demo {

namespace {

constexpr int c_ring = 1;    // 1-64 rainbow rings
constexpr int c_spoke = 65;  // 65-128 the same, lighter
constexpr int c_frame = 130;
constexpr int c_text = 131;
constexpr int c_shadow = 132;
constexpr int c_other = 133; // 133-196: the rings in the second frame's colours
constexpr int c_other_spoke = 197;

constexpr int mosaic_frames = 16;
constexpr uint32_t second_frame = 0xA000;

sprite_tiles art;

void draw_picture(const memory_block& mem, uint32_t at, int ring_base, int spoke_base, const char* caption) {
    uint8_t* p = mem.vram(at);
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 240; ++x) {
            const double dx = x - 119.5, dy = y - 79.5;
            const int d = static_cast<int>(std::sqrt(dx * dx + dy * dy));
            const double a = std::atan2(dy, dx);
            const bool spoke = (static_cast<int>((a + 3.14159265) * 12 / 6.2831853) & 1) != 0;
            p[y * 240 + x] = static_cast<uint8_t>((spoke ? spoke_base : ring_base) + (d / 2) % 64);
            if (x < 3 || y < 3 || x >= 237 || y >= 157) p[y * 240 + x] = c_frame;
        }
    canvas text(240, 160);
    text.text((240 - text_width("MODE 4", 4)) / 2, 50, "MODE 4", 4, c_text, c_shadow);
    text.text((240 - text_width(caption, 2)) / 2, 92, caption, 2, c_text, c_shadow);
    for (int i = 0; i < 240 * 160; ++i)
        if (text.px[static_cast<size_t>(i)] != 0) p[i] = text.px[static_cast<size_t>(i)];
}

void start(const memory_block& mem) {
    mem.bg_colour(0, rgb(2, 2, 8));
    for (int i = 0; i < 64; ++i) {
        const double a = i * 6.283185307179586 / 64.0;
        const int r = static_cast<int>(15.5 + 15.5 * std::sin(a)), g = static_cast<int>(15.5 + 15.5 * std::sin(a + 2.1)),
                  b = static_cast<int>(15.5 + 15.5 * std::sin(a + 4.2));
        mem.bg_colour(c_ring + i, rgb(r, g, b));
        mem.bg_colour(c_spoke + i, mix(rgb(r, g, b), rgb(31, 31, 31), 90));
        const int m = (r + g + b) / 3; // the second frame: a cool blue version
        mem.bg_colour(c_other + i, rgb(m / 4, m / 2 + 4, std::min(31, m + 8)));
        mem.bg_colour(c_other_spoke + i, rgb(m / 3, m / 2 + 8, 31));
    }
    mem.bg_colour(c_frame, rgb(31, 31, 31));
    mem.bg_colour(c_text, rgb(31, 31, 31));
    mem.bg_colour(c_shadow, rgb(0, 0, 4));
    draw_picture(mem, 0, c_ring, c_spoke, "ROTATION");
    draw_picture(mem, second_frame, c_other, c_other_spoke, "FRAME 1");
    load_sprite_palette(mem);
    mem.io16(dispcnt, mode(4) | bg_on(2) | obj_on | mem.sprite_mapping());
    art = load_sprite_art(mem, "");
}

// BG2's parameters for a turn by `angle` (256 a full turn) and a zoom of
// 256 / k256 about the picture's centre.  The classic plug-in takes screen
// pixel (i, r) from column i + (X + r * PB + i * PA) / 256 and row
// r + (Y + r * PD + i * PC) / 256 of the picture; the hardware leaves out
// the i and the r, so it gets PA and PD one pixel (256) larger.
void set_rotation(const memory_block& mem, int angle, int k256) {
    const double a = angle * 6.283185307179586 / 256.0, k = k256 / 256.0;
    const double c = k * std::cos(a), s = k * std::sin(a);
    const double cx = 120, cy = 80;
    const int pa = static_cast<int>(std::lround((c - 1) * 256)), pb = static_cast<int>(std::lround(-s * 256));
    const int pc = static_cast<int>(std::lround(s * 256)), pd = pa;
    const int step = mem.hardware ? 256 : 0;
    const int x0 = static_cast<int>(std::lround((cx - c * cx + s * cy) * 256));
    const int y0 = static_cast<int>(std::lround((cy - s * cx - c * cy) * 256));
    mem.io16(bg2pa, static_cast<uint16_t>(pa + step));
    mem.io16(bg2pb, static_cast<uint16_t>(pb));
    mem.io16(bg2pc, static_cast<uint16_t>(pc));
    mem.io16(bg2pd, static_cast<uint16_t>(pd + step));
    mem.io32(bg2x, static_cast<uint32_t>(x0) & 0x0FFFFFFF);
    mem.io32(bg2y, static_cast<uint32_t>(y0) & 0x0FFFFFFF);
}

void vblank(const memory_block& mem, int t) {
    const bool flipped = (t / 64) % 2 == 1;
    mem.io16(dispcnt, mode(4) | bg_on(2) | obj_on | mem.sprite_mapping() | (flipped ? frame_select : 0));
    if (t < mosaic_frames) {
        // The mosaic path draws the picture unturned, in blocks.
        const int size = mosaic_frames - 1 - t;
        mem.io16(bgcnt(2), bg_mosaic);
        mem.io16(mosaic, static_cast<uint16_t>(size | (size << 4)));
        set_rotation(mem, 0, 256);
    } else {
        mem.io16(bgcnt(2), 0);
        mem.io16(mosaic, 0);
        const int u = t - mosaic_frames;
        set_rotation(mem, u * 2, 256 + sin256(u * 3) * 80 / 256);
    }
    for (int k = 0; k < 8; ++k) {
        const int a = t * 3 + k * 32;
        sprite s;
        s.tile = art.star;
        s.bank = k % 2 == 0 ? bank_star : bank_cycle + k % 4;
        s.x = 116 + cos256(a) * 100 / 256;
        s.y = 76 + sin256(a) * 64 / 256;
        put_sprite(mem, k, s);
    }
}

} // namespace

const scene mode4_scene = {"Mode 4 rotation", start, vblank, nullptr, nullptr, false};

} // namespace demo
