// The sprite line buffer, filled as the hardware fills it: the 128 OAM
// entries in order, each shown sprite that covers the line walked over the
// screen columns of its box, and every pixel it has there applied to the
// buffer by the rule of complete_line.h (opaque pixels where the buffer has
// no colour or a larger priority number; transparent ones lowering the
// priority and replacing the semi-transparent flag; OBJ-window sprites
// marking the OBJ window only), within the line's time budget for sprites.
#include <array>
#include <cstdint>

#include "render_complete/complete_line.h"
#include "render_complete_reference/block_reads.h"
#include "render_complete_reference/parts.h"

namespace complete_reference {

namespace {

constexpr uint16_t dispcnt_hblank_free = 1u << 5;
constexpr uint16_t dispcnt_one_dimensional = 1u << 6;


// Width and height by shape * 4 + size; shape 3 is not shown.  The
// reference's own tables (block_reads.h says why).
constexpr std::array<int32_t, 12> widths = {8, 16, 32, 64, 16, 32, 32, 64, 8, 8, 16, 32};
constexpr std::array<int32_t, 12> heights = {8, 16, 32, 64, 8, 8, 16, 32, 16, 32, 32, 64};

enum class obj_mode { normal = 0, semi = 1, window = 2 };

// One OAM entry, decoded.
struct sprite {
    int32_t x, y;          // top-left of the box; x signed (-256 to 255)
    int32_t w, h;          // the sprite's size
    int32_t box_w, box_h;  // its box: twice the size for double size
    bool affine;
    uint32_t group;        // affine parameter group
    bool hflip, vflip;
    obj_mode mode;
    bool mosaic;
    bool colours256;
    uint32_t tile;
    uint8_t priority;
    uint32_t bank;
};

// Decodes entry k; false if it is not shown at all.
bool decode(const uint8_t* block, uint32_t k, bool bitmap_mode, sprite* s) {
    const uint16_t a0 = oam16(block, k, 0), a1 = oam16(block, k, 1), a2 = oam16(block, k, 2);
    s->affine = (a0 & (1u << 8)) != 0;
    const bool bit9 = (a0 & (1u << 9)) != 0;
    if (!s->affine && bit9) return false; // the disable bit
    const uint32_t mode = (a0 >> 10) & 3;
    const uint32_t shape = a0 >> 14;
    if (mode == 3 || shape == 3) return false;
    s->tile = a2 & 0x3FF;
    // In the bitmap modes the lower half of sprite tile memory holds frames.
    if (bitmap_mode && s->tile < 512) return false;

    const uint32_t shape_size = shape * 4 + (a1 >> 14);
    s->w = widths[shape_size];
    s->h = heights[shape_size];
    const bool double_size = s->affine && bit9;
    s->box_w = double_size ? 2 * s->w : s->w;
    s->box_h = double_size ? 2 * s->h : s->h;
    s->y = a0 & 0xFF;
    s->x = a1 & 0x1FF;
    if (s->x >= 256) s->x -= 512;
    s->group = (a1 >> 9) & 31;
    s->hflip = !s->affine && (a1 & (1u << 12));
    s->vflip = !s->affine && (a1 & (1u << 13));
    s->mode = static_cast<obj_mode>(mode);
    s->mosaic = (a0 & (1u << 12)) != 0;
    s->colours256 = (a0 & (1u << 13)) != 0;
    s->priority = static_cast<uint8_t>((a2 >> 10) & 3);
    s->bank = a2 >> 12;
    return true;
}

// The colour index (0: transparent) of texture pixel (tx, ty), 0 <= tx < w,
// 0 <= ty < h.  1D mapping: the sprite's tiles follow one another, a row of
// tiles after the other; 2D: a row of tiles is 32 tiles of sprite tile memory
// further, and a 256-colour sprite's tile number loses bit 0.  Tile numbers
// wrap within sprite tile memory.
uint32_t texture_index(const uint8_t* block, const sprite& s, bool one_dimensional, int32_t tx, int32_t ty) {
    const uint32_t tile_column = static_cast<uint32_t>(tx >> 3);
    const uint32_t tile_row = static_cast<uint32_t>(ty >> 3);
    const uint32_t fx = static_cast<uint32_t>(tx & 7), fy = static_cast<uint32_t>(ty & 7);
    const uint32_t tiles_across = static_cast<uint32_t>(s.w >> 3);
    if (s.colours256) {
        // Two tile numbers (64 bytes) a tile.
        const uint32_t tile = one_dimensional ? s.tile + (tile_row * tiles_across + tile_column) * 2
                                              : (s.tile & ~1u) + tile_row * 32 + tile_column * 2;
        return obj_tile8(block, tile * 32 + fy * 8 + fx);
    }
    const uint32_t tile = one_dimensional ? s.tile + tile_row * tiles_across + tile_column
                                          : s.tile + tile_row * 32 + tile_column;
    const uint8_t pair = obj_tile8(block, tile * 32 + fy * 4 + fx / 2);
    const uint32_t colour = (fx & 1) ? pair >> 4 : pair & 15;
    return colour == 0 ? 0 : s.bank * 16 + colour;
}

// The texture pixel that box point (bx, by) shows; false outside the
// texture.  An affine sprite turns about the centre of its box: the point's
// offset from that centre through (PA PB; PC PD), integer part, from the
// texture's centre.
bool texture_point(const uint8_t* block, const sprite& s, int32_t bx, int32_t by, int32_t* tx, int32_t* ty) {
    if (!s.affine) {
        *tx = s.hflip ? s.w - 1 - bx : bx;
        *ty = s.vflip ? s.h - 1 - by : by;
        return true;
    }
    const int32_t pa = static_cast<int16_t>(oam16(block, s.group * 4 + 0, 3));
    const int32_t pb = static_cast<int16_t>(oam16(block, s.group * 4 + 1, 3));
    const int32_t pc = static_cast<int16_t>(oam16(block, s.group * 4 + 2, 3));
    const int32_t pd = static_cast<int16_t>(oam16(block, s.group * 4 + 3, 3));
    const int32_t dx = bx - s.box_w / 2, dy = by - s.box_h / 2;
    *tx = ((pa * dx + pb * dy) >> 8) + s.w / 2;
    *ty = ((pc * dx + pd * dy) >> 8) + s.h / 2;
    return *tx >= 0 && *tx < s.w && *ty >= 0 && *ty < s.h;
}

// One pixel of a sprite applied to the buffer at column x.
void apply(const sprite& s, uint32_t index, uint8_t* buffer_index, uint8_t* attr) {
    if (s.mode == obj_mode::window) {
        if (index != 0) *attr |= obj_window;
        return;
    }
    // The sprite's own bits go with the priority it sets: its semi-transparent
    // flag and its mosaic flag.
    const uint8_t own = static_cast<uint8_t>(s.priority | (s.mode == obj_mode::semi ? obj_semi : 0) |
                                             (s.mosaic ? obj_mosaic : 0));
    const uint8_t stored_priority = *attr & obj_priority_mask;
    if (index != 0) {
        if (!(*attr & obj_opaque) || stored_priority > s.priority) {
            *buffer_index = static_cast<uint8_t>(index);
            *attr = static_cast<uint8_t>(own | obj_opaque | (*attr & obj_window));
        }
    } else if (s.priority < stored_priority) {
        *attr = static_cast<uint8_t>((*attr & (obj_opaque | obj_window)) | own);
    }
}

} // namespace

// The cycles entry k takes on `line`: 0 unless its box covers the line and
// reaches a column of the screen; otherwise its width for a normal sprite,
// 10 + 2 x its box's width for an affine one.  Every entry with a box costs,
// shown or not (OBJ-window, semi-transparent, OBJ mode 3, a bitmap mode's
// low tile number); a disabled sprite and shape 3 have no box.
int32_t sprite_cycles(const uint8_t* block, uint32_t k, int32_t line) {
    const uint16_t a0 = oam16(block, k, 0), a1 = oam16(block, k, 1);
    const bool affine = (a0 & (1u << 8)) != 0;
    const bool bit9 = (a0 & (1u << 9)) != 0;
    const uint32_t shape = a0 >> 14;
    if ((!affine && bit9) || shape == 3) return 0;
    const uint32_t shape_size = shape * 4 + (a1 >> 14);
    const int32_t scale = affine && bit9 ? 2 : 1;
    const int32_t box_w = widths[shape_size] * scale, box_h = heights[shape_size] * scale;
    if (((line - (a0 & 0xFF)) & 255) >= box_h) return 0;
    int32_t x = a1 & 0x1FF;
    if (x >= 256) x -= 512;
    if (x + box_w <= 0 || x >= screen_width) return 0;
    return affine ? 10 + 2 * box_w : box_w;
}

// 1,210 cycles a line, 954 when the H-blank is left free for the processor.
int32_t sprite_budget(uint16_t dispcnt) { return (dispcnt & dispcnt_hblank_free) ? 954 : 1210; }

} // namespace complete_reference

