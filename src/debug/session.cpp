#include "debug/session.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "debug/findings.h"
#include "debug/host_calls.h"
#include "debug/memory_watch.h"
#include "plugin/identity.h"
#include "plugin/line_rules.h"
#include "plugin/memory_map.h"
#include "plugin/state.h"
#include "present/present.h"
#include "ui/settings.h"

debug_session session = {};

namespace {

constexpr uint64_t default_trace_mb = 1024;
// A piece that is due waits at most this many frames for a line 0 that a
// replay can draw from the keyframe alone, then begins anyway (a host that
// moves its sprites between line 227's H-blank and line 0 in every frame
// would otherwise never get a new piece, and the cap would not hold).
constexpr uint32_t max_piece_postponed = 30;
constexpr uint32_t cpuid_sse_bit = 1u << 25;

// The header of the session's trace, too large for the stack (the host's
// path).  Not a static local: its type has member initializers (the
// settings), and a local static of such a type is constructed under a
// run-time guard, which links the static threading runtime into the DLL,
// and that keeps a record of the loading thread that no unload gives back.
trace_header session_header;

call_site here() { return {session.frame, current_line, session.call}; }

uint16_t read_vcount() { return static_cast<uint16_t>(io_regs[reg_vcount] | io_regs[reg_vcount + 1] << 8); }

// Recording is on unless the variable is exactly "0". A variable that is unset or too long for the
// buffer makes pt_debug_env fail, which also leaves recording on.
bool recording_wanted() {
    char value[16];
    return !pt_debug_env("PIXTREL_TRACE", value, sizeof value) || std::strcmp(value, "0") != 0;
}

// The variable counts in MiB, the result in bytes: 5 gives 5 << 20 = 5242880.
uint64_t trace_cap_bytes() {
    char value[32];
    uint64_t mb = default_trace_mb;
    if (pt_debug_env("PIXTREL_TRACE_MAX_MB", value, sizeof value)) {
        char* end = nullptr;
        const unsigned long long v = std::strtoull(value, &end, 10);
        // Takes only a whole number from 1 to 1048576. Text without digits leaves end at value,
        // and "12x" leaves end at the x, so both keep the default. The upper limit also keeps the
        // shift below within 64 bits.
        if (end != value && *end == '\0' && v > 0 && v <= (1ull << 20)) mb = v;
    }
    return mb << 20;
}

// Gives 0 by 0 when there is no window or it no longer exists.
void client_size(int32_t& width, int32_t& height) {
    width = height = 0;
    if (host_window == nullptr || !pt_window_exists(host_window)) return;
    pt_rect r{};
    pt_get_client_rect(host_window, &r);
    width = r.right - r.left;
    height = r.bottom - r.top;
}

// Can be called before gpu_init, when a session opens: the memory block and the two buffers are
// filled in only once the plug-in has started.
trace_keyframe keyframe_now() {
    trace_keyframe k{};
    k.frame = session.frame;
    k.started = session.started;
    k.running = session.running;
    k.has_window = host_window != nullptr;
    k.has_irq_function = host_irq != nullptr;
    k.skip_counter = skip_counter;
    client_size(k.client_width, k.client_height);
    k.settings = gpu_settings;
    if (plugin_started()) {
        k.memory = gpu_memory;
        k.frame_buffer = frame_buffer;
        k.aux_buffer = aux_buffer;
    }
    return k;
}

// Reached from gpu_close and again from unloading. The open flag turns the second call into
// nothing, so the summary is written once.
void end_session() {
    if (!session.open) return;
    log_findings_summary();
    debug_log_summary(session.facts);
    trace_close();
    session.open = false;
}

// Keeps the first N different values in order of arrival: 7, 7, 9 leaves 7, 9 and a count of 2.
// Once the array is full, new values are dropped, so a count of N means N or more.
template <typename T, std::size_t N>
void note_distinct(T (&seen)[N], uint8_t& count, T value) {
    for (uint8_t k = 0; k < count; ++k)
        if (seen[k] == value) return;
    if (count < N) seen[count++] = value;
}

} // namespace

void open_session_if_needed() {
    if (session.open) return;
    session.open = true;
    session.frame = 0;
    session.call = 0;
    session.every_line = false;
    session.frame_composed = false;
    session.visible_part_written = false;
    session.piece_due = false;
    session.piece_postponed = 0;
    session.piece_start_unreplayable = false;
    session.facts = {};
    // Asked once: CPUID is slow where a hypervisor answers it.
    session.has_sse = (pt_cpuid_features() & cpuid_sse_bit) != 0;
    reset_findings();
    debug_log_find_folder();
    if (recording_wanted()) {
        trace_header& info = session_header;
        info = {};
        if (!pt_debug_host_path(info.host_path, sizeof info.host_path))
            std::snprintf(info.host_path, sizeof info.host_path, "(unknown)");
        const uint32_t edx = pt_cpuid_features();
        std::snprintf(info.dll_name, sizeof info.dll_name, "%s", this_plugin.debug_name);
        std::snprintf(info.dll_version, sizeof info.dll_version, "%s", PIXTREL_VERSION_TEXT);
        info.mmx = (edx >> 23) & 1;
        info.sse2 = (edx >> 26) & 1;
        info.start_time = pt_debug_unix_time();
        info.settings = gpu_settings;
        trace_open(debug_folder(), trace_cap_bytes(), info, keyframe_now());
    }
    debug_log_header(trace_is_open() ? trace_path() : nullptr);
}

