// Orders the layers for the compositor's walk: by descending priority number,
// equal priorities by descending layer number, so that the walk runs from the
// back to the front.
#include <cstdint>

#include "plugin/state.h"
#include "render/render_state.h"
#include "render_reference/reference.h"

namespace reference {

namespace {

// True when entry a goes after entry b.
bool goes_after(const layer_entry& a, const layer_entry& b) {
    return a.priority < b.priority || (a.priority == b.priority && a.layer < b.layer);
}

} // namespace

void gpu_sort_layers(int32_t n) {
    if (n < 0) n = 0;
    if (n > static_cast<int32_t>(layer_order.size())) n = static_cast<int32_t>(layer_order.size());
    for (int32_t k = 0; k < n; ++k) layer_order[k] = layer_table[k];

    // Shell sort over positions 1 to n (entry p lives in layer_order[p - 1]).
    auto at = [](int32_t position) -> layer_entry& { return layer_order[position - 1]; };
    int32_t gap = n / 3 + 1;
    for (;;) {
        for (int32_t i = gap + 1; i <= n; ++i) {
            const layer_entry taken = at(i);
            int32_t j = i - gap;
            while (j >= 1 && goes_after(at(j), taken)) {
                at(j + gap) = at(j);
                j -= gap;
            }
            at(j + gap) = taken;
        }
        if (gap == 1) break;
        gap = gap / 3 + 1;
    }
}

} // namespace reference
