// Frame presentation and pacing.
#include "present/present.h"

void gpu_present_frame() {}
