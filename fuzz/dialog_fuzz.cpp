// libFuzzer target: the settings dialog on the headless dialog model.  The
// input is a dialog program (dialog_program.h): settings to open with and a
// script of clicks, selections, check states and raw commands per opening.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "dialog_program.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pixtrel_fuzz::dialog_runner runner;
    if (!runner.run(data, size)) {
        std::fprintf(stderr, "dialog program check failed: %s\n", runner.failure);
        __builtin_trap();
    }
    return 0;
}
