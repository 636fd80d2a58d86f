// The twin's log and traces from the tests that drive it without a debug
// folder of their own (the sprite time budget's and sprite mosaic's
// examples, shared with the plug-in's timing tests) go into a scratch folder
// of the program's, removed when it ends, not beside the program.
#include "debug/debug_folder.h"

namespace {

debug_test_folder scratch;

} // namespace
