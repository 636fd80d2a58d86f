// The limits a scene is measured against: memcpy of the bytes it must write,
// between two 16-byte aligned buffers the size of the plug-in's frame
// buffers, and the lookup floor: one palette lookup per pixel of a 240 x 160
// frame from a frame of palette indices, the least a paletted frame costs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>

#include "benchmarks.h"

namespace pixtrel_bench {
namespace {

constexpr std::size_t layer_frame_bytes = 240 * 160 * 2; // 76,800
constexpr std::size_t row_bytes = 240 * 2;               // 480

alignas(16) uint8_t source[layer_frame_bytes];
alignas(16) uint8_t target[layer_frame_bytes];

void fill_source() {
    for (std::size_t i = 0; i < layer_frame_bytes; ++i) source[i] = static_cast<uint8_t>(i * 131 + 7);
}

void memcpy_layer_frame(benchmark::State& state) {
    fill_source();
    for (auto _ : state) {
        std::memcpy(target, source, layer_frame_bytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * layer_frame_bytes));
}

// One row a call, walking down the 160 rows as the compositor does.
void memcpy_row(benchmark::State& state) {
    fill_source();
    std::size_t row = 0;
    for (auto _ : state) {
        std::memcpy(target + row * row_bytes, source + row * row_bytes, row_bytes);
        benchmark::ClobberMemory();
        row = row == 159 ? 0 : row + 1;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * row_bytes));
}

alignas(16) uint8_t indices[layer_frame_bytes / 2];
alignas(16) uint16_t palette[256];

void lookup_floor(benchmark::State& state) {
    for (std::size_t i = 0; i < sizeof indices; ++i) indices[i] = static_cast<uint8_t>(i * 167 + 13);
    for (uint32_t i = 0; i < 256; ++i) palette[i] = static_cast<uint16_t>(i * 0x0123 & 0x7FFF);
    auto* out = reinterpret_cast<uint16_t*>(target);
    for (auto _ : state) {
        for (std::size_t i = 0; i < sizeof indices; ++i) out[i] = palette[indices[i]];
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * sizeof indices));
}

} // namespace

void register_reference_benchmarks() {
    benchmark::RegisterBenchmark("reference/memcpy_layer_frame", memcpy_layer_frame)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("reference/memcpy_row", memcpy_row)->Unit(benchmark::kNanosecond);
    benchmark::RegisterBenchmark("reference/lookup_floor", lookup_floor)->Unit(benchmark::kMicrosecond);
}

} // namespace pixtrel_bench
