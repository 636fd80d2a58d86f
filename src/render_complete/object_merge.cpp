// The sprite merge and an affine sprite's texels, scalar forms.
#include "render_complete/object_merge.h"

void merge_sprite_pixels_scalar(const sprite_merge& m, complete_obj_line* objects) {
    const uint8_t priority = m.bits & obj_priority_mask;
    for (int32_t x = m.x0; x < m.x1; ++x) {
        if (m.inside != nullptr && !m.inside[x]) continue;
        const uint8_t a = objects->attr[x];
        const uint8_t colour = m.colours[x - m.first_column];
        if (colour != 0) {
            // Equal priority keeps the earlier opaque pixel: over an opaque pixel of priority 2, a
            // sprite of priority 1 writes and one of 2 does not.
            if (!(a & obj_opaque) || (a & obj_priority_mask) > priority) {
                objects->index[x] = static_cast<uint8_t>(colour | m.bank);
                // The window mark is carried over, since an OBJ-window sprite merged earlier may
                // have set it.
                objects->attr[x] = static_cast<uint8_t>(m.bits | obj_opaque | (a & obj_window));
            }
        } else if (priority < (a & obj_priority_mask)) {
            // A transparent pixel nearer the front still replaces the priority and obj_semi bits
            // but leaves the index: a colour of priority 3 met by a transparent pixel of priority
            // 1 ends with priority 1.
            objects->attr[x] = static_cast<uint8_t>(m.bits | (a & (obj_opaque | obj_window)));
        }
    }
}

void merge_window_pixels_scalar(const sprite_merge& m, complete_obj_line* objects) {
    for (int32_t x = m.x0; x < m.x1; ++x)
        if ((m.inside == nullptr || m.inside[x]) && m.colours[x - m.first_column] != 0) objects->attr[x] |= obj_window;
}

namespace {

// A texel's byte within a tile row of its sprite, by column tx (0-63).
struct column_offsets {
    uint16_t of16[64], of256[64];
};
constexpr column_offsets column_offset_table() {
    column_offsets c{};
    for (uint32_t tx = 0; tx < 64; ++tx) {
        // Two texels share a byte: column 13 lies in the second tile, at 32 + (5 >> 1) = 34, and
        // with 256 colours at 64 + 5 = 69.
        c.of16[tx] = static_cast<uint16_t>((tx >> 3) * 32 + ((tx & 7) >> 1));
        c.of256[tx] = static_cast<uint16_t>((tx >> 3) * 64 + (tx & 7));
    }
    return c;
}
constexpr column_offsets column_offset = column_offset_table();
constexpr uint32_t tiles_mask = 0x7FFF;

template <bool colours256>
void run_texels(const affine_run& r, int32_t x, int32_t end, int32_t u, int32_t v, uint8_t* colour) {
    const uint16_t* column = colours256 ? column_offset.of256 : column_offset.of16;
    for (; x < end; ++x, u += r.pa, v += r.pc) {
        const uint32_t tx = static_cast<uint32_t>(u >> 8), ty = static_cast<uint32_t>(v >> 8);
        const uint32_t a = (r.base + ((ty >> 3) << r.row_shift) + ((ty & 7) << (colours256 ? 3 : 2)) + column[tx]) & tiles_mask;
        colour[x] = colours256 ? r.tiles[a] : static_cast<uint8_t>((r.tiles[a] >> ((tx & 1) * 4)) & 15u);
    }
}

template <bool colours256>
void run_scalar(const affine_run& r, uint8_t* colour) {
    int32_t x = r.x0, u = r.u, v = r.v;
    if (r.in_front != nullptr) {
        // A passed-over block leaves old numbers in colour, which the merge ignores because the
        // buffer wins there; u and v still advance 8 columns so the next block starts at its own
        // texel.
        for (; x + 8 <= r.x1; x += 8, u += 8 * r.pa, v += 8 * r.pc)
            if (!all_in_front(r.in_front + x, r.priority)) run_texels<colours256>(r, x, x + 8, u, v, colour);
    }
    // The last 0 to 7 columns, or the whole run when in_front is null.
    run_texels<colours256>(r, x, r.x1, u, v, colour);
}

} // namespace

void affine_run_scalar(const affine_run& r, uint8_t* colour) {
    (r.colours256 ? run_scalar<true> : run_scalar<false>)(r, colour);
}
