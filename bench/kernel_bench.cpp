// The colour kernels alone, each in its scalar, MMX and SSE2 form side by
// side: the alpha blend of one row, the rebuild of the 256-entry palette and
// the colour conversion of one frame.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "benchmarks.h"
#include "present/convert.h"
#include "render/effect_kernels.h"
#include "../scenes/scene_kit.h"

namespace pixtrel_bench {
namespace {

constexpr int32_t row_pixels = 240;
constexpr int32_t rows = 160;

alignas(16) uint16_t upper[row_pixels * rows];
alignas(16) uint16_t lower[row_pixels * rows];
alignas(16) uint16_t palette_source[256];
alignas(16) uint16_t palette_target[256];

void fill(uint16_t* pixels, int32_t count, uint32_t seed) {
    scene_kit::scene_rng rng{seed};
    for (int32_t i = 0; i < count; ++i) pixels[i] = static_cast<uint16_t>(rng.next());
}

using blend_kernel = void (*)(const uint16_t*, uint16_t*, int32_t, int32_t, int32_t);
using convert_kernel = void (*)(const uint16_t*, uint16_t*, int32_t);
using palette_kernel = void (*)(const uint16_t*, uint16_t*, int32_t, int32_t, brightness_direction);

// One 240-pixel row a call, walking down the frame as the compositor does.
void blend_row(benchmark::State& state, blend_kernel kernel) {
    fill(upper, row_pixels * rows, 11);
    fill(lower, row_pixels * rows, 12);
    int32_t row = 0;
    for (auto _ : state) {
        kernel(upper + row * row_pixels, lower + row * row_pixels, row_pixels, 10, 6);
        benchmark::ClobberMemory();
        row = row == rows - 1 ? 0 : row + 1;
    }
    state.SetItemsProcessed(state.iterations() * row_pixels);
}

// The brightness-decrease rebuild of all 256 entries, EVY stepping 0-16 as in
// a fade.
void palette_rebuild(benchmark::State& state, palette_kernel kernel) {
    fill(palette_source, 256, 13);
    int32_t evy = 0;
    for (auto _ : state) {
        kernel(palette_source, palette_target, 256, evy, brightness_direction::decrease);
        benchmark::ClobberMemory();
        evy = evy == 16 ? 0 : evy + 1;
    }
    state.SetItemsProcessed(state.iterations() * 256);
}

// The conversion of a whole 240 x 160 frame, as the presentation runs it.
void convert_frame(benchmark::State& state, convert_kernel kernel) {
    fill(upper, row_pixels * rows, 14);
    for (auto _ : state) {
        kernel(upper, lower, row_pixels * rows);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * row_pixels * rows);
}

} // namespace

void register_kernel_benchmarks() {
    benchmark::RegisterBenchmark("kernel/blend_row/scalar", blend_row, blend_row_scalar);
    benchmark::RegisterBenchmark("kernel/blend_row/mmx", blend_row, blend_row_mmx);
    benchmark::RegisterBenchmark("kernel/blend_row/sse2", blend_row, blend_row_sse2);
    benchmark::RegisterBenchmark("kernel/palette_rebuild/scalar", palette_rebuild, brighten_palette_scalar);
    benchmark::RegisterBenchmark("kernel/palette_rebuild/mmx", palette_rebuild, brighten_palette_mmx);
    benchmark::RegisterBenchmark("kernel/palette_rebuild/sse2", palette_rebuild, brighten_palette_sse2);
    benchmark::RegisterBenchmark("kernel/convert_frame/scalar", convert_frame, convert_pixels_scalar)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("kernel/convert_frame/mmx", convert_frame, convert_pixels_mmx)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("kernel/convert_frame/sse2", convert_frame, convert_pixels_sse2)
        ->Unit(benchmark::kMicrosecond);
}

} // namespace pixtrel_bench
