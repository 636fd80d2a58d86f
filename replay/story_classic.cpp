// The story of one pixel of the classic renderer, told the way its reference
// (src/render_reference) composes the row: each layer drawn from the back to
// the front over what the row held, so that the last one to write the pixel
// is in front.  The story lists the layers front to back: the sprites in
// reverse OAM order, then the backgrounds in reverse drawing order, each with
// what it read and what it did to the pixel, then what the row held before
// the line.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "explained_lines.h"
#include "plugin/memory_map.h"
#include "story_classic_parts.h"

using namespace classic_story;

namespace {

uint16_t io16(const uint8_t* b, uint32_t reg) { return read16(b + io_offset + reg); }

} // namespace

story classic_line_story(const classic_explained_line& l) {
    const uint8_t* b = l.block;
    const uint16_t dispcnt = io16(b, reg_dispcnt);
    story s = story::new_object();
    s.set("line", l.row);
    s.set("mode", static_cast<int32_t>(dispcnt & 7));
    s.set("dispcnt", hex(dispcnt, 4));
    s.set("composed", l.composed);
    const int32_t mode = dispcnt & 7;
    if (mode >= 3 && mode <= 5) {
        story& a = s.add("bg2_latch", story::new_object());
        a.set("reference_x", l.bg2_ref_x);
        a.set("reference_y", l.bg2_ref_y);
        a.set("pa", l.bg2_pa);
        a.set("pb", l.bg2_pb);
        a.set("pc", l.bg2_pc);
        a.set("pd", l.bg2_pd);
        a.set("mosaic_h", l.mosaic_h);
        a.set("mosaic_v", l.mosaic_v);
    }
    if (!l.obj_enabled) s.set("sprites", "hidden by the settings");
    return s;
}

story classic_pixel_story(const classic_explained_line& l, int32_t x, uint16_t& colour) {
    const uint8_t* b = l.block;
    story s = story::new_object();
    s.set("renderer", "classic");
    s.set("x", x);
    s.set("y", l.row);
    s.add("line", classic_line_story(l));
    uint16_t fb = l.frame_row[x], aux = l.aux_row[x];
    story held = story::new_object();
    held.set("layer", "the row as it was");
    held.set("state", "what frame_buffer held before the line (an earlier frame's, or the restore's)");
    held.set("value", hex(fb, 4));
    std::vector<story> back_to_front;
    if (!l.composed) {
        s.set("not_composed", "the line was not composed in this frame: the row keeps what it held");
    } else {
        const uint16_t dispcnt = io16(b, reg_dispcnt);
        const int32_t mode = dispcnt & 7;
        if (mode >= 3) {
            back_to_front.push_back(bitmap(l, x, fb));
        } else {
            // The walk's order (render_reference/compositor.cpp): by
            // priority number from the largest, equal ones by the larger
            // layer number first; the sprite entry sorts first and is
            // passed over with the next mode entries.
            std::array<std::pair<int32_t, int32_t>, 5> order; // (layer, priority)
            for (int32_t n = 0; n < 4; ++n) order[static_cast<size_t>(n)] = {n, io16(b, bgcnt_offset(n)) & 3};
            order[4] = {4, 10};
            std::sort(order.begin(), order.end(), [](const auto& a, const auto& c) {
                return a.second > c.second || (a.second == c.second && a.first > c.first);
            });
            int32_t layers_drawn = l.layers_drawn, last_drawn = -1;
            story passed = story::new_list();
            for (int32_t position = 1; position < 5; ++position) {
                const int32_t layer = order[static_cast<size_t>(position)].first;
                if (position < mode + 1) {
                    passed.push(story::of("BG" + std::to_string(layer) + ": mode " + std::to_string(mode) +
                                          " passes over the backmost " + std::to_string(mode) + " in the order"));
                } else if (!(dispcnt & (dispcnt_bg0_on << layer))) {
                    passed.push(story::of("BG" + std::to_string(layer) + ": off in DISPCNT"));
                } else {
                    back_to_front.push_back(text_background(l, layer, x, layers_drawn, last_drawn, fb, aux));
                }
            }
            if (!passed.members.empty()) s.add("layers_not_drawn", std::move(passed));
        }
        if ((io16(b, reg_dispcnt) & dispcnt_obj_on) && l.obj_enabled) {
            story list = sprites(l, x, fb);
            if (!list.members.empty()) back_to_front.push_back(std::move(list));
        }
    }
    story layers = story::new_list();
    for (auto it = back_to_front.rbegin(); it != back_to_front.rend(); ++it) {
        if (it->kind == story::list) {
            for (auto& m : it->members) layers.push(std::move(m.second));
        } else {
            layers.push(std::move(*it));
        }
    }
    layers.push(std::move(held));
    s.add("layers_front_to_back", std::move(layers));
    colour = fb;
    s.set("colour", hex(fb, 4));
    return s;
}
