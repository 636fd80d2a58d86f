// The sprite merge, scalar form.
#include "render_complete/object_merge.h"

void merge_sprite_pixels_scalar(const sprite_pixels& p, const sprite_merge& m, complete_obj_line* objects) {
    const uint8_t priority = m.bits & obj_priority_mask;
    for (int32_t x = m.x0; x < m.x1; ++x) {
        if (!p.inside[x]) continue;
        const uint8_t a = objects->attr[x];
        if (p.colour[x] != 0) {
            if (!(a & obj_opaque) || (a & obj_priority_mask) > priority) {
                objects->index[x] = static_cast<uint8_t>(p.colour[x] | m.bank);
                objects->attr[x] = static_cast<uint8_t>(m.bits | obj_opaque | (a & obj_window));
            }
        } else if (priority < (a & obj_priority_mask)) {
            objects->attr[x] = static_cast<uint8_t>(m.bits | (a & (obj_opaque | obj_window)));
        }
    }
}

void merge_window_pixels_scalar(const sprite_pixels& p, const sprite_merge& m, complete_obj_line* objects) {
    for (int32_t x = m.x0; x < m.x1; ++x)
        if (p.inside[x] && p.colour[x] != 0) objects->attr[x] |= obj_window;
}
