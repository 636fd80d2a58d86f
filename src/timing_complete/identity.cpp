// pixtrel-complete.dll: its own name in gpu_get(0x600) and the dialog's
// caption, the BG0-BG3 boxes in use, and the delays of the hardware started
// afresh by gpu_reset.  Its renderer's state is its own (the sprite lines,
// the enable latch, the affine counters); none of the classic compositor's.
#include "plugin/identity.h"
#include "timing_complete/affine_counters.h"
#include "timing_complete/enable_latch.h"
#include "timing_complete/sprite_lines.h"

const plugin_identity this_plugin = {"Pixtrel (complete)", "Pixtrel (complete)", true,
                                   "Pixtrel (complete, debug)"};

// The complete renderer has no tables to fill.
void start_plugin_renderer() {}

void reset_plugin_timing() {
    reset_enable_latch();
    reset_affine_counters();
    reset_sprite_lines();
}
