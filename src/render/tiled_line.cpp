// A line of the tiled modes, resolved once.
//
// The backgrounds the walk draws, from the back to the front, are planned
// first: each one's row, palette and way of writing under the rules of the
// drawing (the first drawn written whole, 16-colour ones written whole, index
// 0 transparent on later 256-colour ones, at most one blended with the row
// below).  The blended background splits the line in two groups.  Each group
// is resolved from its front to its back into a selector row: the sprites
// first (the upper group only, since they lie over every background), then
// each background claims the pixels still uncovered that it shows; the walk
// stops at the first background that leaves nothing uncovered, and tiles
// already covered are not read.  Then each claimed pixel is looked up once.
// The blended background itself is drawn as the plain walk draws it, since
// its row of aux_buffer stays visible to the lines that follow.
#include <cstdint>

#include "plugin/memory_map.h"
#include "plugin/state.h"
#include "render/line_effects.h"
#include "render/line_rows.h"
#include "render/render.h"
#include "render/render_state.h"

namespace {

enum class write_case { opaque, transparent, into_aux, whole_16, into_aux_16 };

struct layer_plan {
    text_row row;
    uint16_t base;
    write_case how;
};

write_case write_case_of(bool colours256, layer_effect effect, bool first_of_four) {
    if (colours256) {
        return first_of_four ? write_case::opaque : effect.alpha ? write_case::into_aux : write_case::transparent;
    }
    return effect.alpha ? write_case::into_aux_16 : write_case::whole_16;
}

#ifdef PIXTREL_RENDERER_SEAM
// One background planned on its own (gpu_draw_text_bg).
layer_plan plan_layer(int32_t layer, int32_t row, layer_effect effect, bool first_of_four) {
    const text_row t = text_row_of(layer, row);
    return {t, effect.base, write_case_of(t.colours256, effect, first_of_four)};
}
#endif

bool writes_whole(write_case how) { return how == write_case::opaque || how == write_case::whole_16; }

// The first of plans[0 .. count) that can show: the front-most one written
// whole and not blended, unless a blended one lies below it, whose aux_buffer
// row stays visible whatever covers it in the frame.
int32_t first_shown(const layer_plan* plans, const bool* blended, int32_t count) {
    int32_t first = 0;
    for (int32_t k = 0; k < count; ++k) {
        if (blended[k]) return first;
        if (writes_whole(plans[k].how)) first = k;
    }
    return first;
}

// Resolves plans[0 .. count) (back to front) and the sprites, if asked, over
// the frame row.
void resolve_group(const layer_plan* plans, int32_t count, bool with_sprites, const uint16_t* table, int32_t row,
                   uint16_t* frame) {
    if (!with_sprites && count != 0 && writes_whole(plans[count - 1].how)) {
        // The front background alone shows: looked up straight from its tiles.
        draw_text_row_whole(plans[count - 1].row, table + plans[count - 1].base, frame);
        return;
    }
    alignas(16) uint16_t sel[row_pixels];
    clear_selectors(sel);
    const bool painted = with_sprites && resolve_sprite_row(row, sel);
    if (count == 0 && !painted) return;
    if (!painted && writes_whole(plans[count - 1].how)) {
        draw_text_row_whole(plans[count - 1].row, table + plans[count - 1].base, frame);
        return;
    }
    // Each background tells whether it left any pixel uncovered for those
    // below it.
    bool uncovered = !painted || row_has_uncovered(sel);
    for (int32_t k = count - 1; k >= 0 && uncovered; --k) {
        uncovered = resolve_text_row(plans[k].row, plans[k].base, writes_whole(plans[k].how), sel);
    }
    const bool covered = !uncovered;
    if (covered) {
        write_all_selected(table, sel, frame);
    } else {
        write_selected(table, sel, frame);
    }
}

// The blended background: into the aux_buffer row (or, drawn opaque, into
// the frame row), then the blend of the two rows into the frame row.
void draw_blended(const layer_plan& plan, const uint16_t* table, const line_effects& effects, uint16_t* frame,
                  uint16_t* aux) {
    alignas(16) uint8_t indices[row_pixels];
    fetch_text_row(plan.row, indices);
    const uint16_t* palette = table + plan.base;
    switch (plan.how) {
    case write_case::opaque:
        write_indexed(palette, indices, frame);
        break;
    case write_case::into_aux:
        write_over(palette, indices, frame, aux);
        break;
    default:
        write_indexed(palette, indices, aux);
        break;
    }
    blend_rows(aux, frame, effects.eva, effects.evb);
}

// Draws plans[0 .. count) and, above them, the sprites when asked; at most
// one plan is blended.
void compose(const layer_plan* plans, const bool* blended, int32_t count, bool with_sprites, const uint16_t* table,
             const line_effects& effects, int32_t row) {
    uint16_t* frame = frame_buffer + row * screen_width;
    uint16_t* aux = aux_buffer + row * screen_width;
    int32_t start = 0;
    for (int32_t k = 0; k < count; ++k) {
        if (!blended[k]) continue;
        resolve_group(plans + start, k - start, false, table, row, frame);
        draw_blended(plans[k], table, effects, frame, aux);
        start = k + 1;
    }
    resolve_group(plans + start, count - start, with_sprites, table, row, frame);
}

} // namespace

