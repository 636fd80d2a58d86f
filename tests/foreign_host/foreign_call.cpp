/*
 * Calls 32-bit functions under a chosen stack offset, FPU state and entry flags, and reports in
 * words which rules of the calling convention they broke. call_foreign fills a frame, foreign_call
 * runs it and stores the registers found afterwards, and broken_rules compares these with what was
 * expected. The other half plays the host being called back: its functions answer from the
 * host_answer variables, count the calls in host_log and add a line to host_log.broken for each
 * breach. The log accumulates over calls, so a test that counts must know where it started.
 */
#include "foreign_call.h"

#include <cstdarg>
#include <cstdio>

namespace {

// broken_rules expects these values back, so they must be what the registers hold on entry. All
// four differ, so two exchanged registers are noticed as well.
constexpr uint32_t sentinel_ebx = 0xB0B1B2B3;
constexpr uint32_t sentinel_esi = 0x51525354;
constexpr uint32_t sentinel_edi = 0xD0D1D2D3;
constexpr uint32_t sentinel_ebp = 0xEB0EB1EB;
constexpr uint32_t direction_flag = 1u << 10;
// The tag word has two bits for each of the eight x87 registers, and 11 means empty.
constexpr uint16_t x87_all_empty = 0xFFFF;

void add_line(std::string& text, const char* format, ...) {
    char line[160];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 159 characters plus the terminator, never written past the buffer.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    text += line;
    text += '\n';
}

void check_register(std::string& text, const char* name, uint32_t got, uint32_t want) {
    if (got != want) add_line(text, "%s not kept: %08x, was %08x", name, got, want);
}

} // namespace

foreign_call_frame call_foreign(const void* function, std::initializer_list<uint32_t> args, convention kind,
                                uint32_t lower_by, const host_fpu_state& fpu, uint16_t entry_flags) {
    foreign_call_frame frame = {};
    frame.function = function;
    // Points into the caller's argument list, which lives only until the end of the calling
    // expression; do not read args from the returned frame.
    frame.args = args.begin();
    frame.arg_count = static_cast<uint32_t>(args.size());
    // A stdcall function removes its own arguments, 4 bytes each, so three arguments give 12;
    // under cdecl the caller removes them and this is 0.
    frame.callee_pops = kind == convention::stdcall_ ? 4 * frame.arg_count : 0;
    frame.lower_by = lower_by;
    frame.x87_control = fpu.x87_control;
    frame.mxcsr = fpu.mxcsr;
    frame.entry_flags = entry_flags;
    foreign_call(&frame);
    return frame;
}

// An empty result means every rule checked here was kept. EAX, ECX and EDX are not compared, since
// a callee may change them.
std::string broken_rules(const foreign_call_frame& frame) {
    std::string text;
    check_register(text, "EBX", frame.ebx, sentinel_ebx);
    check_register(text, "ESI", frame.esi, sentinel_esi);
    check_register(text, "EDI", frame.edi, sentinel_edi);
    check_register(text, "EBP", frame.ebp, sentinel_ebp);
    if (frame.esp_after != frame.esp_expected)
        add_line(text, "ESP after the return %08x, the convention gives %08x", frame.esp_after, frame.esp_expected);
    // The flag must be clear on return, except when the call was deliberately entered with it set.
    if ((frame.eflags & direction_flag) && !(frame.entry_flags & enter_with_direction_flag))
        add_line(text, "direction flag left set (EFLAGS %08x)", frame.eflags);
    if (frame.x87_tag_after != x87_all_empty)
        add_line(text, "x87 tag word %04x, want %04x (EMMS missing, or a value left on the stack)",
                 frame.x87_tag_after, x87_all_empty);
    // Compared with the value this call was given, not with a fixed default, so the check holds
    // for any host state.
    if (frame.x87_control_after != frame.x87_control)
        add_line(text, "x87 control word changed to %04x from %04x", frame.x87_control_after, frame.x87_control);
    if (frame.mxcsr_after != frame.mxcsr) add_line(text, "MXCSR changed to %08x from %08x", frame.mxcsr_after, frame.mxcsr);
    return text;
}

