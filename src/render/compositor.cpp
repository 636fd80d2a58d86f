// The line compositor: the BG2 affine latch, the frame-skip gate, the mosaic
// sizes and the hand-over of the row to the tiled or the bitmap line.
#include <cstdint>

#include "plugin/memory_map.h"
#include "plugin/state.h"
#include "present/present.h"
#include "render/line_latch.h"
#include "render/line_rows.h"
#include "render/render.h"
#include "render/render_state.h"

namespace {

// True when entry a goes after entry b: by descending priority number, equal
// priorities by descending layer number, so that the walk runs from the back
// to the front.
bool goes_after(const layer_entry& a, const layer_entry& b) {
    return a.priority < b.priority || (a.priority == b.priority && a.layer < b.layer);
}

} // namespace

#ifdef PIXTREL_RENDERER_SEAM
void (*gpu_line_renderer)() = gpu_render_line;
#endif

void gpu_sort_layers(int32_t n) {
    if (n < 0) n = 0;
    if (n > static_cast<int32_t>(layer_order.size())) n = static_cast<int32_t>(layer_order.size());
    // Insertion sort: at most five entries.
    for (int32_t k = 0; k < n; ++k) {
        const layer_entry taken = layer_table[k];
        int32_t j = k;
        for (; j > 0 && goes_after(layer_order[j - 1], taken); --j) layer_order[j] = layer_order[j - 1];
        layer_order[j] = taken;
    }
}

void gpu_render_line() {
    latch_bg2_affine();

    // Only the frame that will be presented is composed.
    if (!frame_is_composed()) return;

    latch_mosaic_sizes();

    const uint16_t dispcnt = io_read16(reg_dispcnt);
    if ((dispcnt & dispcnt_mode_mask) >= 3) {
        compose_bitmap_line();
    } else {
        compose_tiled_line(dispcnt);
    }
}
