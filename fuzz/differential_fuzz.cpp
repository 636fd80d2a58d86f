// libFuzzer target: the compositor against the reference renderer.  The
// input is a frame program (frame_program.h), run with every check of the
// frame target; each composed line goes through both renderers
// (line_comparison.h), and the first line on which they differ in a pixel of
// frame_buffer or aux_buffer, in DISPCNT or in the renderer state stops the
// fuzzer, as does any write outside what the plug-in may write.  Programs
// run at most 304 lines, so that the runs stay many.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "frame_program.h"
#include "render_reference/line_comparison.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pixtrel_fuzz::frame_runner runner;
    pixtrel_diff::found = {nullptr, -1, 0, 0};
    gpu_line_renderer = pixtrel_diff::compose_with_both;
    // A frame and a third a program: each line costs both renderers.
    const bool contained = runner.run(data, size, {true, true, 304});
    gpu_line_renderer = gpu_render_line;
    if (!contained) {
        std::fprintf(stderr, "frame program check failed: %s\n", runner.failure);
        __builtin_trap();
    }
    const pixtrel_diff::difference& d = pixtrel_diff::found;
    if (d.what != nullptr) {
        std::fprintf(stderr, "the renderers differ on row %d: %s, pixel %d: 0x%04X, reference 0x%04X\n",
                     pixtrel_diff::found_row, d.what, d.pixel, d.got, d.want);
        __builtin_trap();
    }
    return 0;
}
