// The reference points BGxX/BGxY are counters inside the hardware: loaded
// from the registers at the start of the frame and again whenever the
// program writes a register, and advanced after each line by the line's
// PB (X) and PD (Y).  The plug-in sees the memory block, not the writes: a
// register whose 28 bits differ from the value last loaded has been written;
// one written again with the value last loaded reads as unchanged.  But a
// program that rewrites a point on line after line (a perspective floor
// from an H-blank handler or H-blank DMA) writes it on every line, its value
// repeating now and then: once a register has been loaded for a change on 8
// of the lines 1-227 of a frame, it is loaded on every later line of that
// frame, changed or not.  Each register counts on its own, from 0 at each
// frame's start (line 0's load does not count).
#include "timing_complete/affine_counters.h"

#include <array>

#include "plugin/memory_map.h"

namespace {

constexpr uint32_t counter_bits = 0x0FFFFFFF;

// Per counter (BG2X, BG2Y, BG3X, BG3Y, in register order): its register,
// the step added after each line and the register value last loaded.
constexpr std::array<uint32_t, 4> counter_register = {reg_bg2x, reg_bg2y, reg_bg3x, reg_bg3y};
constexpr std::array<uint32_t, 4> step_register = {reg_bg2pb, reg_bg2pd, reg_bg3pb, reg_bg3pd};
constexpr std::array<uint32_t, 2> layer_control = {bgcnt_offset(2), bgcnt_offset(3)};

// Lines of this frame after which a register counts as written on every
// line.
constexpr int32_t rewritten_lines = 8;

std::array<int32_t, 4> counter = {};
std::array<uint32_t, 4> last_loaded = {};
// Per register: the lines 1-227 of this frame on which it was loaded for a
// change.
std::array<int32_t, 4> changed_lines = {};
bool loaded = false;

// The counters each visible line of this frame was drawn with.
std::array<std::array<int32_t, 4>, visible_lines> at_line = {};

constexpr int32_t sign_extend_28(uint32_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(value << 4)) >> 4;
}

// The line whose counters `line` of `layer` shows: with the layer's mosaic
// bit, the first line of its vertical mosaic block.
int32_t source_line(int32_t layer, int32_t line) {
    if (!(io_read16(layer_control[layer]) & bgcnt_mosaic)) return line;
    const int32_t block_height = ((io_read16(reg_mosaic) >> 4) & 0xF) + 1;
    return line - line % block_height;
}

} // namespace

void step_affine_counters(int32_t line) {
    const bool load_all = line == 0 || !loaded;
    if (load_all) changed_lines.fill(0);
    std::array<int32_t, 4>& kept = at_line[line];
    for (std::size_t k = 0; k < counter.size(); ++k) {
        const uint32_t written = io_read32(counter_register[k]) & counter_bits;
        const bool changed = written != last_loaded[k];
        if (load_all || changed || changed_lines[k] >= rewritten_lines) {
            counter[k] = sign_extend_28(written);
            last_loaded[k] = written;
        }
        if (!load_all && changed) ++changed_lines[k];
        kept[k] = counter[k];
        const int32_t step = static_cast<int16_t>(io_read16(step_register[k]));
        counter[k] = sign_extend_28(static_cast<uint32_t>(counter[k] + step));
    }
    loaded = true;
}

int32_t affine_counter_x(int32_t layer, int32_t line) { return at_line[source_line(layer, line)][2 * layer]; }
int32_t affine_counter_y(int32_t layer, int32_t line) { return at_line[source_line(layer, line)][2 * layer + 1]; }

void reset_affine_counters() {
    loaded = false;
    counter.fill(0);
    last_loaded.fill(0);
    changed_lines.fill(0);
    for (auto& kept : at_line) kept.fill(0);
}
