// The debug library's eight exports and entry point.  Each checks the call
// against the host contract, records it, and calls the plug-in's own export
// (built into this library under the names of inner_names.h), so that the
// debug library draws exactly what the plug-in draws.  The plug-in is handed
// this file's host functions in place of the host's, which check and record
// each call into the host and pass it on.
#include <atomic>
#include <cstdio>
#include <type_traits>

#include "debug/debug_log.h"
#include "debug/findings.h"
#include "debug/host_calls.h"
#include "debug/memory_watch.h"
#include "debug/session.h"
#include "pixtrel/pixtrel.h"
#include "plugin/export_list.h"
#include "plugin/identity.h"
#include "plugin/line_rules.h"
#include "plugin/memory_map.h"
#include "plugin/state.h"
#include "ui/settings.h"

// The plug-in's own exports, under their inner names (inner_names.h).
extern "C" {
#define PIXTREL_INNER_EXPORT(number, name, result, parameters, bytes) result PIXTREL_STDCALL plugin_##name parameters;
PIXTREL_EXPORTS(PIXTREL_INNER_EXPORT)
#undef PIXTREL_INNER_EXPORT
#ifdef _WIN32
int PIXTREL_STDCALL plugin_dll_main(void* module, unsigned long reason, void* reserved);
#endif
}

