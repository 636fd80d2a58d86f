// The complete plug-in as the native tests drive it: the host of
// support/fixture.h, the plain reference renderer behind the complete
// timing, helpers that lay out a scene in the plug-in's memory block, and the
// presented picture as the host's window shows it.  complete_renderers_test
// runs its tests with each renderer behind the timing: the reference and the
// fast one the DLL runs.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "support/fixture.h"
#include "timing_complete/complete_renderer.h"
#include "ui/settings.h"

class complete_plugin_test : public plugin_test {
protected:
    void SetUp() override {
        complete_objects_renderer = complete_reference_objects;
        complete_line_renderer = complete_reference_line;
        plugin_test::SetUp();
        gpu_settings.limit_fps = 0; // unpaced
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

public:
    // Scenes.  The backdrop, and BGn as a text layer of one colour,
    // layer_colour(n): 16-colour tile 1 + n of char base 0 in BG palette
    // entry 1 + n, over the whole map of screen block 28 + n, priority 0.
    static constexpr uint16_t backdrop = 0x1234;
    static constexpr uint16_t layer_colour(int n) {
        constexpr uint16_t colours[] = {0x001F, 0x03E0, 0x7C00, 0x7FE0};
        return colours[n];
    }
    void backdrop_colour() { set_bg_palette(0, backdrop); }
    void solid_text_layer(int n) {
        const int tile = 1 + n;
        std::memset(memory() + PIXTREL_VRAM + 32 * tile, tile * 0x11, 32);
        set_bg_palette(tile, layer_colour(n));
        const uint32_t map = PIXTREL_VRAM + 0x800u * static_cast<uint32_t>(28 + n);
        for (int e = 0; e < 32 * 32; ++e) set16(map + 2 * e, static_cast<uint16_t>(tile));
        set_io16(0x008 + 2 * n, static_cast<uint16_t>((28 + n) << 8));
    }
    // OBJ palette entry 1, and sprite tiles 0-63 opaque in it (16 colours).
    static constexpr uint16_t sprite_colour = 0x5ABC & 0x7FFF;
    void opaque_sprite_tiles() {
        set_obj_palette(1, sprite_colour);
        std::memset(memory() + PIXTREL_OBJ_TILES, 0x11, 32 * 64);
    }

    // An RGB555 colour as the window shows it (0x00RRGGBB, each 5-bit
    // channel widened by repeating its top bits).
    static constexpr uint32_t as_shown(uint16_t c) {
        constexpr auto widen = [](uint32_t v) { return (v << 3) | (v >> 2); };
        return widen(c & 31) << 16 | widen((c >> 5) & 31) << 8 | widen((c >> 10) & 31);
    }

protected:
    // The last presented frame's pixel (x, line), in the host's window.
    uint32_t shown(int32_t x, int32_t line) const {
        return host.surface_pixels[static_cast<std::size_t>(line) * host.surface.width + x];
    }
    // Fails with the first pixel of the presented frame that is not
    // `expected(x, line)` (an RGB555 colour), naming it.
    template <typename F>
    void expect_picture(F expected) const {
        for (int32_t l = 0; l < 160; ++l) {
            for (int32_t x = 0; x < 240; ++x) {
                const uint16_t want = expected(x, l);
                if (shown(x, l) != as_shown(want)) {
                    ADD_FAILURE() << "line " << l << ", x " << x << ": 0x" << std::hex << shown(x, l) << ", want 0x"
                                  << as_shown(want) << " (RGB555 0x" << want << ")";
                    return;
                }
            }
        }
    }
};

struct complete_renderer_pair {
    const char* name;
    void (*objects)(const uint8_t* block, int32_t line, complete_obj_line* objects);
    void (*line)(const complete_line_input& input, const complete_obj_line& objects, uint16_t* row);
};

inline const complete_renderer_pair complete_renderer_pairs[] = {
    {"reference", complete_reference_objects, complete_reference_line},
    {"fast", complete_fill_objects, complete_compose_line},
};

class complete_renderers_test : public complete_plugin_test,
                                public testing::WithParamInterface<complete_renderer_pair> {
protected:
    void SetUp() override {
        complete_plugin_test::SetUp();
        complete_objects_renderer = GetParam().objects;
        complete_line_renderer = GetParam().line;
    }
};

#define PIXTREL_COMPLETE_RENDERER_PAIRS(suite)                                                         \
    INSTANTIATE_TEST_SUITE_P(renderers, suite, testing::ValuesIn(complete_renderer_pairs),          \
                             [](const testing::TestParamInfo<complete_renderer_pair>& info) {       \
                                 return std::string(info.param.name);                                \
                             })
