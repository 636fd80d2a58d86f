// pixtrel.dll: the dialog's template as it stands, its background boxes
// greyed; the classic timing and compositor keep no state that gpu_reset
// does not set itself.
#include "plugin/identity.h"

const plugin_identity this_plugin = {"Pixtrel", nullptr, false, "Pixtrel (debug)"};

void reset_plugin_timing() {}