void compose_tiled_line(uint16_t dispcnt) {
    constexpr int32_t sprite_layer = 4;
    // Above every background priority (0-3), so the sprite entry sorts first.
    constexpr int32_t sprite_layer_priority = 10;
    for (int32_t n = 0; n < 4; ++n) layer_table[n].priority = io_read16(bgcnt_offset(n)) & bgcnt_priority_mask;
    layer_table[sprite_layer].priority = sprite_layer_priority;
    gpu_sort_layers(5);

    // Position 0 holds the sprite entry; modes 1 and 2 also pass over the
    // next one or two entries, whichever backgrounds they are.
    const int32_t mode = dispcnt & dispcnt_mode_mask;
    const int32_t row = current_line - 1;
    const line_effects effects = read_line_effects();
    layer_plan plans[4];
    bool blended[4];
    int32_t count = 0;
    int32_t last = -1;
    bool brightness = false;
    int32_t layers[4];
    for (int32_t position = mode + 1; position < 5; ++position) {
        const int32_t layer = layer_order[position].layer;
        if (!(dispcnt & (dispcnt_bg0_on << layer))) continue;
        const layer_effect effect = effect_of(effects, layer & 3, last);
        const bool colours256 = (io_read16(bgcnt_offset(layer & 3)) & bgcnt_256_colours) != 0;
        plans[count].base = effect.base;
        plans[count].how = write_case_of(colours256, effect, ((layers_drawn + count) & 3) == 0);
        blended[count] = effect.alpha;
        layers[count] = layer & 3;
        brightness |= effect.base == sel_effect;
        last = layer & 3;
        ++count;
    }
    // The rows of the backgrounds hidden under one written whole are not
    // looked for.
    const int32_t first = first_shown(plans, blended, count);
    for (int32_t k = first; k < count; ++k) plans[k].row = text_row_of(layers[k], row);
    compose(plans + first, blended + first, count - first, sprites_shown(), colour_table_for(effects, brightness),
            effects, row);
    last_drawn_layer = last;
    layers_drawn = 0;
}

#ifdef PIXTREL_RENDERER_SEAM
void gpu_draw_text_bg(int32_t layer) {
    layer &= 3;
    const line_effects effects = read_line_effects();
    const layer_effect effect = effect_of(effects, layer, last_drawn_layer);
    const layer_plan plan = plan_layer(layer, current_line - 1, effect, (layers_drawn & 3) == 0);
    compose(&plan, &effect.alpha, 1, false, colour_table_for(effects, effect.base == sel_effect), effects,
            current_line - 1);
    last_drawn_layer = layer;
    layers_drawn += 1;
}
#endif
