/*
 * Decodes the LCD registers in the block into a story list that the viewer shows as a table. A
 * constant table gives each register's place, size and bit fields, and one loop reads the bytes,
 * cuts out the fields and builds a row from them. Nothing is kept between calls and the block is
 * only read, so a new register or field needs a table entry and no new code.
 */
#include "lcd_registers.h"

#include <string>

namespace {

// Where the I/O registers begin inside the block. Table offsets count from here, so BG0CNT at 0x08
// is read from block + 0x1D008 and shown at address 0x04000008.
constexpr uint32_t io_offset = 0x1D000;

struct field {
    const char* name;
    uint8_t shift, width;
    bool is_signed = false;
};

// Unused entries of fields are zero-initialised, and their null name ends the list. DISPCNT fills
// all 13, so a longer register needs a larger array.
struct lcd_register {
    const char* name;
    uint16_t offset;
    uint8_t bytes; // 2 or 4
    field fields[13];
};

constexpr field f(const char* name, uint8_t shift, uint8_t width, bool is_signed = false) {
    return {name, shift, width, is_signed};
}

// The four background control registers share one layout and differ only in number and offset. The
// number is pasted into the name as text.
#define BGCNT(n, at)                                                                                             \
    {"BG" #n "CNT", at, 2, {f("priority", 0, 2), f("char_base_block", 2, 2), f("mosaic", 6, 1), f("colours_256", 7, 1), \
                            f("screen_base_block", 8, 5), f("wrap", 13, 1), f("size", 14, 2)}}

// Rows come out in this order. Bits that no field covers, such as bit 3 of DISPCNT, still show in
// the row's raw value.
constexpr lcd_register registers[] = {
    {"DISPCNT", 0x00, 2, {f("mode", 0, 3), f("frame", 4, 1), f("hblank_free", 5, 1), f("obj_1d", 6, 1),
                          f("forced_blank", 7, 1), f("bg0", 8, 1), f("bg1", 9, 1), f("bg2", 10, 1), f("bg3", 11, 1),
                          f("obj", 12, 1), f("win0", 13, 1), f("win1", 14, 1),
                          f("obj_window", 15, 1)}},
    {"DISPSTAT", 0x04, 2, {f("vblank", 0, 1), f("hblank", 1, 1), f("vcount_match", 2, 1), f("vblank_irq", 3, 1),
                           f("hblank_irq", 4, 1), f("vcount_irq", 5, 1), f("vcount_setting", 8, 8)}},
    {"VCOUNT", 0x06, 2, {f("line", 0, 8)}},
    BGCNT(0, 0x08), BGCNT(1, 0x0A), BGCNT(2, 0x0C), BGCNT(3, 0x0E),
    {"BG0HOFS", 0x10, 2, {f("offset", 0, 9)}}, {"BG0VOFS", 0x12, 2, {f("offset", 0, 9)}},
    {"BG1HOFS", 0x14, 2, {f("offset", 0, 9)}}, {"BG1VOFS", 0x16, 2, {f("offset", 0, 9)}},
    {"BG2HOFS", 0x18, 2, {f("offset", 0, 9)}}, {"BG2VOFS", 0x1A, 2, {f("offset", 0, 9)}},
    {"BG3HOFS", 0x1C, 2, {f("offset", 0, 9)}}, {"BG3VOFS", 0x1E, 2, {f("offset", 0, 9)}},
    {"BG2PA", 0x20, 2, {f("value", 0, 16, true)}}, {"BG2PB", 0x22, 2, {f("value", 0, 16, true)}},
    {"BG2PC", 0x24, 2, {f("value", 0, 16, true)}}, {"BG2PD", 0x26, 2, {f("value", 0, 16, true)}},
    {"BG2X", 0x28, 4, {f("value", 0, 28, true)}}, {"BG2Y", 0x2C, 4, {f("value", 0, 28, true)}},
    {"BG3PA", 0x30, 2, {f("value", 0, 16, true)}}, {"BG3PB", 0x32, 2, {f("value", 0, 16, true)}},
    {"BG3PC", 0x34, 2, {f("value", 0, 16, true)}}, {"BG3PD", 0x36, 2, {f("value", 0, 16, true)}},
    {"BG3X", 0x38, 4, {f("value", 0, 28, true)}}, {"BG3Y", 0x3C, 4, {f("value", 0, 28, true)}},
    {"WIN0H", 0x40, 2, {f("right", 0, 8), f("left", 8, 8)}}, {"WIN1H", 0x42, 2, {f("right", 0, 8), f("left", 8, 8)}},
    {"WIN0V", 0x44, 2, {f("bottom", 0, 8), f("top", 8, 8)}}, {"WIN1V", 0x46, 2, {f("bottom", 0, 8), f("top", 8, 8)}},
    {"WININ", 0x48, 2, {f("win0_layers", 0, 5), f("win0_effects", 5, 1), f("win1_layers", 8, 5), f("win1_effects", 13, 1)}},
    {"WINOUT", 0x4A, 2, {f("outside_layers", 0, 5), f("outside_effects", 5, 1), f("objwin_layers", 8, 5),
                         f("objwin_effects", 13, 1)}},
    {"MOSAIC", 0x4C, 2, {f("bg_h", 0, 4), f("bg_v", 4, 4), f("obj_h", 8, 4), f("obj_v", 12, 4)}},
    {"BLDCNT", 0x50, 2, {f("first_targets", 0, 6), f("effect", 6, 2), f("second_targets", 8, 6)}},
    {"BLDALPHA", 0x52, 2, {f("eva", 0, 5), f("evb", 8, 5)}},
    {"BLDY", 0x54, 2, {f("evy", 0, 5)}},
};
#undef BGCNT

} // namespace

story lcd_registers(const uint8_t* block) {
    story list = story::new_list();
    for (const lcd_register& r : registers) {
        const uint8_t* p = block + io_offset + r.offset;
        // Put together byte by byte, lowest first, so the result depends on neither the machine's
        // byte order nor the alignment of the block.
        uint32_t value = static_cast<uint32_t>(p[0] | p[1] << 8);
        if (r.bytes == 4) value |= static_cast<uint32_t>(p[2] << 16 | p[3] << 24);
        story row = story::new_object();
        row.set("name", r.name);
        row.set("offset", hex(0x04000000u + r.offset, 8));
        row.set("value", hex(value, r.bytes * 2));
        story& fields = row.add("fields", story::new_object());
        for (const field& fl : r.fields) {
            if (fl.name == nullptr) break;
            // Shifting a 32-bit 1 by 32 is undefined, so a full-width field gets its mask
            // directly.
            const uint32_t mask = fl.width >= 32 ? 0xFFFFFFFFu : (1u << fl.width) - 1;
            uint32_t v = (value >> fl.shift) & mask;
            int64_t shown = v;
            // Two's complement at the field's own width: a set top bit means subtracting 2^width.
            // BG2PA holding 0xFF00 gives 65280 - 65536 = -256.
            if (fl.is_signed && (v >> (fl.width - 1)) != 0) shown = static_cast<int64_t>(v) - (int64_t(1) << fl.width);
            fields.add(fl.name, story::of(shown));
        }
        list.push(std::move(row));
    }
    return list;
}
