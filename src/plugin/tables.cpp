#include "plugin/tables.h"

#include "plugin/state.h"

void fill_lookup_tables() {
    for (int32_t i = 0; i < static_cast<int32_t>(row_base_240.size()); ++i) row_base_240[i] = (i / 240) * 240;
    for (int32_t i = 0; i < static_cast<int32_t>(row_base_160.size()); ++i) row_base_160[i] = (i / 160) * 320;
    // Layer number of a BLDCNT target mask with one bit set; any other mask
    // (none, or several bits) stands for BG0.
    target_layer_table.fill(0);
    for (int32_t bit = 0; bit < 5; ++bit) target_layer_table[1u << bit] = bit;
}
