// The story of one pixel of the complete renderer, told the way its plain
// reference composes it (src/render_complete_reference): the window area of
// the pixel, each layer's pixel there with every value it was read from, the
// sprites the line buffer took the pixel from, the top two opaque layers by
// priority, and the colour effect with its arithmetic.
#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "explained_lines.h"
#include "render_complete_reference/parts.h"
#include "story_complete_parts.h"

using namespace complete_story;

namespace {

// -------------------------------------------------------------- composing

struct layer {
    // The layer's number, which is also its index in layer_names and its bit in the window's layer
    // mask and in BLDCNT's target masks.
    int32_t kind;
    // 0 to 3 for an opaque layer, smaller in front. The backdrop has 4, and 99 marks a transparent
    // pixel, which sorts last and is not a candidate for the top two.
    int32_t priority;
    uint16_t colour;
    bool semi;
};

// Strict order for the sort and for picking the top two. At equal priority the sprites rank as -1,
// ahead of BG0, and then the lower background number wins: a sprite at priority 1 beats BG0 at 1
// but not BG3 at 0.
bool in_front(const layer& a, const layer& b) {
    if (a.priority != b.priority) return a.priority < b.priority;
    const int32_t ra = a.kind == layer_obj ? -1 : a.kind, rb = b.kind == layer_obj ? -1 : b.kind;
    return ra < rb;
}

// The coefficient fields are five bits wide but count up to 16 sixteenths: 31 becomes 16.
// brightness_steps relies on this, as it does no capping of its weight itself.
int32_t capped(uint32_t c) { return c > 16 ? 16 : static_cast<int32_t>(c); }
int32_t channel(uint16_t c, int32_t shift) { return (c >> shift) & 31; }
const char* const channel_names[] = {"red", "green", "blue"};

uint16_t blend_steps(uint16_t a, uint16_t b, int32_t eva, int32_t evb, story& steps) {
    uint16_t out = 0;
    for (int32_t n = 0; n < 3; ++n) {
        const int32_t shift = n * 5;
        // The products are summed before the one shift, so fractions carry: channels 1 and 1 with
        // weights 8 and 8 give 16 >> 4 = 1.
        const int32_t sum = channel(a, shift) * eva + channel(b, shift) * evb;
        const int32_t v = sum >> 4;
        // Weights of 16 and 16 can reach 62, which would spill into the next channel's bits.
        const int32_t got = v > 31 ? 31 : v;
        steps.push(story::of(std::string(channel_names[n]) + ": (" + std::to_string(channel(a, shift)) + " * " +
                             std::to_string(eva) + " + " + std::to_string(channel(b, shift)) + " * " +
                             std::to_string(evb) + ") >> 4 = " + std::to_string(v) + (v > 31 ? ", capped at 31" : "")));
        out = static_cast<uint16_t>(out | got << shift);
    }
    return out;
}

uint16_t brightness_steps(uint16_t c, int32_t evy, bool up, story& steps) {
    uint16_t out = 0;
    for (int32_t n = 0; n < 3; ++n) {
        const int32_t shift = n * 5;
        const int32_t v = channel(c, shift);
        // evy must be 16 at most to keep the channel within 0 to 31. At 16 the result is exactly
        // 31 or 0; at 8 a channel of 10 becomes 20 or 5.
        const int32_t got = up ? v + (((31 - v) * evy) >> 4) : v - ((v * evy) >> 4);
        steps.push(story::of(std::string(channel_names[n]) + ": " + std::to_string(v) +
                             (up ? " + (((31 - " + std::to_string(v) + ") * " : " - ((" + std::to_string(v) + " * ") +
                             std::to_string(evy) + ") >> 4) = " + std::to_string(got)));
        out = static_cast<uint16_t>(out | got << shift);
    }
    return out;
}

// The value is taken from the caller, not read here, so it has to belong to the same palette and
// entry as the other two arguments.
story palette_story(bool obj, uint32_t index, uint16_t value) {
    story p = story::new_object();
    p.set("palette", obj ? "OBJ" : "BG");
    p.set("entry", index);
    p.set("offset", hex((obj ? cr::obj_palette_offset : cr::bg_palette_offset) + index * 2, 5));
    p.set("value", hex(value, 4));
    return p;
}

} // namespace

