// Calls into the host's two functions that check how they return.  A host
// function built with the wrong convention leaves the stack, EBX, ESI, EDI,
// EBP or the direction flag other than the plug-in relies on; the call puts
// all of them back as they were, so the plug-in goes on as if the host had
// kept the rule, and says what the host did.  Outside 32-bit Windows the
// conventions are the compiler's own and the calls are plain.
#pragma once

#include <cstdint>

#include "pixtrel/pixtrel.h"

enum host_call_fault : uint32_t {
    host_call_stack = 1,      // the arguments were not popped as the convention says
    host_call_registers = 2,  // EBX, ESI, EDI or EBP changed
    host_call_direction = 4,  // returned with the direction flag set
};

pixtrel_value call_host_query(pixtrel_host_query_fn fn, int32_t kind, int32_t code, pixtrel_value value,
                              pixtrel_value zero, uint32_t* faults);
void call_host_irq(pixtrel_host_irq_fn fn, uint8_t bit, uint8_t ie_low, uint32_t vector, uint32_t* faults);

// The state of the caller's processor at an export's entry.
bool direction_flag_set();
void clear_direction_flag();
uint16_t x87_control_word();
uint32_t sse_control_word(); // MXCSR; only where the processor has SSE
