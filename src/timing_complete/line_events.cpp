// The complete plug-in's line counter, display status flags, VCOUNT and
// interrupt requests, as the hardware produces them, and the hand-over of
// each visible line of a composed frame to the complete renderer.
//
// DISPSTAT bits 0-2 change only at the events below, each bit on its own, so
// that a value the host writes into one stands until that bit's next event:
//   - bit 1 (H-blank) is set by gpu_hblank and cleared by gpu_advance_line;
//   - bit 0 (V-blank) is set on entering line 160 and cleared on entering 227;
//   - bit 2 (VCOUNT match) is set or cleared after every change of line,
//     the wrap to 0 included, by comparing the line with DISPSTAT's high byte
//     as gpu_advance_line found it.
//
// The rules of src/plugin/line_rules.h are defined here by this timing's
// own events, and the entry points ask them.
#include <cstdint>

#include "pixtrel/pixtrel.h"
#include "plugin/host.h"
#include "plugin/line_rules.h"
#include "plugin/memory_map.h"
#include "plugin/state.h"
#include "present/present.h"
#include "timing_complete/affine_counters.h"
#include "timing_complete/complete_renderer.h"
#include "timing_complete/enable_latch.h"
#include "timing_complete/sprite_lines.h"
#include "ui/settings.h"

namespace {

constexpr int32_t vblank_start = 160;
constexpr int32_t vblank_last = 227;
constexpr int32_t frame_end = 228;

constexpr uint8_t dispstat_vcount = 1u << 2;
constexpr uint8_t dispstat_vcount_irq = 1u << 5;
constexpr uint8_t irq_vcount = 1u << 2;

void set_dispstat_bit(uint8_t bit, bool on) {
    const uint8_t now = io_read8(reg_dispstat);
    io_write8(reg_dispstat, static_cast<uint8_t>(on ? (now | bit) : (now & ~bit)));
}

// The layers the settings show: the BG0-BG3 boxes and "OBJ".
uint8_t shown_layers() {
    return static_cast<uint8_t>((gpu_settings.shown_backgrounds & 0x0F) |
                                (gpu_settings.obj_enabled != 0 ? shown_obj : 0));
}

void draw_line(int32_t line, uint16_t dispcnt) {
    complete_line_input input;
    input.block = gpu_memory;
    input.line = line;
    input.dispcnt = dispcnt;
    input.shown_layers = shown_layers();
    for (int32_t layer = 0; layer < 2; ++layer) {
        input.affine_x[layer] = affine_counter_x(layer, line);
        input.affine_y[layer] = affine_counter_y(layer, line);
    }
    compose_line(input, sprites_of_line(line), frame_buffer + line * frame_width);
}

} // namespace

// ------------------------------------------------------------------ rules

bool line_is_visible() { return current_line < visible_lines; }

bool line_follows_visible() { return current_line == visible_lines; }

bool hblank_composes_line() { return line_is_visible() && frame_is_composed(); }

// On every line, the V-blank lines included.
bool hblank_requests_irq(uint8_t dispstat, uint8_t ie) {
    return (dispstat & dispstat_hblank_irq) && (ie & irq_hblank);
}

bool advance_starts_vblank() { return current_line + 1 == vblank_start; }

bool vblank_requests_irq(uint8_t dispstat, uint8_t ie) {
    return (dispstat & dispstat_vblank_irq) && (ie & irq_vblank);
}

bool advance_ends_frame() { return current_line + 1 >= frame_end; }

int32_t line_after(int32_t line) { return line + 1 >= frame_end ? 0 : line + 1; }

// The line entered, the wrap to 0 included, matches the setting.
bool advance_requests_vcount_irq(uint16_t dispstat, uint8_t ie) {
    return line_after(current_line) == (dispstat >> 8) && (dispstat & dispstat_vcount_irq) && (ie & irq_vcount);
}

// V-blank, H-blank and the V-count match.
uint8_t timing_status_bits() { return dispstat_vblank | dispstat_hblank | dispstat_vcount; }

// A composed row reads the block, and fills the next row's sprite line from
// it; line 227 fills line 0's, in every frame (sprite_lines.h).
line_reads hblank_reads() {
    if (hblank_composes_line()) return line_reads::whole_block;
    return current_line == vblank_last ? line_reads::sprites_ahead : line_reads::registers;
}

line_reads advance_reads() { return line_reads::registers; }

// Every composed row's sprites were filled at the H-blank before it.
bool hblank_uses_sprites_read_before() { return hblank_composes_line(); }

// ------------------------------------------------------------ entry points

// Both line entry points do nothing unless gpu_reset has set io_regs since
// the last gpu_init (it is null before and after gpu_close).

extern "C" void PIXTREL_STDCALL gpu_hblank(void) {
    if (io_regs == nullptr) return;
    set_dispstat_bit(dispstat_hblank, true);
    const uint8_t ie = io_read8(reg_ie);
    if (hblank_requests_irq(io_read8(reg_dispstat), ie)) host_request_irq(irq_hblank, ie);

    const int32_t line = current_line;
    const bool visible = line_is_visible();
    // Only the frame that will be presented is composed; the delays of the
    // hardware run in every frame.
    const bool composed = frame_is_composed();
    if (visible) {
        const uint16_t dispcnt = latch_dispcnt(io_read16(reg_dispcnt), line);
        step_affine_counters(line);
        if (composed) draw_line(line, dispcnt);
    }
    fill_sprites_ahead(line, composed);
}

extern "C" void PIXTREL_STDCALL gpu_advance_line(void) {
    if (io_regs == nullptr) return;
    set_dispstat_bit(dispstat_hblank, false);

    // The events of the line entered, asked of the rules before the counter
    // moves: V-blank and the V-count match come at the same moment, so a
    // handler the host runs inside one request changes nothing of the other.
    const bool starts_vblank = advance_starts_vblank();
    const bool ends_frame = advance_ends_frame();
    const int32_t entered = line_after(current_line);
    const uint16_t dispstat = io_read16(reg_dispstat);
    const uint8_t ie = io_read8(reg_ie);
    const bool vblank_irq = starts_vblank && vblank_requests_irq(static_cast<uint8_t>(dispstat), ie);
    const bool vcount_irq = advance_requests_vcount_irq(dispstat, ie);

    current_line += 1;
    io_write8(reg_vcount, static_cast<uint8_t>(current_line));
    if (starts_vblank) {
        set_dispstat_bit(dispstat_vblank, true);
        if (vblank_irq) host_request_irq(irq_vblank, ie);
    } else if (current_line == vblank_last) {
        set_dispstat_bit(dispstat_vblank, false);
    } else if (ends_frame) {
        // The presentation runs while the counter and VCOUNT still hold 228.
        gpu_present_frame();
        current_line = entered;
        io_write8(reg_vcount, static_cast<uint8_t>(entered));
    }
    set_dispstat_bit(dispstat_vcount, entered == (dispstat >> 8));
    if (vcount_irq) host_request_irq(irq_vcount, ie);
}
