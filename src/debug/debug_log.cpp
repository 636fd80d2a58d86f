/*
 * Builds the debug log's texts and appends them to one file, whose path is worked out at the first
 * use and then kept in static buffers. Every text passes through write, which resolves the path
 * before appending. A new session calls debug_log_find_folder to have the path worked out again.
 */
#include "debug/debug_log.h"

#include <cstdio>
#include <cstring>

#include "platform/debug_platform.h"
#include "plugin/identity.h"
#include "plugin/state.h"
#include "ui/settings.h"

namespace {

char folder[512];
char log_path[600];
bool resolved = false;

void resolve_paths() {
    if (resolved) return;
    // Set before the work, so a failed search is not repeated; the current directory then serves
    // until debug_log_find_folder is called.
    resolved = true;
    if (!pt_debug_env("PIXTREL_DEBUG_DIR", folder, sizeof folder) &&
        !pt_debug_module_folder(folder, sizeof folder)) {
        std::snprintf(folder, sizeof folder, ".");
    }
    pt_debug_make_folder(folder);
    // A full folder name of 511 characters, the separator and the 17 of the file name still fit in
    // log_path.
    std::snprintf(log_path, sizeof log_path, "%s%cpixtrel-debug.log", folder, pt_debug_separator());
}

void write(const char* text) {
    resolve_paths();
    pt_debug_append(log_path, text, std::strlen(text));
}

// An x87 control word or MXCSR with any exception unmasked gets a note: the
// plug-in's own arithmetic is integer, but the host's may trap.
bool x87_unmasked(uint16_t word) { return (word & 0x3F) != 0x3F; }
// A set bit masks its exception: bits 7 to 12 here, bits 0 to 5 in the x87 word. 0x1F80 has all
// six set and gets no note; 0x1F00 gets one.
bool mxcsr_unmasked(uint32_t word) { return (word & 0x1F80) != 0x1F80; }

} // namespace

// The pointer is to the static buffer, whose text may change when the folder is next resolved.
const char* debug_folder() {
    resolve_paths();
    return folder;
}

void debug_log_line(const char* line) {
    write(line);
    pt_debug_output(line);
}

void debug_log_write(const char* text) { write(text); }

void debug_log_find_folder() { resolved = false; }

void debug_log_header(const char* trace_path) {
    char time[32];
    pt_debug_local_time(time, sizeof time);
    char host[400];
    if (!pt_debug_host_path(host, sizeof host)) std::snprintf(host, sizeof host, "(unknown)");
    // EDX of CPUID's feature leaf: bit 23 is MMX, 25 SSE and 26 SSE2.
    const uint32_t edx = pt_cpuid_features();
    const plugin_settings& s = gpu_settings;
    char text[1600];
    std::snprintf(text, sizeof text,
                  "== %s %s: session of %s\n"
                  "host: %s\n"
                  "processor: MMX %s, SSE %s, SSE2 %s\n"
                  "settings: frameskip %d, frame limit %s, sprites %s, colours %s, scale %d\n"
                  "trace: %s\n",
                  this_plugin.debug_name, PIXTREL_VERSION_TEXT, time, host, (edx >> 23) & 1 ? "yes" : "no", (edx >> 25) & 1 ? "yes" : "no",
                  (edx >> 26) & 1 ? "yes" : "no", s.frameskip, s.limit_fps ? "on" : "off",
                  s.obj_enabled ? "on" : "off", s.truncate_colors ? "truncated" : "full", s.output_scale,
                  trace_path != nullptr && *trace_path != '\0' ? trace_path : "off");
    write(text);
}

void debug_log_summary(const entry_facts& facts) {
    char text[2048];
    std::size_t n = 0;
    // A text with no values is copied, not taken as a format.
    const auto add = [&](const char* format, auto... values) {
        // snprintf returns the full length even when it cuts the text, so `n` can pass the end. At
        // 2040 a piece of 20 characters leaves 2060, and the size left would wrap round without
        // this test.
        if (n >= sizeof text) return;
        if constexpr (sizeof...(values) == 0) {
            n += std::snprintf(text + n, sizeof text - n, "%s", format);
        } else {
            n += std::snprintf(text + n, sizeof text - n, format, values...);
        }
    };
    add("summary: stack alignments at entry (mod 16):");
    // Bits 0 and 3 set print " 0 12".
    for (int k = 0; k < 4; ++k)
        if (facts.alignments & (1u << k)) add(" %d", 4 * k);
    add("\nsummary: x87 control word at entry:");
    // The counts are used as they come, so they must not exceed the arrays: 4 words of either kind
    // and 8 threads.
    for (int k = 0; k < facts.x87_seen; ++k)
        add(" 0x%04X%s", facts.x87_words[k], x87_unmasked(facts.x87_words[k]) ? " (exceptions unmasked)" : "");
    add("; MXCSR at entry:");
    if (facts.mxcsr_seen == 0) add(" (none)");
    for (int k = 0; k < facts.mxcsr_seen; ++k)
        add(" 0x%04X%s", facts.mxcsr_words[k], mxcsr_unmasked(facts.mxcsr_words[k]) ? " (exceptions unmasked)" : "");
    add("\nsummary: threads: %d (", facts.threads_seen);
    for (int k = 0; k < facts.threads_seen; ++k) add(k == 0 ? "%u" : ", %u", facts.threads[k]);
    add(")\n");
    write(text);
}