// pixtrel.h, written out for host authors, declares the exports as the list
// does, and on 32-bit Windows each pops the bytes pixtrel.def names.
namespace {
template <typename F>
struct argument_bytes;
template <typename R, typename... A>
struct argument_bytes<R(A...)> {
    static constexpr uint32_t value = (0u + ... + static_cast<uint32_t>((sizeof(A) + 3) / 4 * 4));
};
} // namespace
#define PIXTREL_EXPORT_CHECK(number, name, result, parameters, bytes)                                  \
    static_assert(std::is_same_v<decltype(&::name), result(PIXTREL_STDCALL*) parameters>,              \
                  #name " is declared in pixtrel.h as in the export list");                             \
    static_assert(std::is_same_v<decltype(&::plugin_##name), decltype(&::name)>, #name "'s inner name"); \
    static_assert(sizeof(void*) != 4 || argument_bytes<result parameters>::value == bytes,              \
                  #name "'s argument bytes");
PIXTREL_EXPORTS(PIXTREL_EXPORT_CHECK)
#undef PIXTREL_EXPORT_CHECK

namespace {

// The host's own functions, which the plug-in reaches through ours.
pixtrel_host_query_fn real_query = nullptr;
pixtrel_host_irq_fn real_irq = nullptr;

// Calls into the plug-in running now, and the thread of the outermost.
std::atomic<int32_t> calls_inside{0};
std::atomic<uint32_t> calling_thread{0};

// Where the current call is.
call_site here() { return {session.frame, current_line, session.call}; }

// What the line call running now reads (line_rules.h); the block for any
// other call.
line_reads line_call_reads = line_reads::whole_block;

// ------------------------------------------------------------ host functions

void check_window_answer(pt_window window, const char* how) {
    char what[160];
    if (window == nullptr) {
        std::snprintf(what, sizeof what, "%s named no window (0), so no picture is drawn", how);
        report_finding(finding_no_window, here(), what);
    } else if (!pt_window_exists(window)) {
        std::snprintf(what, sizeof what, "%s named %p, which is not a window", how, window);
        report_finding(finding_bad_window, here(), what);
    }
}

void describe_faults(char* what, std::size_t size, const char* function, uint32_t faults) {
    std::snprintf(what, size, "%s returned%s%s%s", function,
                  faults & host_call_stack ? " without popping its stack arguments" : "",
                  faults & host_call_registers ? " with EBX, ESI, EDI or EBP changed" : "",
                  faults & host_call_direction ? " with the direction flag set" : "");
}

void PIXTREL_FASTCALL debug_host_irq(uint8_t bit, uint8_t ie_low, uint32_t vector);

pixtrel_value PIXTREL_STDCALL debug_host_query(int32_t kind, int32_t code, pixtrel_value value,
                                               pixtrel_value zero) {
    watch_take_plugin_writes(gpu_memory);
    uint32_t faults = 0;
    const pixtrel_value answer = call_host_query(real_query, kind, code, value, zero, &faults);
    if (faults != 0) {
        char what[200];
        describe_faults(what, sizeof what, "host_query", faults);
        report_finding(finding_query_abi, here(), what);
    }
    record_query(kind, code, value, answer);
    // What the host wrote inside its answer (a game's frame-end work in an
    // emulator that runs it from the frame-end notice) comes after the
    // query, inside the call: the plug-in may read it before it returns.
    // Before the first gpu_reset the shadow does not hold the block yet.
    if (session.running) watch_sync_all(gpu_memory);
    if (kind == 0 && code == 0) {
        real_irq = reinterpret_cast<pixtrel_host_irq_fn>(answer);
        return real_irq != nullptr ? reinterpret_cast<pixtrel_value>(&debug_host_irq) : 0;
    }
    if (kind == 0 && code == 0x500) check_window_answer(reinterpret_cast<pt_window>(answer), "host_query(0, 0x500)");
    return answer;
}

void PIXTREL_FASTCALL debug_host_irq(uint8_t bit, uint8_t ie_low, uint32_t vector) {
    watch_take_plugin_writes(gpu_memory);
    record_irq(bit, ie_low);
    // Video RAM found written when V-blank begins, before the handler has
    // run, was written between the composed lines: as at line 160 (below).
    if (bit == irq_vblank && session.frame_composed && !session.every_line && watch_sync_all(gpu_memory))
        session.visible_part_written = true;
    uint32_t faults = 0;
    if (real_irq != nullptr) call_host_irq(real_irq, bit, ie_low, vector, &faults);
    if (faults != 0) {
        char what[200];
        describe_faults(what, sizeof what, "the interrupt function", faults);
        report_finding(finding_irq_abi, here(), what);
    }
    // An interrupt handler may write anything: a whole scene in V-blank, a
    // raster effect's registers in H-blank.  Video RAM written from an
    // H-blank handler is looked for as a line between two calls is (below),
    // unless the rest of the call fills a sprite line from the sprite tiles.
    if (bit == irq_vblank || session.every_line || line_call_reads == line_reads::sprites_ahead) {
        watch_sync_all(gpu_memory);
    } else {
        watch_sync_hot(gpu_memory);
    }
}

// ------------------------------------------------------------------- entry

// What of the host's changes a call must see recorded before it: nothing
// (it reads no memory), the I/O registers (a line that composes nothing), or
// everything.
enum class entry_sync { none, registers, hot, all };

// At line 160 of a frame whose lines were composed: video RAM the host
// changed since the frame's first line was changed between composed lines.
// The trace says so before the call, outside any call's records.
// A piece that had to begin where line 0's sprites were read before its
// keyframe (session_line_start) says so of its first frame here too.
void note_visible_part_done(bool cold_written) {
    session.frame_composed = false;
    const bool unreplayable = session.piece_start_unreplayable;
    session.piece_start_unreplayable = false;
    const bool unordered = (cold_written || session.visible_part_written) && !session.every_line;
    session.visible_part_written = false;
    if (unordered) session.every_line = true;
    if (unordered || unreplayable) record_unordered_frame();
}

// What every export does first and last.
struct export_call {
    trace_export which;
    bool outermost;
    bool cold_written = false; // the host wrote outside the hot areas since the last look
    // A gpu_get made from inside a host function changes nothing and is not
    // recorded: inside host_query it would come before the query's record,
    // which is written when the host has answered.
    bool recorded = true;

    export_call(trace_export w, bool direction_flag, uintptr_t entry_stack, entry_sync sync, uint64_t a0 = 0,
                uint64_t a1 = 0, uint64_t a2 = 0, bool visible_part_done = false)
        : which(w) {
        open_session_if_needed();
        session.call += 1;
        const uint32_t thread = pt_debug_thread_id();
        const int32_t inside = calls_inside.fetch_add(1);
        const uint32_t owner = calling_thread.load();
        outermost = inside == 0;
        if (outermost) {
            calling_thread.store(thread);
        } else if (owner != thread) {
            char what[160];
            std::snprintf(what, sizeof what, "thread %u called while thread %u was inside the plug-in", thread,
                          owner);
            report_finding(finding_concurrent_call, here(), what);
        }
        note_entry(entry_stack, thread);
        if (direction_flag) {
            report_finding(finding_entry_direction_flag, here(),
                           "an export was entered with the direction flag set (cleared for the call)");
        }
        // A call made from inside a host function sees the registers half
        // way through the plug-in's own call.
        if (outermost) check_registers_left();
        // The host's changes since the last call come before the call in
        // the trace: a replay writes them first.
        if (sync == entry_sync::all) cold_written = watch_sync_all(gpu_memory);
        if (sync == entry_sync::hot) watch_sync_hot(gpu_memory);
        if (sync == entry_sync::registers) watch_sync_registers(gpu_memory);
        if (visible_part_done) note_visible_part_done(cold_written);
        if (outermost && w == trace_gpu_hblank) session_line_start();
        recorded = outermost || w != trace_gpu_get;
        if (recorded) record_call(w, a0, a1, a2);
    }
    ~export_call() {
        calls_inside.fetch_sub(1);
        if (outermost) calling_thread.store(0);
    }
};

// The direction flag is read before anything else can depend on it, and
// cleared: the plug-in's string operations rely on it as the host should
// have left it.
#define PIXTREL_ENTRY_FLAGS                                  \
    const bool entered_with_df = direction_flag_set();       \
    if (entered_with_df) clear_direction_flag();             \
    const uintptr_t entry_stack = reinterpret_cast<uintptr_t>(__builtin_dwarf_cfa()) - sizeof(void*)

} // namespace

extern "C" uint8_t PIXTREL_STDCALL gpu_init(pixtrel_host_query_fn query) {
    PIXTREL_ENTRY_FLAGS;
    export_call call(trace_gpu_init, entered_with_df, entry_stack, entry_sync::all, reinterpret_cast<uintptr_t>(query));
    if (session.started) {
        report_finding(finding_init_twice, here(),
                       "gpu_init was called again without gpu_close (the earlier start is given back)");
    }
    real_query = query;
    const uint8_t ok = plugin_gpu_init(query != nullptr ? &debug_host_query : nullptr);
    session_after_init(ok);
    record_return(trace_gpu_init, ok);
    return ok;
}

extern "C" uint8_t PIXTREL_STDCALL gpu_reset(void) {
    PIXTREL_ENTRY_FLAGS;
    export_call call(trace_gpu_reset, entered_with_df, entry_stack, entry_sync::all);
    check_lifecycle_call("gpu_reset", false);
    const uint8_t ok = plugin_gpu_reset();
    session_after_reset(ok);
    record_return(trace_gpu_reset, ok);
    return ok;
}

extern "C" void PIXTREL_STDCALL gpu_close(void) {
    PIXTREL_ENTRY_FLAGS;
    export_call call(trace_gpu_close, entered_with_df, entry_stack, entry_sync::all);
    check_lifecycle_call("gpu_close", false);
    plugin_gpu_close();
    record_return(trace_gpu_close, 0);
    session_after_close();
}

extern "C" pixtrel_value PIXTREL_STDCALL gpu_get(int32_t code) {
    PIXTREL_ENTRY_FLAGS;
    export_call call(trace_gpu_get, entered_with_df, entry_stack, entry_sync::none, static_cast<uint32_t>(code));
    pixtrel_value value = plugin_gpu_get(code);
    if (code == 0x600) value = reinterpret_cast<pixtrel_value>(this_plugin.debug_name);
    if (call.recorded) record_return(trace_gpu_get, value);
    return value;
}

extern "C" void PIXTREL_STDCALL gpu_set(int32_t code, pixtrel_value value, pixtrel_value value2) {
    PIXTREL_ENTRY_FLAGS;
    export_call call(trace_gpu_set, entered_with_df, entry_stack, entry_sync::all, static_cast<uint32_t>(code), value,
                     value2);
    pixtrel_value passed = value;
    if (code == 0) {
        real_irq = reinterpret_cast<pixtrel_host_irq_fn>(value);
        passed = value != 0 ? reinterpret_cast<pixtrel_value>(&debug_host_irq) : 0;
    } else if (code == 0x500) {
        check_window_answer(reinterpret_cast<pt_window>(value), "gpu_set(0x500)");
    }
    plugin_gpu_set(code, passed, value2);
    record_return(trace_gpu_set, 0);
}

extern "C" int32_t PIXTREL_STDCALL gpu_config(pixtrel_window parent) {
    PIXTREL_ENTRY_FLAGS;
    export_call call(trace_gpu_config, entered_with_df, entry_stack, entry_sync::all,
                     reinterpret_cast<uintptr_t>(parent));
    const int32_t result = plugin_gpu_config(parent);
    record_return(trace_gpu_config, static_cast<uint32_t>(result));
    // The settings the dialog left, after the call they came from.
    session_after_config();
    return result;
}

extern "C" void PIXTREL_STDCALL gpu_hblank(void) {
    PIXTREL_ENTRY_FLAGS;
    // The line rules say what the call reads: the registers, the sprites'
    // sources for a sprite line filled ahead, or (a composed line) the whole
    // block.  Looking for the pages the host wrote costs a system call, so
    // until the host is seen writing video RAM between the lines of a
    // frame, the recorder looks at the first composed line and again when
    // the frame's visible lines are done (line 160), and at the others only
    // at the palettes, OAM and registers; writes found at line 160 came
    // between composed lines, out of the order the trace needs: the frame is
    // marked so, and from then on every composed line is looked at (after
    // the H-blank handler's return when the host has one).  A new piece
    // begins at a line 0, after what the host wrote is recorded.
    const bool running = io_regs != nullptr;
    const line_reads reads = running ? hblank_reads() : line_reads::registers;
    const bool composed = reads == line_reads::whole_block;
    const bool interrupt =
        running && real_irq != nullptr && hblank_requests_irq(io_regs[reg_dispstat], io_regs[reg_ie]);
    const bool visible_part_done = running && line_follows_visible() && session.frame_composed;
    const bool piece_start = running && session.piece_due && current_line == 0;
    entry_sync sync = entry_sync::registers;
    if (composed) {
        if (session.every_line) {
            sync = interrupt ? entry_sync::hot : entry_sync::all;
        } else {
            sync = current_line == 0 ? entry_sync::all : entry_sync::hot;
        }
    } else if (reads == line_reads::sprites_ahead || (visible_part_done && !session.every_line)) {
        sync = entry_sync::all;
    }
    if (piece_start) sync = entry_sync::all;
    export_call call(trace_gpu_hblank, entered_with_df, entry_stack, sync, 0, 0, 0, visible_part_done);
    if (composed && current_line == 0) session.frame_composed = true;
    if (check_line_call("gpu_hblank")) {
        check_hblank_order();
        check_interrupt_due(true, real_irq != nullptr);
    }
    line_call_reads = reads;
    plugin_gpu_hblank();
    line_call_reads = line_reads::whole_block;
    watch_take_plugin_writes(gpu_memory);
    // The sprite line filled ahead has what was recorded up to here.
    if (reads == line_reads::sprites_ahead) watch_forget_sprite_writes();
    session_after_line();
    record_return(trace_gpu_hblank, 0);
}

extern "C" void PIXTREL_STDCALL gpu_advance_line(void) {
    PIXTREL_ENTRY_FLAGS;
    const line_reads reads = io_regs != nullptr ? advance_reads() : line_reads::registers;
    export_call call(trace_gpu_advance_line, entered_with_df, entry_stack,
                     reads == line_reads::registers ? entry_sync::registers : entry_sync::all);
    const bool ends_frame = io_regs != nullptr && advance_ends_frame();
    if (check_line_call("gpu_advance_line")) {
        check_advance_order();
        check_interrupt_due(false, real_irq != nullptr);
    }
    line_call_reads = reads;
    plugin_gpu_advance_line();
    line_call_reads = line_reads::whole_block;
    watch_take_plugin_writes(gpu_memory);
    session_after_line();
    record_return(trace_gpu_advance_line, 0);
    if (ends_frame) session_frame_ended();
}

#ifdef _WIN32
extern "C" int PIXTREL_STDCALL DllMain(void* module, unsigned long reason, void* reserved) {
    constexpr unsigned long dll_process_detach = 0;
    if (reason == dll_process_detach) session_unloading(reserved == nullptr);
    return plugin_dll_main(module, reason, reserved);
}
#endif
