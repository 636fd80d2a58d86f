// libFuzzer target: whole frames.  The input is a frame program
// (frame_program.h): the memory block, the settings and what the host does
// between lines, gpu_reset included.  Every call into the plug-in is checked
// for write containment and its timing facts; a violation stops the fuzzer.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "frame_program.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pixtrel_fuzz::frame_runner runner;
    if (!runner.run(data, size, {true, true})) {
        std::fprintf(stderr, "frame program check failed: %s\n", runner.failure);
        __builtin_trap();
    }
    return 0;
}
