// The BG2 affine latch and the mosaic sizes of each line.
#include "render/line_latch.h"

#include <cstdint>

#include "plugin/memory_map.h"
#include "plugin/state.h"
#include "render/render_state.h"
#include "render/wrapping.h"

namespace {

constexpr uint32_t reference_mask = 0x0FFFFFFF;
// The low 28 bits of a reference point register as a signed number.
int32_t sign_extend_28(uint32_t value) {
    return static_cast<int32_t>((value & reference_mask) << 4) >> 4;
}

int32_t read_affine_step(uint32_t offset) {
    return static_cast<int16_t>(io_read32(offset) & 0xFFFF);
}

} // namespace

void latch_bg2_affine() {
    const uint32_t x = io_read32(reg_bg2x) & reference_mask;
    const uint32_t y = io_read32(reg_bg2y) & reference_mask;
    if (current_line == 1 || x != bg2_latched_x || y != bg2_latched_y) {
        bg2_latched_x = x;
        bg2_latched_y = y;
        bg2_ref_x = sign_extend_28(x);
        bg2_ref_y = sign_extend_28(y);
    } else {
        // The steps latched on the previous line.
        bg2_ref_x = wrapping_add(bg2_ref_x, bg2_pb);
        bg2_ref_y = wrapping_add(bg2_ref_y, bg2_pd);
    }
    bg2_pa = read_affine_step(reg_bg2pa);
    bg2_pb = read_affine_step(reg_bg2pb);
    bg2_pc = read_affine_step(reg_bg2pc);
    bg2_pd = read_affine_step(reg_bg2pd);
}

void latch_mosaic_sizes() {
    bg_mosaic_h = 0;
    bg_mosaic_v = 0;
    if (io_read16(bgcnt_offset(2)) & bgcnt_mosaic) {
        const uint8_t mosaic = io_read8(reg_mosaic);
        bg_mosaic_h = mosaic & 0x0F;
        bg_mosaic_v = mosaic >> 4;
    }
}
