// One line composed by both renderers: the reference renderer first, then,
// from the same state, the compositor the plug-in runs.  Before the line the
// state either renderer reads or writes is saved; the reference composes the
// line and its results are kept; the state is put back and the compositor
// composes the same line.  The two must leave the same frame_buffer and
// aux_buffer rows, the same DISPCNT and the same renderer state, all but
// effect_palette: the reference renderer's brightened palette, which the
// compositor keeps in a table of its own and nothing else reads.
//
// compose_with_both stands in for gpu_render_line (through
// gpu_line_renderer) in the differential fuzz target, the differential
// tests and the native replay tool's `compare`.  Header-only,
// allocation-free, on the process-wide state alone.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "plugin/state.h"
#include "render/render.h"
#include "render/render_state.h"
#include "render_reference/reference.h"

// The comparison's own loops carry no coverage instrumentation: the fuzzer
// learns nothing from them.
#if defined(__clang__)
#define PIXTREL_DIFF_NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define PIXTREL_DIFF_NO_COVERAGE
#endif

namespace pixtrel_diff {

constexpr uint32_t dispcnt_high = 0x1D001;

PIXTREL_DIFF_NO_COVERAGE inline void put_back(uint16_t* row, const uint16_t* saved) {
    if (std::memcmp(row, saved, 480) != 0) std::memcpy(row, saved, 480);
}

struct line_state {
    std::array<uint16_t, 240> frame_row;
    std::array<uint16_t, 240> aux_row;
    uint8_t dispcnt_high_byte;
    int32_t layers_drawn, last_drawn_layer;
    uint32_t latched_x, latched_y;
    int32_t ref_x, ref_y, pa, pb, pc, pd, mosaic_h, mosaic_v;
    std::array<layer_entry, 5> table, order;
    std::array<uint16_t, 256> effect;
    PIXTREL_DIFF_NO_COVERAGE void capture(int32_t row) {
        std::memcpy(frame_row.data(), frame_buffer + 240 * row, 480);
        std::memcpy(aux_row.data(), aux_buffer + 240 * row, 480);
        dispcnt_high_byte = gpu_memory[dispcnt_high];
        layers_drawn = ::layers_drawn;
        last_drawn_layer = ::last_drawn_layer;
        latched_x = bg2_latched_x;
        latched_y = bg2_latched_y;
        ref_x = bg2_ref_x, ref_y = bg2_ref_y, pa = bg2_pa, pb = bg2_pb, pc = bg2_pc, pd = bg2_pd;
        mosaic_h = bg_mosaic_h, mosaic_v = bg_mosaic_v;
        table = layer_table;
        order = layer_order;
        effect = effect_palette;
    }
    // Writes back only what differs, so that nothing outside what the line
    // may change is ever written, not even with its own value (the fuzz
    // target guards the other pages).
    PIXTREL_DIFF_NO_COVERAGE void restore(int32_t row) const {
        put_back(frame_buffer + 240 * row, frame_row.data());
        put_back(aux_buffer + 240 * row, aux_row.data());
        if (gpu_memory[dispcnt_high] != dispcnt_high_byte) gpu_memory[dispcnt_high] = dispcnt_high_byte;
        ::layers_drawn = layers_drawn;
        ::last_drawn_layer = last_drawn_layer;
        bg2_latched_x = latched_x;
        bg2_latched_y = latched_y;
        bg2_ref_x = ref_x, bg2_ref_y = ref_y, bg2_pa = pa, bg2_pb = pb, bg2_pc = pc, bg2_pd = pd;
        bg_mosaic_h = mosaic_h, bg_mosaic_v = mosaic_v;
        layer_table = table;
        layer_order = order;
        effect_palette = effect;
    }
};

struct difference {
    const char* what; // nullptr: none
    int32_t pixel;    // of a row, else -1
    uint16_t got, want;
};

// The first difference between the reference's results (want) and the
// compositor's (got).
PIXTREL_DIFF_NO_COVERAGE inline difference compare(const line_state& want, const line_state& got) {
    for (int32_t x = 0; x < 240; ++x) {
        if (want.frame_row[x] != got.frame_row[x]) return {"frame_buffer row", x, got.frame_row[x], want.frame_row[x]};
        if (want.aux_row[x] != got.aux_row[x]) return {"aux_buffer row", x, got.aux_row[x], want.aux_row[x]};
    }
    if (want.dispcnt_high_byte != got.dispcnt_high_byte) return {"DISPCNT", -1, 0, 0};
    if (want.layers_drawn != got.layers_drawn || want.last_drawn_layer != got.last_drawn_layer)
        return {"layers_drawn or last_drawn_layer", -1, 0, 0};
    if (want.latched_x != got.latched_x || want.latched_y != got.latched_y || want.ref_x != got.ref_x ||
        want.ref_y != got.ref_y || want.pa != got.pa || want.pb != got.pb || want.pc != got.pc || want.pd != got.pd)
        return {"BG2 affine latch", -1, 0, 0};
    if (want.mosaic_h != got.mosaic_h || want.mosaic_v != got.mosaic_v) return {"mosaic sizes", -1, 0, 0};
    for (int32_t k = 0; k < 5; ++k) {
        if (want.table[k].layer != got.table[k].layer || want.table[k].priority != got.table[k].priority ||
            want.order[k].layer != got.order[k].layer || want.order[k].priority != got.order[k].priority)
            return {"layer_table or layer_order", -1, 0, 0};
    }
    return {nullptr, -1, 0, 0};
}

// The last difference compose_with_both found, with its row; what is nullptr
// while there was none.
inline difference found = {nullptr, -1, 0, 0};
inline int32_t found_row = -1;

// Both renderers on row current_line - 1; the compositor's results stay.
// `compositor` is the plug-in's unless a test of the comparison itself puts
// a faulty one in its place.
PIXTREL_DIFF_NO_COVERAGE inline void compose_with_both(void (*compositor)()) {
    static line_state before, want, got;
    const int32_t row = current_line - 1;
    before.capture(row);
    reference::gpu_render_line();
    want.capture(row);
    before.restore(row);
    compositor();
    got.capture(row);
    const difference d = compare(want, got);
    if (d.what != nullptr && found.what == nullptr) {
        found = d;
        found_row = row;
    }
}

PIXTREL_DIFF_NO_COVERAGE inline void compose_with_both() { compose_with_both(gpu_render_line); }

} // namespace pixtrel_diff
