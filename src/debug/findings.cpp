/*
 * Counts findings by kind and passes only the first of each kind since the last reset to the log
 * and the trace.
 */
#include "debug/findings.h"

#include <cstdio>

#include "debug/debug_log.h"
#include "trace/trace_writer.h"

namespace {
uint32_t counts[finding_count] = {};
} // namespace

void report_finding(finding_id id, const call_site& where, const char* what) {
    counts[id] += 1;
    if (counts[id] != 1) return;
    char line[512];
    // Text past 511 characters is cut, and the terminating null still fits.
    std::snprintf(line, sizeof line, "%s: frame %u, line %d, call %llu: %s; %s\n", finding_kinds[id].name,
                  where.frame, where.line, static_cast<unsigned long long>(where.call), what, finding_kinds[id].fix);
    debug_log_line(line);
    trace_finding(id);
}

uint32_t finding_total(finding_id id) { return counts[id]; }

void reset_findings() {
    for (uint32_t& c : counts) c = 0;
}
