#include "debug/findings.h"

#include <cstdio>

#include "debug/debug_log.h"
#include "trace/trace_writer.h"

namespace {
uint32_t counts[finding_number_limit] = {};
} // namespace

void report_finding(finding_id id, const call_site& where, const char* what) {
    counts[id] += 1;
    if (counts[id] != 1) return;
    const finding_kind& kind = *finding_kind_of(id);
    char line[512];
    std::snprintf(line, sizeof line, "%s: frame %u, line %d, call %llu: %s; %s\n", kind.name, where.frame,
                  where.line, static_cast<unsigned long long>(where.call), what, kind.fix);
    debug_log_line(line);
    trace_finding(kind.number);
}

uint32_t finding_total(finding_id id) { return counts[id]; }

void log_findings_summary() {
    char text[1024];
    std::size_t n = 0;
    for (const finding_kind& kind : finding_kinds) {
        const uint32_t total = counts[kind.number];
        if (total == 0 || n >= sizeof text) continue;
        n += std::snprintf(text + n, sizeof text - n, "summary: %s: %u\n", kind.name, total);
    }
    if (n == 0) std::snprintf(text, sizeof text, "summary: no findings\n");
    debug_log_write(text);
}

void reset_findings() {
    for (uint32_t& c : counts) c = 0;
}