story complete_line_story(const complete_explained_line& l) {
    const complete_line_input& in = l.input;
    // DISPCNT as the block holds it, beside in.dispcnt, the value in effect for the line. The mode
    // and the layers follow the latter; the loop below explains where the two differ.
    const uint16_t written = io(in.block, cr::reg_dispcnt);
    story s = story::new_object();
    s.set("line", in.line);
    s.set("mode", static_cast<int32_t>(in.dispcnt & 7));
    s.set("dispcnt", hex(written, 4));
    s.set("dispcnt_in_effect", hex(in.dispcnt, 4));
    story& rules = s.add("rules", story::new_list());
    // Bit 7 is forced blank, bits 8 to 11 are BG0 to BG3 and bit 12 is the sprites. Bits that
    // agree are skipped; if bit 9 is set in effect but not as written, BG1 is told as still on.
    for (int32_t bit = 7; bit <= 12; ++bit) {
        const uint16_t m = static_cast<uint16_t>(1u << bit);
        if ((written & m) == (in.dispcnt & m)) continue;
        const char* name = bit == 7 ? "forced blank" : bit == 12 ? "OBJ" : layer_names[bit - 8];
        rules.push(story::of(std::string(name) + ((in.dispcnt & m) ? " still on: its switch-off is latched"
                                                                     : " still off: its switch-on waits in the latch")));
    }
    // A negative fill line adds no rule, and neither does a buffer filled at this very line.
    if (l.objects_filled_at >= 0 && l.objects_filled_at != in.line)
        rules.push(story::of("sprites from the line buffer filled at line " + std::to_string(l.objects_filled_at) +
                             "'s H-blank, a line ahead"));
    const int32_t mode = in.dispcnt & 7;
    if (mode >= 1 && mode <= 5) {
        story& counters = s.add("affine_counters", story::new_object());
        for (int32_t i = 0; i < 2; ++i) {
            // The second pair of counters belongs to BG3 and is told in mode 2 alone; modes 1, 3,
            // 4 and 5 tell BG2's.
            if (i == 1 && mode != 2) continue;
            story& c = counters.add(i == 0 ? "BG2" : "BG3", story::new_object());
            c.set("x", in.affine_x[i]);
            c.set("y", in.affine_y[i]);
        }
    }
    if (in.shown_layers != shown_all) s.set("shown_by_the_settings", layer_list(in.shown_layers));
    return s;
}

