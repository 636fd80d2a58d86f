// The findings of the host checks: one table of IDs, each with what went
// wrong and how a host mends it.  The table is the single source of the
// names the log, the trace and the README use.
#pragma once

#include <cstdint>

enum finding_id : uint16_t {
    finding_call_before_init,
    finding_lines_before_reset,
    finding_call_after_close,
    finding_init_twice,
    finding_unload_without_close,
    finding_hblank_twice,
    finding_advance_without_hblank,
    finding_concurrent_call,
    finding_query_abi,
    finding_irq_abi,
    finding_entry_direction_flag,
    finding_host_wrote_vcount,
    finding_host_wrote_status,
    finding_no_window,
    finding_bad_window,
    finding_no_irq_function,
    finding_small_window,
    finding_count
};

struct finding_kind {
    const char* name; // the stable ID
    const char* fix;  // how a host keeps the rule
};

extern const finding_kind finding_kinds[finding_count];

// The finding a trace's finding record stores as `number`, or null.
const finding_kind* finding_by_number(uint64_t number);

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
// Forgets the counts: a new session begins.
void reset_findings();
