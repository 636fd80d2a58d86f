/*
 * Writes small scenes straight into the plug-in's memory block and draws rows of them with the
 * renderer the test is parametrized by. The single-row helpers set current_line, call an entry
 * point of that renderer and put the line back, so they don't disturb the frame's progress. Whole
 * frames go through gpu_line_renderer instead, which SetUp redirects to the same renderer.
 */
#include "support/render_fixture.h"

#include <algorithm>
#include <cstring>

#include "plugin/state.h"
#include "render/render.h"
#include "ui/settings.h"

void render_test::SetUp() {
    // The base goes first because it copies the start values over gpu_settings and would undo the
    // change to limit_fps.
    plugin_test::SetUp();
    // Nothing in these tests waits for the frame pacing.
    gpu_settings.limit_fps = 0;
    gpu_line_renderer = renderer().render_line;
}

void render_test::TearDown() {
    // The pointer is global and outlives the test, so the plug-in's own compositor is put back for
    // the next one.
    gpu_line_renderer = gpu_render_line;
    plugin_test::TearDown();
}

void render_test::fill_palettes() {
    for (int i = 0; i < 256; ++i) {
        set_bg_palette(i, bg_colour(i));
        set_obj_palette(i, obj_colour(i));
    }
}

void render_test::set_bg_palette(int index, uint16_t colour) {
    std::memcpy(memory() + 0x1C000 + 2 * index, &colour, 2);
}
void render_test::set_obj_palette(int index, uint16_t colour) {
    std::memcpy(memory() + 0x1C200 + 2 * index, &colour, 2);
}

void render_test::set_tile256_pixel(int char_block, int tile, int x, int y, uint8_t index) {
    memory()[char_block * 0x4000 + 64 * tile + 8 * y + x] = index;
}

void render_test::set_tile16_pixel(int char_block, int tile, int x, int y, uint8_t nibble) {
    // Two pixels share a byte, the even x in the low nibble, and the other nibble is kept so
    // pixels can be set in any order. Tile 1, x = 5, y = 2 is the high nibble of byte 32 + 8 + 2 =
    // 42.
    uint8_t& byte = memory()[char_block * 0x4000 + 32 * tile + 4 * y + x / 2];
    if (x % 2 == 0) {
        byte = static_cast<uint8_t>((byte & 0xF0) | (nibble & 0x0F));
    } else {
        byte = static_cast<uint8_t>((byte & 0x0F) | (nibble << 4));
    }
}

void render_test::set_map_entry(int block, int column, int row, uint16_t entry) {
    std::memcpy(memory() + block * 0x800 + 64 * row + 2 * column, &entry, 2);
}

void render_test::set_oam(int k, uint16_t attr0, uint16_t attr1, uint16_t attr2) {
    // Entries are 8 bytes apart but bytes 6 and 7 stay untouched; on the GBA they hold rotation
    // and scaling parameters.
    uint8_t* e = memory() + 0x20000 + 8 * k;
    std::memcpy(e, &attr0, 2);
    std::memcpy(e + 2, &attr1, 2);
    std::memcpy(e + 4, &attr2, 2);
}

void render_test::set_obj_byte(uint32_t offset, uint8_t value) { memory()[0x10000 + offset] = value; }

void render_test::compose_row(int r) {
    const int32_t saved = current_line;
    current_line = r + 1;
    renderer().render_line();
    current_line = saved;
}

void render_test::draw_text_bg_row(int r, int layer) {
    const int32_t saved = current_line;
    current_line = r + 1;
    renderer().draw_text_bg(layer);
    current_line = saved;
}

void render_test::draw_bitmap_row(int r) {
    const int32_t saved = current_line;
    current_line = r + 1;
    renderer().draw_bitmap();
    current_line = saved;
}

void render_test::draw_objects_row(int r) {
    const int32_t saved = current_line;
    current_line = r + 1;
    renderer().draw_objects();
    current_line = saved;
}

uint16_t* render_test::frame_row(int r) const { return frame_buffer + 240 * r; }
uint16_t* render_test::aux_row(int r) const { return aux_buffer + 240 * r; }

std::vector<uint16_t> render_test::frame_copy(int r) const {
    // A copy, because composing the row again overwrites what frame_row points at.
    return std::vector<uint16_t>(frame_row(r), frame_row(r) + 240);
}

void render_test::fill_frame(uint16_t colour) { std::fill(frame_buffer, frame_buffer + 240 * 160, colour); }
void render_test::fill_aux(uint16_t colour) { std::fill(aux_buffer, aux_buffer + 240 * 160, colour); }
