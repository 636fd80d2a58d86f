// Calling the plug-in as a host built by another compiler does (see
// foreign_call.S): at a chosen stack alignment, with the host's own x87 and
// SSE control state, sentinels in the registers the callee must keep, and a
// record of everything the call must leave as it found it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

struct foreign_call_frame {
    // What the host calls, and how.
    const void* function;
    const uint32_t* args; // args[0] is the first argument, pushed last
    uint32_t arg_count;
    uint32_t callee_pops; // stdcall: 4 × arg_count; cdecl: 0
    uint32_t lower_by;    // 0, 4, 8 or 12 below a 16-byte boundary
    uint16_t x87_control;
    uint16_t entry_flags; // enter_with_direction_flag, or 0
    uint32_t mxcsr;
    // What the call left.
    uint32_t eax, edx;
    uint32_t ebx, esi, edi, ebp;
    uint32_t entry_esp;
    uint32_t esp_expected, esp_after;
    uint32_t eflags;
    uint16_t x87_control_after, x87_status_after, x87_tag_after, unused2;
    uint32_t mxcsr_after;
};
static_assert(offsetof(foreign_call_frame, entry_flags) == 22 && offsetof(foreign_call_frame, eax) == 28 && offsetof(foreign_call_frame, entry_esp) == 52 &&
                  offsetof(foreign_call_frame, x87_control_after) == 68 &&
                  offsetof(foreign_call_frame, x87_tag_after) == 72 && offsetof(foreign_call_frame, mxcsr_after) == 76,
              "the offsets foreign_call.S uses");

extern "C" void foreign_call(foreign_call_frame* frame);

// frame.entry_flags: the callee is entered with the direction flag set.
constexpr uint16_t enter_with_direction_flag = 1;

// The x87 control word and MXCSR a host runs with.
struct host_fpu_state {
    const char* name;
    uint16_t x87_control;
    uint32_t mxcsr;
};

// MSVC's defaults, then two hosts that changed precision, rounding and
// flush-to-zero.  Exceptions stay masked: the system's own drawing code
// cannot run with them unmasked.
inline constexpr host_fpu_state host_fpu_states[] = {
    {"x87 53-bit nearest, MXCSR default", 0x027F, 0x1F80},
    {"x87 24-bit toward zero, MXCSR flush-to-zero round down", 0x0C7F, 0x9F80 | 0x2000},
    {"x87 24-bit round up, MXCSR flush-to-zero toward zero", 0x087F, 0x9F80 | 0x6000},
};

inline constexpr uint32_t stack_lowerings[] = {0, 4, 8, 12};

enum class convention { stdcall_, cdecl_ };

// One call of `function` with `args`; the frame holds what it left.
foreign_call_frame call_foreign(const void* function, std::initializer_list<uint32_t> args, convention kind,
                                uint32_t lower_by, const host_fpu_state& fpu, uint16_t entry_flags = 0);

// Empty when the call kept every rule of the calling convention and the
// host's state; otherwise one line for each broken rule.  A callee entered
// with the direction flag set may leave it set or clear: either keeps the
// host's state or the rule.
std::string broken_rules(const foreign_call_frame& frame);

template <typename F>
const void* code_address(F* function) {
    return reinterpret_cast<const void*>(function);
}

// ------------------------------------------------------- the host's side

// The plug-in's calls into the host, as the host functions of
// foreign_call.S received them.
struct foreign_host_log {
    uint32_t queries = 0;
    uint32_t frame_ends = 0;
    uint32_t scale_notices = 0;
    uint32_t last_scale = 0;
    uint32_t irq_requests[3] = {0, 0, 0}; // by bit: 1 V-blank, 2 H-blank
    std::string broken;                   // convention problems seen, one line each
};
extern foreign_host_log host_log;

// What the host answers for its window and its interrupt function; the
// address of the host functions to hand to the plug-in.
extern uint32_t host_answer_window;
extern uint32_t host_answer_irq;
// Called by the interrupt function after it has recorded a request, with the
// bit: the host's interrupt handler (a raster effect, say).  May be null.
extern void (*host_irq_handler)(uint8_t bit);

extern "C" void foreign_host_query();
extern "C" void foreign_host_irq();
uint32_t foreign_host_query_address();
uint32_t foreign_host_irq_address();

// Host functions that answer and record as the two above, then break one
// rule of their convention on the way back: the fault chosen by
// foreign_host_fault, on every call.
enum host_fault : uint32_t {
    host_fault_none,
    host_fault_keeps_arguments, // returns without removing its stack arguments
    host_fault_changes_ebx,
    host_fault_changes_esi,
    host_fault_changes_edi,
    host_fault_changes_ebp,
    host_fault_sets_direction_flag,
};
extern "C" uint32_t foreign_host_fault;
extern "C" void foreign_faulty_host_query();
extern "C" void foreign_faulty_host_irq();
uint32_t foreign_faulty_host_query_address();
uint32_t foreign_faulty_host_irq_address();

// ------------------------------------------------ code of our own, lowered

// Runs `body` on a stack lowered by `lower_by` bytes below a 16-byte
// boundary: the functions it calls are entered at that misalignment, as if a
// foreign host had called them.  Empty when the run kept the convention,
// otherwise the broken rules.
std::string run_on_lowered_stack(uint32_t lower_by, const std::function<void()>& body);

// ESP mod 16 at this function's entry (its return address pushed).
extern "C" uint32_t stack_alignment_here();
// EFLAGS at this function's entry.
extern "C" uint32_t eflags_here();
