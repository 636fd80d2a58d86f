// What `compare` holds against the reference renderer: the plug-in's own
// renderer, unless a test of the comparison puts a faulty one in its place
// to see the difference reported (tests/trace/compare_difference_test.cpp,
// tests/explain/complete_compare_test.cpp).  Each form of the tool has its
// own: the classic compositor (pixtrel-replay), the complete renderer's
// line composition (pixtrel-replay-complete).
#pragma once

#include <cstdint>

#include "render_complete/complete_line.h"

extern void (*compared_compositor)();
extern void (*compared_line)(const complete_line_input& input, const complete_obj_line& objects, uint16_t* row);
