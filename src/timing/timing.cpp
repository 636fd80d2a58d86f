// The line counter, the display status flags and VCOUNT, and the interrupt
// requests at H-blank and V-blank.
#include "plugin/line_rules.h"

#include <cstdint>

#include "pixtrel/pixtrel.h"
#include "plugin/host.h"
#include "plugin/memory_map.h"
#include "plugin/state.h"
#include "present/present.h"
#include "render/render.h"
#include "render/render_state.h"

// ------------------------------------------------------------------ rules

bool line_is_visible() { return current_line < screen_height; }

bool line_follows_visible() { return current_line == screen_height; }

bool hblank_composes_line() { return line_is_visible() && frame_is_composed(); }

// On visible lines only.
bool hblank_requests_irq(uint8_t dispstat, uint8_t ie) {
    return line_is_visible() && (dispstat & dispstat_hblank_irq) && (ie & irq_hblank);
}

// The counter reaches screen_height + 1.
bool advance_starts_vblank() { return current_line + 1 == screen_height + 1; }

bool vblank_requests_irq(uint8_t dispstat, uint8_t ie) {
    return (dispstat & dispstat_vblank_irq) && (ie & irq_vblank);
}

// The counter reaches lines_per_frame.
bool advance_ends_frame() { return current_line + 1 == lines_per_frame; }

int32_t line_after(int32_t line) { return line + 1 == lines_per_frame ? 0 : line + 1; }

bool advance_requests_vcount_irq(uint16_t, uint8_t) { return false; }

// V-blank and H-blank.
uint8_t timing_status_bits() { return dispstat_vblank | dispstat_hblank; }

// A composed row reads whatever its layers and sprites use, on the line
// itself: nothing is read ahead.
line_reads hblank_reads() { return hblank_composes_line() ? line_reads::whole_block : line_reads::registers; }

line_reads advance_reads() { return line_reads::registers; }

bool hblank_uses_sprites_read_before() { return false; }

// ------------------------------------------------------------ entry points

// Both line entry points do nothing unless gpu_reset has set io_regs since
// the last gpu_init (it is null before and after gpu_close).

extern "C" void PIXTREL_STDCALL gpu_hblank(void) {
    if (io_regs == nullptr) return;
    uint8_t dispstat = io_read8(reg_dispstat) | dispstat_hblank;
    io_write8(reg_dispstat, dispstat);

    const uint8_t ie = io_read8(reg_ie);
    if (hblank_requests_irq(dispstat, ie)) host_request_irq(irq_hblank, ie);

    // While a visible line is composed the counter holds its row plus one.
    const int32_t line = current_line;
    if (line_is_visible()) {
        current_line = line + 1;
        gpu_compose_line();
    }
    current_line = line;
}

extern "C" void PIXTREL_STDCALL gpu_advance_line(void) {
    if (io_regs == nullptr) return;
    io_write8(reg_dispstat, io_read8(reg_dispstat) & static_cast<uint8_t>(~dispstat_hblank));

    const bool starts_vblank = advance_starts_vblank();
    const bool ends_frame = advance_ends_frame();
    current_line += 1;
    io_write8(reg_vcount, static_cast<uint8_t>(current_line));

    if (starts_vblank) {
        const uint8_t dispstat = io_read8(reg_dispstat) | dispstat_vblank;
        io_write8(reg_dispstat, dispstat);
        const uint8_t ie = io_read8(reg_ie);
        if (vblank_requests_irq(dispstat, ie)) host_request_irq(irq_vblank, ie);
    } else if (ends_frame) {
        // The presentation runs while the counter and VCOUNT still hold 228.
        gpu_present_frame();
        classic_frame_ended();
        io_write8(reg_vcount, 0);
        current_line = 0;
        io_write8(reg_dispstat, io_read8(reg_dispstat) & static_cast<uint8_t>(~dispstat_vblank));
    }
}