void note_entry(uintptr_t entry_stack, uint32_t thread) {
    entry_facts& f = session.facts;
    // One bit for each 4-byte position within 16 bytes, gathered over the session: an address
    // ending in 0xC gives 12 / 4 = 3 and sets bit 3 (value 8).
    f.alignments |= static_cast<uint8_t>(1u << ((entry_stack & 15) / 4));
    note_distinct(f.x87_words, f.x87_seen, x87_control_word());
    // MXCSR came with SSE; reading it on a processor without SSE is an invalid instruction.
    if (session.has_sse) note_distinct(f.mxcsr_words, f.mxcsr_seen, sse_control_word());
    note_distinct(f.threads, f.threads_seen, thread);
}

// Compares the registers with what session_after_line stored at the last return, so it has to run
// before the plug-in changes them again. After gpu_init there is nothing to compare until
// gpu_reset has stored values.
void check_registers_left() {
    if (!session.left_valid || io_regs == nullptr) return;
    char what[160];
    const uint16_t vcount = read_vcount();
    if (vcount != session.left_vcount) {
        std::snprintf(what, sizeof what, "VCOUNT holds 0x%04X where the plug-in left 0x%04X", vcount,
                      session.left_vcount);
        report_finding(finding_host_wrote_vcount, here(), what);
    }
    // The status bits are the low ones, 0-1 or 0-2 as the timing has them.
    const uint8_t bits = timing_status_bits();
    const uint8_t status = io_regs[reg_dispstat] & bits;
    if (status != session.left_status) {
        // The mask decides the range named: 7 prints "0-2", 3 prints "0-1".
        std::snprintf(what, sizeof what, "DISPSTAT bits 0-%d hold %u where the plug-in left %u", bits >= 4 ? 2 : 1,
                      status, session.left_status);
        report_finding(finding_host_wrote_status, here(), what);
    }
}

void check_lifecycle_call(const char* name, bool line_call) {
    char what[160];
    // Tested before started, which is false after gpu_close as well; the other order would report
    // a late call as one before gpu_init.
    if (session.closed) {
        std::snprintf(what, sizeof what, "%s was called after gpu_close", name);
        report_finding(finding_call_after_close, here(), what);
    } else if (!session.started) {
        // gpu_close after a failed start gives back what the start took:
        // the host is right to call it.
        if (!line_call && session.failed_start && std::strcmp(name, "gpu_close") == 0) return;
        std::snprintf(what, sizeof what, "%s was called before a successful gpu_init", name);
        report_finding(finding_call_before_init, here(), what);
    }
}

// session_after_init clears running, so a repeated gpu_init needs another gpu_reset before lines
// count again.
bool check_line_call(const char* name) {
    if (!session.started || session.closed) {
        check_lifecycle_call(name, true);
        return false;
    }
    if (!session.running) {
        char what[160];
        std::snprintf(what, sizeof what, "%s was called before the first gpu_reset (the call does nothing)", name);
        report_finding(finding_lines_before_reset, here(), what);
        return false;
    }
    return true;
}

void check_hblank_order() {
    if (session.hblank_seen) {
        report_finding(finding_hblank_twice, here(), "gpu_hblank was called twice with no gpu_advance_line between");
    }
    // Set even after a finding, so a third gpu_hblank in a row is reported too, while the
    // gpu_advance_line that follows is in order.
    session.hblank_seen = true;
}

void check_advance_order() {
    if (!session.hblank_seen) {
        report_finding(finding_advance_without_hblank, here(),
                       "gpu_advance_line was called with no gpu_hblank since the last gpu_advance_line");
    }
    session.hblank_seen = false;
}

// Judges the line about to run, and names one interrupt at most: when V-blank and V-count are both
// due, V-blank is named.
void check_interrupt_due(bool hblank, bool has_function) {
    if (has_function || io_regs == nullptr) return;
    const uint8_t dispstat = io_regs[reg_dispstat];
    const uint8_t ie = io_regs[reg_ie];
    const char* which = nullptr;
    if (hblank) {
        if (hblank_requests_irq(dispstat, ie)) which = "H-blank";
    } else if (advance_starts_vblank() && vblank_requests_irq(dispstat, ie)) {
        which = "V-blank";
    } else if (advance_requests_vcount_irq(static_cast<uint16_t>(dispstat | io_regs[reg_dispstat + 1] << 8), ie)) {
        which = "V-count";
    }
    if (which == nullptr) return;
    char what[160];
    std::snprintf(what, sizeof what, "the %s interrupt is enabled in DISPSTAT and IE but the host gave no interrupt "
                                     "function, so it is not requested",
                  which);
    report_finding(finding_no_irq_function, here(), what);
}

