// The two renderers the render tests run against: the compositor the plug-in
// runs and the reference renderer it must match.  Each entry names one
// renderer's entry points; gpu_line_renderer is what gpu_hblank calls.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "render/render.h"
#include "render_reference/reference.h"

struct renderer_entry {
    const char* name;
    void (*render_line)();
    void (*sort_layers)(int32_t);
    void (*draw_text_bg)(int32_t);
    void (*draw_bitmap)();
    void (*draw_objects)();
};

inline const renderer_entry renderers[] = {
    {"resolved", gpu_render_line, gpu_sort_layers, gpu_draw_text_bg, gpu_draw_bitmap, gpu_draw_objects},
    {"reference", reference::gpu_render_line, reference::gpu_sort_layers, reference::gpu_draw_text_bg,
     reference::gpu_draw_bitmap, reference::gpu_draw_objects},
};

inline const renderer_entry* const renderer_list[] = {&renderers[0], &renderers[1]};

inline std::string renderer_name(const testing::TestParamInfo<const renderer_entry*>& info) {
    return info.param->name;
}

// A parametrized suite over both renderers.
#define PIXTREL_BOTH_RENDERERS(suite) \
    INSTANTIATE_TEST_SUITE_P(renderers, suite, testing::ValuesIn(renderer_list), renderer_name)
