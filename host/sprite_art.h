// Sprite pictures shared by the scenes, and the sprite palette they use.
//
// Sprite palette: banks 0-7 (entries 0-127) for 16-colour sprites, entries
// 128-255 for 256-colour sprites.  Sprite tiles are loaded from tile 512 on
// (video RAM 0x14000), above everything the bitmap modes use.  They are laid
// out as the memory block's plug-in reads them: as runs of rows for the
// classic one, in the one-dimensional tile mapping when it draws as the
// hardware does (memory_block::sprite_mapping() the DISPCNT bit for it).
#pragma once

#include "art.h"

namespace demo {

constexpr int first_sprite_tile = 512;

// 16-colour banks.
constexpr int bank_letters = 0; // title letters: outline, gradient
constexpr int bank_star = 1;    // white-yellow star
constexpr int bank_ball = 2;    // red ball
constexpr int bank_bubble = 3;  // pale blue bubble
constexpr int bank_cycle = 4;   // banks 4-7: the star in other colours

void load_sprite_palette(const memory_block& mem);

struct sprite_tiles {
    int letters[16][2] = {}; // left and right halves (8 x 16 each) of each title letter
    int letter_count = 0;
    int star = 0;           // 8 x 8, 16 colours
    int ball = 0;           // 8 x 8, 16 colours
    int bubble = 0;         // 8 x 8, 16 colours
    int bird[2] = {};       // 8 x 8, 256 colours, wings up and down
    int fish = 0;           // 8 x 8, 256 colours
    int rocket = 0;         // 8 x 32, 16 colours (bank_ball)
    int candle = 0;         // 8 x 16, 256 colours
    int blocks[12] = {};    // one per shape and size, 256 colours: striped blocks
    int next = 0;           // first free tile
};

// Loads every sprite picture from first_sprite_tile on, with `title` for the
// letters (at most 16 characters).
sprite_tiles load_sprite_art(const memory_block& mem, const char* title);

} // namespace demo
