#include "debug/findings.h"

#include <cstdio>

#include "debug/debug_log.h"
#include "trace/trace_writer.h"

const finding_kind finding_kinds[finding_count] = {
    {"call-before-init", "call gpu_init first and go on only if it returned 1"},
    {"lines-before-reset", "call gpu_reset after gpu_init, before the first line"},
    {"call-after-close", "call nothing but gpu_init (to start again) after gpu_close"},
    {"init-twice", "call gpu_close before starting again"},
    {"unload-without-close", "call gpu_close before FreeLibrary, so that the window's device context is given back"},
    {"hblank-twice", "call gpu_advance_line after each gpu_hblank"},
    {"advance-without-hblank", "call gpu_hblank before each gpu_advance_line"},
    {"concurrent-call", "call the plug-in from one thread at a time"},
    {"query-abi", "declare host_query stdcall (callee pops 16 bytes), keep EBX, ESI, EDI and EBP, return with the "
                  "direction flag clear"},
    {"irq-abi", "declare the interrupt function fastcall (bit in CL, IE in DL, callee pops 4 bytes), keep EBX, ESI, "
                "EDI and EBP, return with the direction flag clear"},
    {"entry-direction-flag", "clear the direction flag (cld) before calling the plug-in"},
    {"host-wrote-vcount", "leave VCOUNT to the plug-in; read it, or gpu_get(0x200), instead of writing it"},
    {"host-wrote-status", "leave DISPSTAT bits 0 and 1 to the plug-in; write only the enable bits and the "
                          "V-count setting"},
    {"no-window", "answer host_query(0, 0x500) with the window the picture goes into"},
    {"bad-window", "name a window that exists, and name the new one with gpu_set(0x500) before destroying the old"},
    {"no-irq-function", "answer host_query(0, 0) with the interrupt function, or leave the interrupts' enable bits "
                        "clear"},
    {"small-window", "give the window a client area more than 20 rows high, or use the output scale 1"},
};

namespace {
uint32_t counts[finding_count] = {};
} // namespace

void report_finding(finding_id id, const call_site& where, const char* what) {
    counts[id] += 1;
    if (counts[id] != 1) return;
    char line[512];
    std::snprintf(line, sizeof line, "%s: frame %u, line %d, call %llu: %s; %s\n", finding_kinds[id].name,
                  where.frame, where.line, static_cast<unsigned long long>(where.call), what, finding_kinds[id].fix);
    debug_log_line(line);
    trace_finding(id);
}

uint32_t finding_total(finding_id id) { return counts[id]; }

void reset_findings() {
    for (uint32_t& c : counts) c = 0;
}
