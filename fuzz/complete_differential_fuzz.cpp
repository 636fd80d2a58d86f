// libFuzzer target: the complete renderer against its reference.  The input
// is one line (complete_line_program.h) over a block of exactly 256 KiB on
// the heap, so that AddressSanitizer stops any read outside it.  The sprite
// line buffers of both renderers must agree (the fast one filled on its
// scalar and its SSE2 path), and the row the fast renderer
// composes on its scalar and on its SSE2 path with the reference's buffer
// must be the reference's row.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "complete_line_program.h"
#include "plugin/state.h"
#include "render_complete_reference/line_comparison.h"

namespace {

uint8_t* background = nullptr;
uint8_t* block = nullptr;

// Stops the run at a difference, naming it.
void report(const char* path, const complete_diff::difference& d, int32_t line) {
    if (d.what == nullptr) return;
    char text[200];
    complete_diff::describe(d, line, text, sizeof text);
    std::fprintf(stderr, "the %s path: %s\n", path, text);
    __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (block == nullptr) {
        background = static_cast<uint8_t*>(std::malloc(complete_program::block_size));
        block = static_cast<uint8_t*>(std::malloc(complete_program::block_size));
        complete_program::fill_background(background);
        std::memcpy(block, background, complete_program::block_size);
    }
    complete_program::range written[64];
    size_t count = 0;
    const complete_line_input in = complete_program::apply(data, size, block, written, 64, count);

    alignas(16) static complete_obj_line fast_objects, reference_objects;
    complete_reference_objects(block, in.line, &reference_objects);
    for (const uint8_t sse2 : {0, 1}) {
        cpu_features = {sse2, sse2};
        complete_fill_objects(block, in.line, &fast_objects);
        report(sse2 ? "SSE2" : "scalar", complete_diff::compare_objects(fast_objects, reference_objects), in.line);
    }
    uint16_t want[240], got[240];
    complete_reference_line(in, reference_objects, want);
    cpu_features = {0, 0};
    complete_compose_line(in, reference_objects, got);
    report("scalar", complete_diff::compare_rows(got, want), in.line);
    cpu_features = {1, 1};
    complete_compose_line(in, reference_objects, got);
    report("SSE2", complete_diff::compare_rows(got, want), in.line);

    // Back to the background for the next run.
    std::memcpy(block + complete_program::io, background + complete_program::io, complete_program::io_bytes);
    std::memcpy(block + complete_program::oam, background + complete_program::oam, complete_program::oam_bytes);
    for (size_t k = 0; k < count; ++k)
        std::memcpy(block + written[k].offset, background + written[k].offset, written[k].length);
    return 0;
}
