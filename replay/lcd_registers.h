// The LCD registers by name, with their fields, for the viewer's register
// table: one row a register, its offset in the I/O area and the fields it
// holds (bits from the lowest).
#pragma once

#include <cstdint>

#include "story.h"

// The registers as the block holds them: a list of {name, offset, value,
// fields: {name: value}}.
story lcd_registers(const uint8_t* block);
