// The findings of the host checks: one table, a row per kind of misuse, with
// its number, its ID and how a host mends it.  The table is the single
// source of the names the log and docs/debug-build.md use and of the
// numbers a trace stores.
//
// A finding's number is fixed for good: a trace names a finding by it, so
// a row may move but its number stays, a new finding takes the next free
// number, and a retired one's number is not given again.
#pragma once

#include <cstddef>
#include <cstdint>

// X(number, name in the code, ID in the log and the docs, how a host keeps
// the rule).
#define PIXTREL_FINDINGS(X)                                                                                        \
    X(0, call_before_init, "call-before-init", "call gpu_init first and go on only if it returned 1")              \
    X(1, lines_before_reset, "lines-before-reset", "call gpu_reset after gpu_init, before the first line")         \
    X(2, call_after_close, "call-after-close", "call nothing but gpu_init (to start again) after gpu_close")       \
    X(3, init_twice, "init-twice", "call gpu_close before starting again")                                         \
    X(4, unload_without_close, "unload-without-close",                                                             \
      "call gpu_close before FreeLibrary, so that the window's device context is given back")                      \
    X(5, hblank_twice, "hblank-twice", "call gpu_advance_line after each gpu_hblank")                              \
    X(6, advance_without_hblank, "advance-without-hblank", "call gpu_hblank before each gpu_advance_line")         \
    X(7, concurrent_call, "concurrent-call", "call the plug-in from one thread at a time")                         \
    X(8, query_abi, "query-abi",                                                                                   \
      "declare host_query stdcall (callee pops 16 bytes), keep EBX, ESI, EDI and EBP, return with the "            \
      "direction flag clear")                                                                                      \
    X(9, irq_abi, "irq-abi",                                                                                       \
      "declare the interrupt function fastcall (bit in CL, IE in DL, callee pops 4 bytes), keep EBX, ESI, "        \
      "EDI and EBP, return with the direction flag clear")                                                         \
    X(10, entry_direction_flag, "entry-direction-flag", "clear the direction flag (cld) before calling the plug-in") \
    X(11, host_wrote_vcount, "host-wrote-vcount",                                                                  \
      "leave VCOUNT to the plug-in; read it, or gpu_get(0x200), instead of writing it")                            \
    X(12, host_wrote_status, "host-wrote-status",                                                                  \
      "leave DISPSTAT's status bits (0 and 1; 0 to 2 in the complete plug-in) to the plug-in; write only "        \
      "the enable bits and the V-count setting")            \
    X(13, no_window, "no-window", "answer host_query(0, 0x500) with the window the picture goes into")             \
    X(14, bad_window, "bad-window",                                                                                \
      "name a window that exists, and name the new one with gpu_set(0x500) before destroying the old")             \
    X(15, no_irq_function, "no-irq-function",                                                                      \
      "answer host_query(0, 0) with the interrupt function, or leave the interrupts' enable bits clear")           \
    X(16, small_window, "small-window",                                                                            \
      "give the window a client area more than 20 rows high, or use the output scale 1")

// A finding as the code names it; its value is its number.
enum finding_id : uint16_t {
#define PIXTREL_FINDING_ENUMERATOR(number, name, id, fix) finding_##name = number,
    PIXTREL_FINDINGS(PIXTREL_FINDING_ENUMERATOR)
#undef PIXTREL_FINDING_ENUMERATOR
};

struct finding_kind {
    finding_id number; // the fixed number, in the trace
    const char* name;  // the stable ID, in the log
    const char* fix;   // how a host keeps the rule
};

inline constexpr finding_kind finding_kinds[] = {
#define PIXTREL_FINDING_ROW(number, name, id, fix) {finding_##name, id, fix},
    PIXTREL_FINDINGS(PIXTREL_FINDING_ROW)
#undef PIXTREL_FINDING_ROW
};
constexpr std::size_t finding_kind_count = sizeof finding_kinds / sizeof finding_kinds[0];

// One past the largest number: the size of a table indexed by number.
constexpr std::size_t finding_number_limit = [] {
    std::size_t limit = 0;
    for (const finding_kind& k : finding_kinds)
        if (k.number + 1u > limit) limit = k.number + 1u;
    return limit;
}();

// The row of a number, or null for a number no finding has.
constexpr const finding_kind* finding_kind_of(uint32_t number) {
    for (const finding_kind& k : finding_kinds)
        if (k.number == number) return &k;
    return nullptr;
}

static_assert([] {
    for (std::size_t a = 0; a < finding_kind_count; ++a)
        for (std::size_t b = a + 1; b < finding_kind_count; ++b)
            if (finding_kinds[a].number == finding_kinds[b].number) return false;
    return true;
}(), "two findings share a number");

// The finding a trace's finding record stores as `number`, or null.
constexpr const finding_kind* finding_by_number(uint64_t number) {
    return number <= UINT32_MAX ? finding_kind_of(static_cast<uint32_t>(number)) : nullptr;
}

// Where a finding happened: the frames ended so far, the line counter and
// the number of the export call (from 1, counted from the session's start).
struct call_site {
    uint32_t frame;
    int32_t line;
    uint64_t call;
};

// Reports `id` with what was wrong (`what`, no trailing stop), the first
// time it is seen in the session; counts it every time.
void report_finding(finding_id id, const call_site& where, const char* what);
// Times `id` has been seen in this session.
uint32_t finding_total(finding_id id);
// Writes the session's summary lines of the findings to the log: a count
// per finding seen, in the table's order, or "no findings".
void log_findings_summary();
// Forgets the counts: a new session begins.
void reset_findings();