// A failed gpu_init also ends the closed state. The failure is kept in failed_start, so that the
// gpu_close that follows is not reported.
void session_after_init(uint8_t ok) {
    session.started = ok != 0;
    session.running = false;
    session.closed = false;
    session.failed_start = ok == 0;
    session.hblank_seen = false;
    session.left_valid = false;
    watch_adopt(plugin_started() ? gpu_memory : nullptr);
}

void session_after_reset(uint8_t ok) {
    if (ok == 0) return;
    session.running = true;
    session.hblank_seen = false;
    watch_adopt(gpu_memory);
    // The sprite lines start empty: line 0's are filled from the block.
    watch_forget_sprite_writes();
    session_after_line();
}

void session_after_close() {
    // Has to read the two flags before the next line clears them. A gpu_close with neither set
    // leaves closed as it was.
    if (session.started || session.failed_start) session.closed = true;
    session.started = session.running = session.failed_start = false;
    session.left_valid = false;
    watch_adopt(nullptr);
    end_session();
}

void session_after_config() {
    if (trace_is_open()) trace_settings(gpu_settings);
}

// Belongs after the plug-in's last register write of a call; a later write would look like the
// host's.
void session_after_line() {
    session.left_valid = io_regs != nullptr;
    if (!session.left_valid) return;
    session.left_vcount = read_vcount();
    session.left_status = io_regs[reg_dispstat] & timing_status_bits();
}

void session_frame_ended() {
    // Presented: blitted into a window.
    bool presented = frame_was_presented() && window_dc != nullptr;
    // Named as the presentation saw it, with the counter at 228.
    const call_site ending = {session.frame, lines_per_frame, session.call};
    int32_t width = 0, height = 0;
    if (presented) {
        if (!pt_window_exists(host_window)) {
            report_finding(finding_bad_window, ending,
                           "the window the frames are drawn into was destroyed while in use");
            presented = false;
        } else {
            // The client area as the blit just read it: no call of our own.
            width = client_rect.right - client_rect.left;
            height = client_rect.bottom - client_rect.top;
            if (picture_is_stretched() && stretched_picture_rows(client_rect) <= 0) {
                char what[160];
                std::snprintf(what, sizeof what,
                              "the output scale is 2 and the client area is %d rows high, too low for any picture",
                              height);
                report_finding(finding_small_window, ending, what);
                presented = false;
            }
        }
    }
    const uint32_t ended = session.frame;
    session.frame += 1;
    if (!trace_is_open()) return;
    // Everything the host wrote up to here is recorded: inside the call,
    // after its answer to the frame-end notice.
    const uint16_t* picture = gpu_settings.truncate_colors != 0 ? aux_buffer : frame_buffer;
    trace_frame_end(ended, presented ? 1 : 0, presented ? picture : nullptr, width, height);
    // A new piece begins with the next frame, at its first gpu_hblank.
    if (trace_wants_new_piece()) session.piece_due = true;
}

void session_line_start() {
    if (!session.piece_due || !trace_is_open() || io_regs == nullptr || current_line != 0) return;
    // Line 0's sprites were filled at line 227's H-blank; a replay of the
    // piece fills them from the keyframe's block, which holds what the
    // host wrote since.
    const bool missing = hblank_uses_sprites_read_before() && watch_sprite_inputs_written();
    if (missing && session.piece_postponed < max_piece_postponed) {
        session.piece_postponed += 1;
        return;
    }
    session.piece_due = false;
    session.piece_postponed = 0;
    session.piece_start_unreplayable = missing;
    trace_new_piece(keyframe_now());
}

void session_unloading(bool by_free_library) {
    if (session.started && by_free_library) {
        // Reported before end_session, so that the finding precedes the summary.
        report_finding(finding_unload_without_close, here(),
                       "the library was unloaded without gpu_close (its memory is given back, the window's device "
                       "context is not)");
    }
    end_session();
}

// The record_ functions do nothing without an open trace, so callers need not ask first.
void record_call(trace_export which, uint64_t a0, uint64_t a1, uint64_t a2) {
    if (trace_is_open()) trace_call(which, a0, a1, a2);
}

void record_return(trace_export which, uint64_t result) {
    if (trace_is_open()) trace_return(which, result);
}

void record_query(int32_t kind, int32_t code, uint64_t value, uint64_t answer) {
    if (trace_is_open()) trace_query(kind, code, value, answer);
}

void record_irq(uint8_t bit, uint8_t ie_low) {
    if (trace_is_open()) trace_irq(bit, ie_low);
}

void record_unordered_frame() {
    if (trace_is_open()) trace_unordered_frame(session.frame);
}
