/*
 * Wraps the calls into the host's two functions and reads or clears processor state. On 32-bit
 * Windows the calls go through checked routines that get the faults pointer; elsewhere they are
 * direct and the fault mask is 0.
 */
#include "debug/host_calls.h"

#if defined(_WIN32) && defined(__i386__)
extern "C" pixtrel_value call_host_query_checked(pixtrel_host_query_fn fn, int32_t kind, int32_t code,
                                                 pixtrel_value value, pixtrel_value zero, uint32_t* faults);
extern "C" void call_host_irq_checked(pixtrel_host_irq_fn fn, uint32_t bit, uint32_t ie_low, uint32_t vector,
                                      uint32_t* faults);

pixtrel_value call_host_query(pixtrel_host_query_fn fn, int32_t kind, int32_t code, pixtrel_value value,
                              pixtrel_value zero, uint32_t* faults) {
    return call_host_query_checked(fn, kind, code, value, zero, faults);
}

void call_host_irq(pixtrel_host_irq_fn fn, uint8_t bit, uint8_t ie_low, uint32_t vector, uint32_t* faults) {
    // Both bytes widen with zeros above, so 0x80 arrives as 0x00000080.
    call_host_irq_checked(fn, bit, ie_low, vector, faults);
}
#else
pixtrel_value call_host_query(pixtrel_host_query_fn fn, int32_t kind, int32_t code, pixtrel_value value,
                              pixtrel_value zero, uint32_t* faults) {
    *faults = 0;
    return fn(kind, code, value, zero);
}

void call_host_irq(pixtrel_host_irq_fn fn, uint8_t bit, uint8_t ie_low, uint32_t vector, uint32_t* faults) {
    *faults = 0;
    fn(bit, ie_low, vector);
}
#endif

bool direction_flag_set() {
    uintptr_t flags;
#if defined(__x86_64__)
    asm volatile("pushfq; popq %0" : "=r"(flags));
#else
    asm volatile("pushfl; popl %0" : "=r"(flags));
#endif
    // Bit 10 is the direction flag; while set, string instructions step downwards through memory.
    return (flags & 0x400) != 0;
}

void clear_direction_flag() { asm volatile("cld"); }

uint16_t x87_control_word() {
    uint16_t word;
    // The no-wait form reads the word without raising a pending x87 exception.
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}

uint32_t sse_control_word() {
    uint32_t word;
    // Without SSE this instruction faults, so the caller must know the processor has it.
    asm volatile("stmxcsr %0" : "=m"(word));
    return word;
}