void complete_reference_objects(const uint8_t* block, int32_t line, complete_obj_line* objects) {
    using namespace complete_reference;
    for (int32_t x = 0; x < screen_width; ++x) {
        objects->index[x] = 0;
        objects->attr[x] = 3;
    }
    const uint16_t dispcnt = io16(block, reg_dispcnt);
    const int32_t mode = dispcnt & 7;
    // Modes 6 and 7 show no sprites.
    if (mode >= 6) return;
    const bool one_dimensional = (dispcnt & dispcnt_one_dimensional) != 0;
    const mosaic_sizes mosaic = sprite_mosaic(block);
    const int32_t budget = sprite_budget(dispcnt);

    int32_t cycles = 0; // taken by the entries before k
    for (uint32_t k = 0; k < 128; ++k) {
        const int32_t cost = sprite_cycles(block, k, line);
        if (cost == 0) continue;
        // A sprite is drawn whole while the ones before it took fewer cycles
        // than the budget; from the first that finds it spent, none is.
        if (cycles >= budget) break;
        cycles += cost;
        sprite s;
        if (!decode(block, k, mode >= 3, &s)) continue;
        // Y wraps at 256, whatever the box's height.
        if (((line - s.y) & 255) >= s.box_h) continue;

        const int32_t first = s.x < 0 ? 0 : s.x;
        const int32_t end = s.x + s.box_w < screen_width ? s.x + s.box_w : screen_width;
        const bool window = s.mode == obj_mode::window;
        for (int32_t x = first; x < end; ++x) {
            // With mosaic, the line at the start of the pixel's block.  The
            // block's column is the read-out's matter (complete_reference_line),
            // except for an OBJ-window sprite, which takes the column at the
            // start of its block here.
            int32_t sx = x, sy = line;
            if (s.mosaic) {
                if (window) sx -= sx % mosaic.width;
                sy -= sy % mosaic.height;
            }
            const int32_t bx = sx - s.x;
            const int32_t by = (sy - s.y) & 255;
            if (bx < 0 || bx >= s.box_w || by >= s.box_h) continue; // the block starts outside

            int32_t tx, ty;
            if (!texture_point(block, s, bx, by, &tx, &ty)) {
                // Outside the texture: nothing, but a mosaic sprite's column
                // there is a transparent pixel of it.
                if (s.mosaic && !window) apply(s, 0, &objects->index[x], &objects->attr[x]);
                continue;
            }
            apply(s, texture_index(block, s, one_dimensional, tx, ty), &objects->index[x], &objects->attr[x]);
        }
    }
}
