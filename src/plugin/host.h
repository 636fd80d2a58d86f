// Calls into the host: its query/notice callback and its interrupt request.
#pragma once

#include <cstdint>

#include "pixtrel/pixtrel.h"

// Query and notice codes sent to host_query.
constexpr int32_t host_kind_query = 0;
constexpr int32_t host_kind_notice = 1;
constexpr int32_t host_code_irq_function = 0;
constexpr int32_t host_code_window = 0x500;
constexpr int32_t host_notice_frame_end = 0x203;
constexpr int32_t host_notice_output_scale = 0x20b;

pixtrel_value host_ask(int32_t code);
void host_notify(int32_t code, pixtrel_value value);
// Asks the host to raise an interrupt (bit 1 V-blank, 2 H-blank, 4 the
// V-counter match, which only the complete timing requests).  Without a
// known interrupt function nothing is requested.
void host_request_irq(uint8_t bit, uint8_t ie_low);
