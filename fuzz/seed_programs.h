// The seed programs: the scene kit's scenes (scenes/scene_kit.h) and
// variations of them (blending, brightness past 16, the bitmap modes with
// affine steps and mosaic, sprites at the edges, raster effects, resets),
// written as frame programs, and a few dialog sessions.  make_seeds writes them as the fuzzers' seed corpora;
// the containment test runs them too.
#pragma once

#include <cstddef>
#include <cstdint>

#include "../scenes/scene_kit.h"
#include "frame_program.h"

namespace pixtrel_fuzz {

struct seed_program {
    const char* name;
    void (*build)(program_writer& w);
};

// Registers by I/O offset, for legibility.
enum : uint32_t {
    r_dispcnt = 0x000, r_dispstat = 0x004, r_vcount = 0x006, r_bg0cnt = 0x008, r_bg0hofs = 0x010,
    r_bg0vofs = 0x012, r_bg2pa = 0x020, r_bg2pb = 0x022, r_bg2pc = 0x024, r_bg2pd = 0x026, r_bg2x = 0x028,
    r_bg2y = 0x02C, r_mosaic = 0x04C, r_bldcnt = 0x050, r_bldalpha = 0x052, r_bldy = 0x054, r_ie = 0x200
};

// Header clock: a 1 MHz counter stepping a quarter frame per reading, so a
// paced frame spins a few readings.
constexpr uint8_t clock_paced = 0 | (3 << 2);
constexpr uint8_t window_320x181 = 1 | (1 << 3);

// The scene kit's recipes as program operations: the data operations become
// the program's own generators (the pictures differ, their make-up does not).
struct program_sink {
    program_writer& w;
    void reg16(uint32_t reg, uint16_t value) { w.reg16(reg, value); }
    void reg32(uint32_t reg, uint32_t value) { w.reg32(reg, value); }
    void palette(bool obj, uint32_t seed) { w.palette(obj, seed); }
    void tile_bytes(uint32_t offset, uint32_t length, uint32_t seed, uint32_t zero_one_in) {
        w.random(offset, length, seed, static_cast<uint8_t>(zero_one_in));
    }
    void colours(uint32_t offset, uint32_t count, uint32_t seed) { w.random(offset, 2 * count, seed, 0); }
    void map(uint32_t block, uint32_t tile_limit, uint32_t seed) { w.map(block, tile_limit - 1, seed, true); }
    void sprites(uint32_t seed) { w.sprites(0, 128, seed, false); }
};

// A kit recipe, or one of its pieces, into the program.
template <class Recipe>
void write_recipe(program_writer& w, Recipe recipe) {
    program_sink s{w};
    recipe(s);
}

inline void tiled_backgrounds(program_writer& w, uint32_t seed, bool colours_256) {
    write_recipe(w, [&](program_sink& s) { scene_kit::tiled_backgrounds(s, seed, colours_256); });
}

inline void sprites_on_screen(program_writer& w, uint32_t seed) {
    write_recipe(w, [&](program_sink& s) { scene_kit::sprites_on_screen(s, seed); });
}

inline void rotate_and_scale(program_writer& w) {
    write_recipe(w, [](program_sink& s) { scene_kit::rotate_and_scale(s); });
}

inline constexpr seed_program frame_seeds[] = {
    {"loaded_tiled",
     [](program_writer& w) {
         w.header(true, clock_paced, window_320x181, pack_settings(0, true, true, false, 1));
         write_recipe(w, scene_kit::loaded_tiled<program_sink>);
         w.finish();
     }},
    {"brightness_fade",
     [](program_writer& w) {
         w.header(false, clock_paced, window_320x181, pack_settings(0, false, true, false, 1));
         write_recipe(w, scene_kit::brightness_fade<program_sink>);
         w.finish();
         w.reg16(r_bldcnt, 0x05 | (2u << 6));
         w.reg16(r_bldy, 23); // past 16
         w.finish();
     }},
    {"tiled_16_blended",
     [](program_writer& w) {
         w.header(true, clock_paced, window_320x181, pack_settings(0, false, true, true, 2));
         write_recipe(w, scene_kit::tiled_16<program_sink>);
         w.reg16(r_bldcnt, 0x01 | (1u << 6) | (0x02 << 8));
         w.reg16(r_bldalpha, 31 | (31 << 8));
         w.finish();
     }},
    {"modes_1_and_2",
     [](program_writer& w) {
         w.header(false, 0, 0, pack_settings(0, false, true, false, 1));
         tiled_backgrounds(w, 0x3141592, true);
         w.reg16(r_bg0cnt + 4, static_cast<uint16_t>(3 | (1u << 7) | (30u << 8)));
         w.reg16(r_dispcnt, 0x0F01);
         w.run(80);
         w.reg16(r_dispcnt, 0x0F02);
         w.finish();
     }},
    {"mode3",
     [](program_writer& w) {
         w.header(true, 0, 0, pack_settings(0, false, false, true, 1));
         write_recipe(w, scene_kit::mode3<program_sink>);
         w.reg16(r_dispcnt, 3 | 0x10);
         w.finish();
     }},
    {"mode4_affine",
     [](program_writer& w) {
         w.header(true, 0, window_320x181, pack_settings(0, false, true, false, 2));
         write_recipe(w, scene_kit::mode4_affine<program_sink>);
         sprites_on_screen(w, 0x1111);
         w.reg16(r_dispcnt, 4 | 0x1000);
         w.finish();
     }},
    {"mode4_mosaic_frame_select",
     [](program_writer& w) {
         w.header(false, 0, 0, pack_settings(1, false, true, false, 1));
         write_recipe(w, scene_kit::mode4_mosaic<program_sink>);
         w.reg16(r_mosaic, 0x13);
         w.reg16(r_dispcnt, 4 | 0x10);
         w.finish();
         w.finish();
     }},
    {"mode5_affine_offset",
     [](program_writer& w) {
         w.header(true, 0, 0, pack_settings(0, false, true, false, 1));
         w.random(0x0000, 2 * 0xA000, 0x789ABCD, 0);
         w.reg32(r_bg2x, 0x0FFFF000);
         w.reg16(r_dispcnt, 5);
         w.run(64);
         rotate_and_scale(w);
         w.reg16(r_dispcnt, 5 | 0x10);
         w.finish();
     }},
    {"sprites_at_the_edges",
     [](program_writer& w) {
         w.header(true, 0, 0, pack_settings(0, false, true, false, 1));
         w.palette(true, 0xABCDEF);
         w.random(0x10000, 0x8000, 0xABCDEE, 3);
         // 64 x 64 at X 239 (clipped), 64 x 32 flipped 16-colour at X 200,
         // 256-colour flipped at 0, a sprite running past 255 rows, shape 3,
         // X beyond the screen.
         w.sprite(0, 100 | (0u << 14), 239 | (3u << 14), 1023);
         w.sprite(1, 120 | (1u << 14), 200 | (1u << 12) | (3u << 14), 0xF3FF);
         w.sprite(2, 150 | (1u << 13) | (2u << 14), 0 | (1u << 12) | (3u << 14), 1000);
         w.sprite(3, 200 | (0u << 14), 10 | (3u << 14), 5);
         w.sprite(4, 10 | (3u << 14), 10 | (3u << 14), 5);
         w.sprite(5, 10 | (1u << 13), 300, 7);
         w.sprite(6, 159 | (1u << 13) | (1u << 14), 230 | (1u << 12) | (3u << 14), 1023);
         w.sprite(7, 159 | (2u << 14), 235 | (1u << 12) | (2u << 14), 0xFFFF);
         w.reg16(r_dispcnt, 7 | 0x1000);
         w.finish();
     }},
    {"raster_effects",
     [](program_writer& w) {
         w.header(true, 0, 0, pack_settings(0, false, true, false, 1), true);
         tiled_backgrounds(w, 0x2718281, true);
         w.reg16(r_dispstat, 0x18);
         w.reg16(r_ie, 3);
         w.reg16(r_dispcnt, 0x0300);
         for (uint32_t line = 0; line < 160; line += 8) {
             w.half();
             w.reg16(r_bg0hofs, static_cast<uint16_t>(line * 3));
             w.reg32(r_bg2x, line << 8);
             w.half();
             w.run(7);
         }
         w.finish();
     }},
    {"frameskip_reset_and_windows",
     [](program_writer& w) {
         w.header(false, clock_paced, window_320x181, pack_settings(2, true, true, true, 2), false);
         tiled_backgrounds(w, 0x1618033, true);
         w.reg16(r_dispcnt, 0x0F00);
         w.reg16(r_bldcnt, 0x08 | (1u << 6) | (0x04 << 8));
         w.window(1, 300, 21);
         w.finish();
         w.run(100);
         w.reset();
         w.irq(true);
         tiled_backgrounds(w, 0x1618034, false);
         w.reg16(r_dispcnt, 0x0F00);
         w.window(2, 0, 0);
         w.settings(pack_settings(0, false, false, true, 2));
         w.finish();
         w.query(0x208);
         w.query(0x700);
         w.set_other(0x101, 5);
     }},
};

// Dialog programs: a settings byte, a control byte (steps in bits 0-5), then
// the steps (dialog_program.h).
struct dialog_seed {
    const char* name;
    uint8_t bytes[40];
    size_t size;
};

inline constexpr dialog_seed dialog_seeds[] = {
    // OK untouched, with the start values.
    {"ok_untouched", {0x18, 1, 1, 0}, 4},
    // Frameskip 3, limit off, 2x, OK.
    {"change_and_ok", {0x18, 4, 0, 3, 1, 3, 1, 12, 1, 0}, 10},
    // Cancel after changes.
    {"change_and_cancel", {0x18, 3, 0, 5, 1, 4, 1, 1}, 8},
    // Escape and Enter as raw commands with a notification code.
    {"escape", {0x2D, 1, 4, 0x02, 0x00, 0x00, 0x00}, 7},
    {"enter", {0x2D, 1, 4, 0x01, 0x00, 0x01, 0x00}, 7},
    // Typed text leaves no item selected, then OK.
    {"typed_text_ok", {0x05, 2, 0, 0xFF, 1, 0}, 6},
    // Check states set directly on the greyed colour buttons, then OK.
    {"colour_mode_set_check_ok", {0x18, 3, 2, 9, 0, 2, 10, 1, 1, 0}, 10},
    // Clicks on disabled and unknown controls, then OK.
    {"disabled_clicks", {0x18, 5, 1, 7, 1, 10, 1, 13, 1, 16, 1, 0}, 12},
    // The template fails to load.
    {"no_template", {0x18, 0xC0}, 2},
    // Two dialogs in a row.
    {"two_dialogs", {0x18, 2, 0, 5, 1, 0, 0x45, 1, 1, 1}, 10},
};

} // namespace pixtrel_fuzz
