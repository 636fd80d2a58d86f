// A started plug-in for the renderer tests, with helpers that lay out small
// scenes in the memory block (palettes, tiles, maps, bitmaps, OAM) and
// compose single rows.
#pragma once

#include <cstdint>
#include <vector>

#include "support/fixture.h"
#include "support/renderers.h"

// Distinct colours: BG palette entry i holds bg_colour(i), OBJ palette entry i
// holds obj_colour(i) once fill_palettes has run.
constexpr uint16_t bg_colour(int i) { return static_cast<uint16_t>(0x0400 + i); }
constexpr uint16_t obj_colour(int i) { return static_cast<uint16_t>(0x0800 + i); }
// What the tests put into rows before composing, to see what was written.
constexpr uint16_t row_sentinel = 0x7FFF;

// Parametrized by the renderer: every suite derived from it runs against
// both (PIXTREL_BOTH_RENDERERS), and gpu_hblank composes with the one chosen.
class render_test : public plugin_test, public testing::WithParamInterface<const renderer_entry*> {
protected:
    void SetUp() override;
    void TearDown() override;
    const renderer_entry& renderer() const { return *GetParam(); }

    void fill_palettes();
    void set_bg_palette(int index, uint16_t colour);
    void set_obj_palette(int index, uint16_t colour);

    // 256-colour and 16-colour background tiles counted from a character
    // base block (0-3).
    void set_tile256_pixel(int char_block, int tile, int x, int y, uint8_t index);
    void set_tile16_pixel(int char_block, int tile, int x, int y, uint8_t nibble);
    // Entry (column, row) of the 32 x 32 map in screen base block `block`.
    void set_map_entry(int block, int column, int row, uint16_t entry);

    // OAM entry k: attributes 0, 1 and 2.
    void set_oam(int k, uint16_t attr0, uint16_t attr1, uint16_t attr2);
    // A byte of sprite tile data, counted from the OBJ tile base.
    void set_obj_byte(uint32_t offset, uint8_t value);

    // Composes row r through the renderer's compositor, with current_line = r + 1 as
    // gpu_hblank leaves it; current_line is restored afterwards.
    void compose_row(int r);
    // Calls one renderer for row r the same way.
    void draw_text_bg_row(int r, int layer);
    void draw_bitmap_row(int r);
    void draw_objects_row(int r);

    uint16_t* frame_row(int r) const;
    uint16_t* aux_row(int r) const;
    std::vector<uint16_t> frame_copy(int r) const;
    void fill_frame(uint16_t colour);
    void fill_aux(uint16_t colour);
};
