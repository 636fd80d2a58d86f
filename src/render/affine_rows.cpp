// The source offsets of an affine bitmap row (affine_rows.h), scalar form.
#include "render/affine_rows.h"

#include "plugin/state.h"
#include "render/render_state.h"
#include "render/wrapping.h"

namespace {

// Tries every position inside the bitmap at compile time, so a shift or magic that rounds one row
// wrongly stops the build.
constexpr bool quotient_exact(uint32_t width, uint32_t pixels) {
    for (uint32_t l = 0; l < pixels; ++l) {
        if ((l * quotient_magic(width)) >> quotient_shift != l / width) return false;
    }
    return true;
}
static_assert(quotient_exact(240, 240 * 160), "mode 4 rows by multiplication");
static_assert(quotient_exact(160, 160 * 128), "mode 5 rows by multiplication");

} // namespace

void affine_offsets_scalar(const affine_bitmap& bitmap, int32_t row, uint16_t* offsets) {
    const int32_t width = static_cast<int32_t>(bitmap.width);
    const uint32_t magic = quotient_magic(bitmap.width);
    int32_t xa = bg2_ref_x;
    int32_t ya = wrapping_mul(bg2_ref_y, width);
    const int32_t ys = wrapping_mul(bg2_pc, width);
    const int32_t pa = bg2_pa;
    const int32_t row_start = row * width;
    for (int32_t i = 0; i < 240; ++i) {
        // i already advances one column per pixel, so PA 0 means natural width. A negative
        // position turns into a huge unsigned one, and the single compare below rejects both
        // sides.
        const uint32_t u = static_cast<uint32_t>((xa >> 8) + i);
        const uint32_t l = static_cast<uint32_t>((ya >> 8) + row_start);
        // For width 240 the magic is 34953: l = 500 gives row 2, and u = 7 gives offset 487 in
        // mode 4. Outside the bitmap the product may wrap, but the result is then discarded.
        const uint32_t at = (((l * magic) >> quotient_shift) * bitmap.width + u) * bitmap.bytes_per_pixel;
        offsets[i] = (u < bitmap.width && l < bitmap.pixels) ? static_cast<uint16_t>(at) : outside_bitmap;
        xa = wrapping_add(xa, pa);
        ya = wrapping_add(ya, ys);
    }
}

// Either form writes 240 entries, so offsets must have room for them.
void affine_offsets(const affine_bitmap& bitmap, int32_t row, uint16_t* offsets) {
    if (cpu_features.sse2) {
        affine_offsets_sse2(bitmap, row, offsets);
    } else {
        affine_offsets_scalar(bitmap, row, offsets);
    }
}