// Gives the story and, through `colour`, the pixel's final value, which each way out sets. The
// window area comes first because it decides which layers may take part; the layers are then
// gathered and sorted, and the effect works on the two in front.
story complete_pixel_story(const complete_explained_line& l, int32_t x, uint16_t& colour) {
    const complete_line_input& in = l.input;
    const uint8_t* block = in.block;
    story s = story::new_object();
    s.set("renderer", "complete");
    s.set("x", x);
    s.set("y", in.line);
    s.add("line", complete_line_story(l));
    // Tests the value in effect, not the written one, and leaves before layers, windows or effects
    // are looked at. 0x7FFF is 31 in all three channels.
    if (in.dispcnt & dispcnt_forced_blank) {
        s.set("forced_blank", "DISPCNT bit 7 in effect: the line is white");
        colour = 0x7FFF;
        s.set("colour", hex(colour, 4));
        return s;
    }
    const int32_t mode = in.dispcnt & 7;
    const bool sprites = mode < 6;

    // The sprite line buffer as read out for this line (horizontal sprite
    // mosaic may show another column's pixel), and the sprites of the
    // column shown, told from the block the buffer was filled from.
    const int32_t mosaic_width = cr::sprite_mosaic(block).width;
    // `from` is the column whose pixel is shown at x. The sprite story and the line buffer
    // comparison below must both use it rather than x, or mosaic lines would compare different
    // pixels.
    const read_out_pixel shown = read_out_at(l.objects, mosaic_width, x);
    // Starting values for what the told sprites amount to, compared below with what the line
    // buffer really holds.
    uint8_t obj_index = 0, obj_attr = 3;
    story sprite_list =
        sprite_story(l.objects_block != nullptr ? l.objects_block : block, in.line, shown.from, obj_index, obj_attr);
    const uint8_t obj = shown.attr;
    // The sprite pixel has to be known by now, since its OBJ window flag helps to choose the area.
    // In modes 6 and 7 the flag is ignored along with the sprites.
    const area_story area = area_at(in, x, sprites && (obj & obj_window));
    s.add("window", window_story(in, area));

    std::vector<layer> layers;
    story drawn = story::new_list(), left_out = story::new_list();
    // Each layer travels with its story, so that one sort orders both.
    std::vector<std::pair<layer, story>> told;
    auto leave_out = [&](const char* name, const char* why) {
        story o = story::new_object();
        o.set("layer", name);
        o.set("why", why);
        left_out.push(o);
    };
    for (int32_t bg = 0; bg < 4; ++bg) {
        const bg_kind kind = bg_kind_of(mode, bg);
        if (kind == bg_kind::none) continue;
        // The three tests run in a fixed order and the first to fail gives the reason; a
        // background both off and hidden is told as off.
        if (!(in.dispcnt & ((1u << 8) << bg))) { leave_out(layer_names[bg], "off in DISPCNT (as in effect)"); continue; }
        if (!(in.shown_layers & (1u << bg))) { leave_out(layer_names[bg], "hidden by the settings"); continue; }
        if (!(area.layers & (1u << bg))) { leave_out(layer_names[bg], "not let through by its window area"); continue; }
        bg_result p = kind == bg_kind::text ? text_pixel(in, bg, x) : kind == bg_kind::affine ? affine_pixel(in, bg, x) : bitmap_pixel(in, x);
        const uint16_t control = bg_control(block, bg);
        story t = story::new_object();
        t.set("layer", layer_names[bg]);
        t.set("kind", kind == bg_kind::text ? "text" : kind == bg_kind::affine ? "affine" : "bitmap");
        t.set("state", p.opaque ? "opaque" : "transparent");
        t.set("priority", static_cast<int32_t>(control & 3));
        t.add("control", control_story(control, kind != bg_kind::text));
        // Moves the details out of the result, so p.detail must not be read afterwards; the
        // opacity and colour used below are separate fields.
        for (auto& m : p.detail.members) t.add(m.first, std::move(m.second));
        // A direct-colour pixel has no palette entry to tell.
        if (p.opaque && !p.direct) t.add("palette_entry", palette_story(false, p.palette_index, p.colour));
        if (p.opaque) t.set("colour", hex(p.colour, 4));
        told.push_back({{bg, static_cast<int32_t>(control & 3), p.colour, false}, std::move(t)});
        // Changes the sorting key alone: the story keeps the priority from the control register.
        if (!p.opaque) told.back().first.priority = 99;
    }
    if (sprites) {
        story t = story::new_object();
        t.set("layer", "OBJ");
        t.set("sprites_in_oam_order", std::move(sprite_list));
        if (shown.why != nullptr) {
            story& m = t.add("mosaic_read_out", story::new_object());
            m.set("width", mosaic_width);
            m.set("shown_from_column", shown.from);
            m.set("why", shown.why);
        }
        story& buffer = t.add("line_buffer", story::new_object());
        buffer.set("colour_index", static_cast<uint32_t>(shown.index));
        buffer.set("priority", static_cast<uint32_t>(obj & obj_priority_mask));
        buffer.set("opaque", (obj & obj_opaque) != 0);
        buffer.set("semi_transparent", (obj & obj_semi) != 0);
        buffer.set("obj_window", (obj & obj_window) != 0);
        // The sprites were told from the block and the buffer was filled on its own, so a mismatch
        // is reported rather than hidden. The buffer's pixel is the one used for the colour.
        if (obj_index != l.objects.index[shown.from] || obj_attr != l.objects.attr[shown.from])
            buffer.set("differs", "the sprites told give index " + std::to_string(obj_index) + ", attributes " +
                                      hex(obj_attr, 2) + ": the line buffer was not filled from this block");
        // The same three conditions as the reasons below, so a change to one has to be made in
        // both.
        const bool on = (in.dispcnt & dispcnt_obj_on) && (in.shown_layers & shown_obj) && (area.layers & (1u << layer_obj));
        if (!(in.dispcnt & dispcnt_obj_on)) leave_out("OBJ", "off in DISPCNT (as in effect)");
        else if (!(in.shown_layers & shown_obj)) leave_out("OBJ", "hidden by the settings");
        else if (!(area.layers & (1u << layer_obj))) leave_out("OBJ", "not let through by its window area");
        if (on) {
            const bool opaque = (obj & obj_opaque) != 0;
            // The colour comes from this line's palette, even when the sprites were told from the
            // block the buffer was filled from.
            const uint16_t c = cr::obj_colour(block, shown.index);
            t.set("state", opaque ? ((obj & obj_semi) ? "opaque, semi-transparent" : "opaque") : "transparent");
            t.set("priority", static_cast<uint32_t>(obj & obj_priority_mask));
            if (opaque) {
                t.add("palette_entry", palette_story(true, shown.index, c));
                t.set("colour", hex(c, 4));
            }
            told.push_back({{layer_obj, opaque ? obj & obj_priority_mask : 99, c, (obj & obj_semi) != 0}, std::move(t)});
        } else {
            // When the sprites take no part their account is still given, beside the layers
            // instead of among them.
            s.add("sprites", std::move(t));
        }
    }
    // Front to back: the opaque layers by priority (a sprite first among
    // equals, then BG0, BG1, ...), the transparent ones after them.
    std::stable_sort(told.begin(), told.end(), [](const auto& a, const auto& b) { return in_front(a.first, b.first); });
    // The backdrop is BG palette entry 0 with priority 4, behind all real layers. Top and below
    // both start as it, so a single opaque layer is left with the backdrop below it.
    layer top = {layer_backdrop, 4, cr::bg_colour(block, 0), false};
    layer below = top;
    for (auto& t : told) {
        if (t.first.priority <= 3) {
            const layer& c = t.first;
            // A new top pushes the old one down to second place. With BG2 at priority 1 and BG0 at
            // 2, BG2 takes the top over the backdrop, then BG0 fails against BG2 but beats the
            // backdrop and becomes the one below.
            if (in_front(c, top)) { below = top; top = c; }
            else if (in_front(c, below)) { below = c; }
        }
        drawn.push(std::move(t.second));
    }
    story backdrop = story::new_object();
    backdrop.set("layer", "backdrop");
    backdrop.set("state", "opaque, behind every layer");
    backdrop.add("palette_entry", palette_story(false, 0, cr::bg_colour(block, 0)));
    drawn.push(backdrop);
    s.add("layers_front_to_back", std::move(drawn));
    s.add("layers_left_out", std::move(left_out));

    // The effect.
    const uint16_t bldcnt = io(block, cr::reg_bldcnt), bldalpha = io(block, cr::reg_bldalpha), bldy = io(block, cr::reg_bldy);
    const uint32_t effect = (bldcnt >> 6) & 3;
    const bool top_first = (bldcnt >> top.kind) & 1;
    // With the backdrop on top nothing lies below it, and `below` is just the backdrop again, so
    // it must not count as a second target.
    const bool below_second = top.kind != layer_backdrop && ((bldcnt >> (8 + below.kind)) & 1);
    const int32_t eva = capped(bldalpha & 31), evb = capped((bldalpha >> 8) & 31), evy = capped(bldy & 31);
    story& e = s.add("effect", story::new_object());
    e.set("bldcnt", hex(bldcnt, 4));
    e.set("top", layer_names[top.kind]);
    e.set("top_colour", hex(top.colour, 4));
    if (top.kind != layer_backdrop) {
        e.set("below", layer_names[below.kind]);
        e.set("below_colour", hex(below.colour, 4));
    }
    e.set("top_is_first_target", top_first);
    e.set("below_is_second_target", below_second);
    e.set("window_lets_effects", area.effects);
    static const char* const effect_names[] = {"none", "alpha blend", "brighten", "darken"};
    e.set("bldcnt_effect", effect_names[effect]);
    story steps = story::new_list();
    // Tested first because this blend skips both the window's effect switch and the first target
    // bit. Without a second target below, the sprite falls through to the ordinary rules and may
    // still be brightened or darkened.
    if (top.semi && below_second) {
        e.set("applied", "alpha blend: a semi-transparent sprite over a second target, whatever BLDCNT's effect and the window");
        e.set("bldalpha", hex(bldalpha, 4));
        e.set("eva", eva);
        e.set("evb", evb);
        colour = blend_steps(top.colour, below.colour, eva, evb, steps);
    } else if (!area.effects || !top_first || effect == 0 || (effect == 1 && !below_second)) {
        // The reasons are tried in the order of the condition above. The last one is what remains:
        // alpha blend chosen, with no second target below.
        e.set("applied", !area.effects ? "none: the window area has effects off"
                         : !top_first  ? "none: the top layer is no first target"
                         : effect == 0 ? "none"
                                       : "none: the layer below is no second target");
        colour = top.colour;
    } else if (effect == 1) {
        e.set("applied", "alpha blend");
        e.set("bldalpha", hex(bldalpha, 4));
        e.set("eva", eva);
        e.set("evb", evb);
        colour = blend_steps(top.colour, below.colour, eva, evb, steps);
    } else {
        // Effects 0 and 1 are dealt with by now, so 2 or 3 is left. The layer below does not
        // matter here.
        e.set("applied", effect == 2 ? "brighten" : "darken");
        e.set("bldy", hex(bldy, 4));
        e.set("evy", evy);
        colour = brightness_steps(top.colour, evy, effect == 2, steps);
    }
    // The steps stay empty when no effect was applied, and the member is then left out.
    if (!steps.members.empty()) e.add("steps", std::move(steps));
    s.set("colour", hex(colour, 4));
    return s;
}
