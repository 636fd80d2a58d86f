// The line compositor.
#include "render/render.h"

void gpu_render_line() {}
