// The window areas: WIN0 over WIN1 over the OBJ window over the outside, each
// with the layers and the effect bit WININ/WINOUT give it.
#include <cstdint>

#include "render_complete_reference/block_reads.h"
#include "render_complete_reference/parts.h"

namespace complete_reference {

namespace {

constexpr uint16_t dispcnt_obj_on = 1u << 12;
constexpr uint16_t dispcnt_win0_on = 1u << 13;
constexpr uint16_t dispcnt_win1_on = 1u << 14;
constexpr uint16_t dispcnt_obj_window_on = 1u << 15;

window_area area_of(uint8_t bits) { return {static_cast<uint8_t>(bits & 0x1F), (bits & 0x20) != 0}; }

} // namespace

// One edge pair of a window register (first edge in bits 8-15, second,
// exclusive, in bits 0-7) on a screen `limit` pixels long: first == second
// covers nothing, first < second covers [first, min(second, limit)), first >
// second wraps: [first, limit) and [0, min(second, limit)).
bool window_within(uint16_t edges, int32_t p, int32_t limit) {
    const int32_t first = edges >> 8;
    const int32_t second = edges & 0xFF;
    const int32_t end = second < limit ? second : limit;
    if (first == second) return false;
    if (first < second) return p >= first && p < end;
    return p >= first || p < end;
}

window_area window_at(const complete_line_input& input, int32_t x, bool in_obj_window) {
    const uint16_t dispcnt = input.dispcnt;
    if (!(dispcnt & (dispcnt_win0_on | dispcnt_win1_on | dispcnt_obj_window_on))) return {0x1F, true};

    const uint8_t* block = input.block;
    const uint16_t winin = io16(block, reg_winin);
    const uint16_t winout = io16(block, reg_winout);
    const int32_t y = input.line;
    if ((dispcnt & dispcnt_win0_on) && window_within(io16(block, reg_win0h), x, screen_width) &&
        window_within(io16(block, reg_win0v), y, screen_height))
        return area_of(static_cast<uint8_t>(winin));
    if ((dispcnt & dispcnt_win1_on) && window_within(io16(block, reg_win1h), x, screen_width) &&
        window_within(io16(block, reg_win1v), y, screen_height))
        return area_of(static_cast<uint8_t>(winin >> 8));
    // The OBJ window needs the OBJ layer on as well.
    if ((dispcnt & dispcnt_obj_window_on) && (dispcnt & dispcnt_obj_on) && in_obj_window)
        return area_of(static_cast<uint8_t>(winout >> 8));
    return area_of(static_cast<uint8_t>(winout));
}

} // namespace complete_reference
