// pixtrel.dll: the dialog's template as it stands, its background boxes
// greyed; the classic compositor's tables filled at gpu_init and its layer
// order set afresh by gpu_reset (src/render/render_state.h).  The classic
// timing keeps no state that gpu_reset does not set itself.
#include "plugin/identity.h"
#include "render/render_state.h"

const plugin_identity this_plugin = {"Pixtrel", nullptr, false, "Pixtrel (debug)"};

void start_plugin_renderer() { start_classic_renderer(); }

void reset_plugin_timing() { reset_classic_renderer(); }