// ------------------------------------------------------- the host's side

foreign_host_log host_log;
uint32_t host_answer_window = 0;
uint32_t host_answer_irq = 0;
void (*host_irq_handler)(uint8_t bit) = nullptr;

// Addresses are passed as 32-bit arguments; the cast keeps them whole only where pointers are 32
// bits wide.
uint32_t foreign_host_query_address() { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&foreign_host_query)); }
uint32_t foreign_host_irq_address() { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&foreign_host_irq)); }

uint32_t foreign_host_fault = host_fault_none;
uint32_t foreign_faulty_host_query_address() {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&foreign_faulty_host_query));
}
uint32_t foreign_faulty_host_irq_address() {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&foreign_faulty_host_irq));
}

extern "C" uint32_t foreign_host_answer(int32_t kind, int32_t code, uint32_t value, uint32_t zero, uint32_t eflags,
                                        uint32_t entry_esp) {
    (void)entry_esp;
    // Counted before any check, so unknown queries are included.
    host_log.queries += 1;
    if (zero != 0) add_line(host_log.broken, "host_query: fourth argument %08x, want %08x", zero, 0);
    if (eflags & direction_flag) add_line(host_log.broken, "host_query: called with the direction flag set");
    if (kind == 0 && code == 0x500) return host_answer_window;
    if (kind == 0 && code == 0) return host_answer_irq;
    if (kind == 1 && code == 0x203) {
        host_log.frame_ends += 1;
        return 0;
    }
    if (kind == 1 && code == 0x20b) {
        host_log.scale_notices += 1;
        host_log.last_scale = value;
        return 0;
    }
    // An unknown pair is noted and answered with 0, so the run goes on and the test sees the
    // breach in the log.
    add_line(host_log.broken, "host_query: unknown call, kind %u code %08x", static_cast<uint32_t>(kind),
             static_cast<uint32_t>(code));
    return 0;
}

extern "C" void foreign_host_irq_record(uint32_t ecx, uint32_t edx, uint32_t vector, uint32_t eflags,
                                        uint32_t entry_esp) {
    (void)entry_esp;
    // Only CL and DL carry meaning, so the upper bits are dropped: ECX 0xB0B1B202 gives bit 2.
    const uint8_t bit = static_cast<uint8_t>(ecx);
    const uint8_t ie_low = static_cast<uint8_t>(edx);
    if (vector != 0x18) add_line(host_log.broken, "host_irq: stack argument %08x, want %08x", vector, 0x18);
    if (eflags & direction_flag) add_line(host_log.broken, "host_irq: called with the direction flag set");
    // Leaves before bit is used as an index into irq_requests, and before the handler could see
    // it.
    if (bit != 1 && bit != 2) {
        add_line(host_log.broken, "host_irq: CL holds %02x, want 1 or 2", bit);
        return;
    }
    // With IE 0x01 and bit 2 the AND is 0, so the breach is noted; the request is still counted
    // and handed on.
    if ((ie_low & bit) == 0) add_line(host_log.broken, "host_irq: DL (IE) %02x lacks the bit %02x", ie_low, bit);
    host_log.irq_requests[bit] += 1;
    if (host_irq_handler != nullptr) host_irq_handler(bit);
}

// ------------------------------------------------ code of our own, lowered

namespace {

// The test's own control state, as the MinGW runtime sets it.
constexpr host_fpu_state own_fpu = {"the test's own", 0x037F, 0x1F80};

// Arguments travel as 32-bit words, so the body arrives as a pointer to the std::function.
extern "C" void run_body(const std::function<void()>* body) { (*body)(); }

} // namespace

// Passing the body's address is enough because call_foreign returns only after it has run. The
// result is empty if the body's call kept the convention.
std::string run_on_lowered_stack(uint32_t lower_by, const std::function<void()>& body) {
    const foreign_call_frame f = call_foreign(code_address(&run_body), {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&body))},
                                              convention::cdecl_, lower_by, own_fpu);
    return broken_rules(f);
}
