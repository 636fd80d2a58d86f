// The complete plug-in as the native tests drive it: the host of
// support/fixture.h, the plain reference renderer behind the complete
// timing, and helpers that lay out a scene in the plug-in's memory block and
// read the rows of the frame buffer as they are composed.
#pragma once

#include <cstdint>
#include <cstring>

#include "plugin/state.h"
#include "support/fixture.h"
#include "timing_complete/complete_renderer.h"

class complete_plugin_test : public plugin_test {
protected:
    void SetUp() override {
        complete_objects_renderer = complete_reference_objects;
        complete_line_renderer = complete_reference_line;
        plugin_test::SetUp();
    }

    uint8_t dispstat() const { return io()[0x004]; }
    int32_t line_now() const { return static_cast<int32_t>(gpu_get(0x200)); }
    // Lines until the current line is `line` (the next H-blank is its own).
    void run_to(int32_t line) {
        for (int guard = 0; guard < 228 && line_now() != line; ++guard) run_lines(1);
    }

    void set16(uint32_t offset, uint16_t value) { std::memcpy(memory() + offset, &value, 2); }
    void set_bg_palette(int i, uint16_t colour) { set16(PIXTREL_BG_PALETTE + 2 * i, colour); }
    void set_obj_palette(int i, uint16_t colour) { set16(PIXTREL_OBJ_PALETTE + 2 * i, colour); }
    // OAM entry k's three attributes.
    void oam(int k, uint16_t a0, uint16_t a1, uint16_t a2) {
        set16(PIXTREL_OAM + 8 * k, a0);
        set16(PIXTREL_OAM + 8 * k + 2, a1);
        set16(PIXTREL_OAM + 8 * k + 4, a2);
    }

    // Row `line` of the frame buffer, as composed so far.
    const uint16_t* row(int32_t line) const { return frame_buffer + line * 240; }
};
