// Hosts that drive a debug library as a real emulator does, one row a
// behaviour, for the tests that record a session with each and replay it
// (natively, tests/debug/host_behaviours_test.cpp; under Wine,
// tests/win32_debug/recorded_sessions_test.cpp).
//
// A real emulator runs the game between the line calls: gpu_hblank at the
// end of a line's visible part, gpu_advance_line at the end of the line, and
// the game's code in between and after.  Its interrupt function only raises
// the interrupt; the game's handler runs later, between two calls, and that
// is where nearly every game writes OAM, the palettes and video RAM, in
// V-blank, every frame.  Each row says what the host writes there
// (`between`, called after every line call with the line it ran), and what
// it writes inside its answer to the frame-end notice (`in_notice`).
//
// Every row starts from the same scene: text backgrounds and 128 sprites of
// every shape (scene_kit's loaded_tiled), with the sprites switched on.  The
// writes are functions of the frame and the line, so a session recorded
// twice is the same session.
//
// Header-only and plain (only <cstdint>, <cstring> and the scene kit), so
// that the MinGW test programs use it as the native ones do.
#pragma once

#include <cstdint>
#include <cstring>

#include "../../scenes/scene_kit.h"

namespace host_behaviours {

namespace kit = scene_kit;

// Where a write between calls comes: after gpu_hblank or after
// gpu_advance_line of `line` (0-227) of frame `frame`.
enum class after { hblank, advance };

struct behaviour {
    const char* name;
    void (*between)(uint8_t* memory, uint32_t frame, int32_t line, after call);
    void (*in_notice)(uint8_t* memory, uint32_t frame); // null: the notice is only answered
    uint32_t frames;     // frames recorded
    uint32_t frameskip;  // set through the dialog before the first frame (0: every frame presented)
    uint32_t max_mb;     // the trace's cap (PIXTREL_TRACE_MAX_MB), 0 for the default: one piece
    // Video RAM written between visible lines: the recorder looks at every
    // line only once it has seen that (the first frame's picture is not
    // checked, docs/trace-format.md).
    bool video_ram_between_visible_lines;
    // Sprites moved after line 227's gpu_hblank in every frame: a plug-in
    // that fills line 0's sprites there never has a line 0 that replays
    // from a keyframe alone, and begins each new piece anyway after 30
    // frames, that piece's first picture not checked.
    bool sprites_at_every_frame_boundary = false;
};

// --------------------------------------------------------------- writes

// A word that changes with the frame and the line.
inline uint16_t mixed(uint32_t frame, int32_t line, uint32_t salt) {
    uint32_t x = (frame * 2654435761u) ^ (static_cast<uint32_t>(line) * 40503u) ^ (salt * 97u);
    x ^= x >> 13;
    x *= 0x5bd1e995u;
    x ^= x >> 15;
    return static_cast<uint16_t>(x);
}

// One BG and one OBJ palette entry.
inline void palette_entries(uint8_t* m, uint32_t frame, int32_t line) {
    const uint32_t entry = 1 + static_cast<uint32_t>(line) % 255;
    kit::put16(m, PIXTREL_BG_PALETTE + 2 * entry, mixed(frame, line, 1) & 0x7FFF);
    kit::put16(m, PIXTREL_OBJ_PALETTE + 2 * entry, mixed(frame, line, 2) & 0x7FFF);
}

// Sprite `n` moved: attribute 0's Y and attribute 1's X (their other bits
// kept).
inline void move_sprite(uint8_t* m, uint32_t n, uint32_t frame, int32_t line) {
    const uint32_t at = PIXTREL_OAM + 8 * (n % 128);
    const uint16_t y = static_cast<uint16_t>(mixed(frame, line, 3 + n) % 160);
    const uint16_t x = static_cast<uint16_t>(mixed(frame, line, 200 + n) % 240);
    kit::put16(m, at, static_cast<uint16_t>((kit::get16(m, at) & 0xFF00) | y));
    kit::put16(m, at + 2, static_cast<uint16_t>((kit::get16(m, at + 2) & 0xFE00) | x));
}

// Every sprite moved, as a game's OAM copy in V-blank does.
inline void move_all_sprites(uint8_t* m, uint32_t frame, int32_t line) {
    for (uint32_t n = 0; n < 128; ++n) move_sprite(m, n, frame, line);
}

// Bytes of background tiles (the first 16 KiB, which the scene's maps use)
// and of sprite tiles.
inline void tile_bytes(uint8_t* m, uint32_t frame, int32_t line, uint32_t length) {
    const uint32_t bg = (static_cast<uint32_t>(mixed(frame, line, 4)) * 4) % (0x4000 - length);
    const uint32_t obj = PIXTREL_OBJ_TILES + (static_cast<uint32_t>(mixed(frame, line, 5)) * 4) % (0x8000 - length);
    for (uint32_t i = 0; i < length; ++i) {
        m[bg + i] = static_cast<uint8_t>(mixed(frame, line, 6 + i));
        m[obj + i] = static_cast<uint8_t>(mixed(frame, line, 7 + i));
    }
}

// BG0 and BG1 scrolled.
inline void scroll(uint8_t* m, uint32_t frame, int32_t line) {
    kit::put16(m, PIXTREL_IO + kit::io_bg0hofs, mixed(frame, line, 8) & 0x1FF);
    kit::put16(m, PIXTREL_IO + kit::io_bg0vofs + 4, mixed(frame, line, 9) & 0x1FF);
}

// ----------------------------------------------------------------- rows

inline void palette_every_line(uint8_t* m, uint32_t frame, int32_t line, after) { palette_entries(m, frame, line); }
inline void oam_every_line(uint8_t* m, uint32_t frame, int32_t line, after call) {
    move_sprite(m, static_cast<uint32_t>(line) + (call == after::hblank ? 0 : 64), frame, line);
}
inline void video_ram_every_line(uint8_t* m, uint32_t frame, int32_t line, after) { tile_bytes(m, frame, line, 8); }
inline void registers_every_line(uint8_t* m, uint32_t frame, int32_t line, after) { scroll(m, frame, line); }

inline void nothing_between(uint8_t*, uint32_t, int32_t, after) {}
inline void everything_in_notice(uint8_t* m, uint32_t frame) {
    move_all_sprites(m, frame, 228);
    palette_entries(m, frame, 228);
    tile_bytes(m, frame, 228, 64);
    scroll(m, frame, 228);
}

// The whole OAM rewritten after line 200's gpu_advance_line: the complete
// plug-in fills line 0's sprites at line 227's H-blank, from OAM as it
// stands then.
inline void sprites_at_line_200(uint8_t* m, uint32_t frame, int32_t line, after call) {
    if (line == 200 && call == after::advance) move_all_sprites(m, frame, line);
}

// What a game does in V-blank, at the lines that matter to a piece's
// start: the sprites and their tiles at line 200, and in one frame in three
// again between line 227's two calls and after the frame's last call
// (before line 0's gpu_hblank), where the complete plug-in has filled line
// 0's sprites already; a few KiB of new tiles each frame, which fill the
// pieces.
inline void sprites_in_vblank(uint8_t* m, uint32_t frame, int32_t line, after call) {
    if (line == 200 && call == after::advance) {
        move_all_sprites(m, frame, line);
        tile_bytes(m, frame, line, 1024);
    }
    if (line == 227 && frame % 3 == 1) move_sprite(m, frame, frame, call == after::hblank ? 227 : 228);
    if (line == 170) palette_entries(m, frame, line);
}

// Every frame, between line 227's calls.
inline void sprites_at_frame_boundary(uint8_t* m, uint32_t frame, int32_t line, after call) {
    if (line == 200 && call == after::advance) tile_bytes(m, frame, line, 2048);
    if (line == 227 && call == after::hblank) move_sprite(m, frame, frame, line);
}

inline constexpr behaviour rows[] = {
    {"palette_every_line", palette_every_line, nullptr, 4, 0, 0, false},
    {"oam_every_line", oam_every_line, nullptr, 4, 0, 0, false},
    {"video_ram_every_line", video_ram_every_line, nullptr, 4, 0, 0, true},
    {"registers_every_line", registers_every_line, nullptr, 4, 0, 0, false},
    {"writes_in_frame_end_notice", nothing_between, everything_in_notice, 4, 0, 0, false},
    {"sprites_moved_at_line_200", sprites_at_line_200, nullptr, 4, 0, 0, false},
    {"pieces_with_sprites_in_vblank", sprites_in_vblank, nullptr, 120, 0, 1, false},
    {"frameskip_with_sprites_in_vblank", sprites_in_vblank, everything_in_notice, 9, 2, 0, false},
    {"pieces_with_sprites_at_every_frame_boundary", sprites_at_frame_boundary, nullptr, 160, 0, 1, false, true},
};

// The scene every row starts from, right after gpu_reset: the sprites on,
// and no alpha blend, whose rows the classic plug-in keeps in aux_buffer,
// which the Win32 replay tool cannot restore exactly where a piece begins
// (docs/trace-format.md); it would excuse pictures these rows must check.
inline void build_scene(uint8_t* m) {
    kit::build_in_memory<kit::loaded_tiled<kit::memory_sink>>(m);
    kit::put16(m, PIXTREL_IO + kit::io_dispcnt, static_cast<uint16_t>(kit::get16(m, PIXTREL_IO + kit::io_dispcnt) | 0x1000));
    kit::put16(m, PIXTREL_IO + kit::io_bldcnt, 0);
}

// Frame `frame` of a session is presented: one in frameskip + 1, the
// first after frameskip skipped ones.
inline bool presented(const behaviour& b, uint32_t frame) { return frame % (b.frameskip + 1) == b.frameskip; }

// The first frame of a piece that begins at `first` goes unchecked: the
// session's first when the row writes video RAM between visible lines (its
// writes are recorded out of order), a later piece's first when it began
// where line 0's sprites, read ahead by the plug-in (`reads_ahead`: the
// complete one), were not what its keyframe holds.
inline bool first_unchecked(const behaviour& b, uint32_t first, bool reads_ahead) {
    if (first == 0) return b.video_ram_between_visible_lines;
    return b.sprites_at_every_frame_boundary && reads_ahead;
}

// The frames of a piece that begins at `first` and ends before `end` whose
// pictures verify checks: the presented ones, less an unchecked first one.
inline uint32_t pictures_checked(const behaviour& b, uint32_t first, uint32_t end, bool reads_ahead) {
    uint32_t n = 0;
    for (uint32_t f = first; f < end; ++f) n += presented(b, f) && !(f == first && first_unchecked(b, first, reads_ahead));
    return n;
}

// Drives one frame: `hblank` and `advance` make the calls, and the row's
// writes come between them.
template <typename Calls>
void run_frame(const behaviour& b, uint8_t* m, uint32_t frame, Calls& calls) {
    for (int32_t line = 0; line < 228; ++line) {
        calls.hblank();
        b.between(m, frame, line, after::hblank);
        calls.advance();
        b.between(m, frame, line, after::advance);
    }
}

} // namespace host_behaviours
