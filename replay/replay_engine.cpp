// The replay: the recording's host played back into the plug-in.
//
// The records of a piece come in the order the host and the plug-in made
// them.  Between calls, the host's memory changes are written into the
// block.  A call record makes the same call; inside it the plug-in calls the
// replay's host functions, and each such call must be the next recorded
// query or interrupt with the same arguments: it is answered as recorded
// (the window and the interrupt function mapped to the replay's own), and
// the memory changes the host made inside it are written before it returns.
// What the recording has inside a call and the replay did not do is a
// mismatch, and so is a result that differs.  At each frame end the picture
// presented is read back and its hash compared.  The settings dialog is not
// replayed: the settings record after it is put in place through the dialog
// (with the frame limit off, which changes no picture).
#include "replay.h"

#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "png_writer.h"
#include "replay_target.h"
#include "trace/picture_hash.h"

namespace tf = trace_format;

namespace {

std::string format(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* f, ...) {
    char text[512];
    va_list args;
    va_start(args, f);
    std::vsnprintf(text, sizeof text, f, args);
    va_end(args);
    return text;
}


struct engine {
    trace_reader reader;
    tf::record next;
    bool have_next = false;
    uint64_t limit = 0;     // records to replay
    uint64_t taken = 0;
    replay_status status = replay_ok;
    std::string message;
    const replay_options* options = nullptr;
    replay_summary* summary = nullptr;

    uint32_t frame = 0;
    int32_t line = 0;
    bool running = false;
    bool initialized = false;   // a gpu_init has run: the dialog can be used
    bool in_setup = false;      // the replay's own calls: nothing is checked
    bool setup_window = true, setup_irq = true;
    plugin_settings wanted{}, applied{};
    bool has_unordered = false;   // a frame recorded with the host's writes out of order
    uint32_t unordered_frame = 0;
    bool frame_due = false;       // a frame ended in the replay: its frame_end is next
    // The keyframe was not restored exactly: until a presented frame with
    // the colours truncated has rewritten aux_buffer whole, a picture that
    // differs may be one the restore cannot know.  It is kept (frame, hash)
    // and judged after the replay, by a second one from a different
    // aux_buffer (the probe): a picture that changes with it depends on
    // what was not restored; one that does not is a mismatch.
    bool uncertain = false;
    bool probing = false;         // this is the second replay: pictures are kept, not checked
    std::vector<std::pair<uint32_t, uint64_t>> differing; // (frame, hash) while uncertain
    std::vector<std::pair<uint32_t, uint64_t>> probed;    // the probe's presented pictures while uncertain
    bool settings_pending = true;
    uint16_t picture[240 * 160];
};

engine* current = nullptr;

void mismatch(engine& g, int32_t line, const std::string& what) {
    if (g.status != replay_ok) return;
    g.status = replay_mismatch;
    g.message = format("frame %u, line %d: %s", g.frame, line, what.c_str());
}

void bad_input(engine& g, const std::string& what) {
    if (g.status == replay_bad_input) return;
    g.status = replay_bad_input;
    g.message = what;
}

// The next record within the replayed part, or null.  Findings, which the
// debug build records wherever its checks found them (inside calls and host
// functions too), say nothing the replay does and are passed over.
const tf::record* peek(engine& g) {
    if (g.have_next) return &g.next;
    for (;;) {
        if (g.taken >= g.limit || g.status == replay_bad_input) return nullptr;
        trace_error e;
        const trace_read_status s = trace_reader_next(g.reader, g.next, e);
        if (s == trace_read_error) {
            bad_input(g, at_byte(e));
            return nullptr;
        }
        if (s == trace_read_end) return nullptr;
        if (g.next.kind != tf::record_finding) break;
        g.taken += 1;
    }
    g.have_next = true;
    return &g.next;
}

void take(engine& g) {
    g.have_next = false;
    g.taken += 1;
}

void apply_memory(engine& g, const tf::record& r) {
    uint8_t* block = target_memory();
    if (block == nullptr) return; // the host wrote before it had a block: nothing to replay
    std::memcpy(block + r.value[tf::memory::offset], r.bytes[tf::memory::bytes], r.length[tf::memory::bytes]);
    (void)g;
}

void do_call(engine& g, const tf::record& c);

// What the host did inside one of its functions: its writes, and the calls
// it made into the plug-in from there (a call cannot come before the
// return of the one it would follow, so one here is nested).
void apply_following(engine& g) {
    for (const tf::record* r = peek(g); r != nullptr && g.status == replay_ok; r = peek(g)) {
        if (r->kind == tf::record_call) {
            const tf::record nested = *r;
            take(g);
            do_call(g, nested);
            continue;
        }
        if (r->kind != tf::record_memory) return;
        apply_memory(g, *r);
        take(g);
    }
}

uint64_t answer_for(int32_t kind, int32_t code, bool window, bool irq) {
    if (kind == 0 && code == 0x500) return window ? target_window() : 0;
    if (kind == 0 && code == 0) return irq ? target_irq_function() : 0;
    return 0;
}

bool apply_settings(engine& g) {
    if (!g.settings_pending || !g.initialized) return true;
    plugin_settings s = g.wanted;
    s.limit_fps = 0;
    std::string error;
    const bool was = g.in_setup;
    g.in_setup = true;
    const bool ok = target_apply_settings(s, error);
    g.in_setup = was;
    if (!ok) {
        bad_input(g, "the settings dialog: " + error);
        return false;
    }
    g.applied = s;
    g.settings_pending = false;
    return true;
}

// Results that are numbers are compared; addresses only for being null.
bool results_agree(trace_export which, uint64_t arg0, uint64_t got, uint64_t want) {
    switch (which) {
    case trace_gpu_init:
    case trace_gpu_reset:
        return got == want;
    case trace_gpu_get:
        switch (arg0) {
        case 0x206: case 0x208: case 0x600: case 0x601: case 0x700:
            return (got != 0) == (want != 0);
        default:
            return got == want;
        }
    default:
        return true;
    }
}

void skip_dialog(engine& g) {
    // What happened inside the dialog (its notice, the host's writes) is
    // not replayed; the settings record after it is.
    for (const tf::record* r = peek(g); r != nullptr && r->kind != tf::record_return; r = peek(g)) {
        if (r->kind == tf::record_memory) apply_memory(g, *r);
        take(g);
    }
    if (peek(g) != nullptr) take(g);
}

void do_call(engine& g, const tf::record& c) {
    const auto which = static_cast<trace_export>(c.value[tf::call::which]);
    const uint64_t a0 = c.value[tf::call::arg0];
    uint64_t a1 = c.value[tf::call::arg1];
    if (which == trace_gpu_config) return skip_dialog(g);
    if (!apply_settings(g)) return;
    if (which == trace_gpu_set && a0 == 0) a1 = a1 != 0 ? target_irq_function() : 0;
    if (which == trace_gpu_set && a0 == 0x500) a1 = a1 != 0 ? target_window() : 0;
    const int32_t line = g.line;
    const uint64_t result = target_call(which, a0, a1);
    if (g.status != replay_ok) return;

    std::string difference;
    if (target_line_difference(difference)) return mismatch(g, line, difference);
    // What the recording has the plug-in do inside the call and it did not.
    const tf::record* r = peek(g);
    for (; r != nullptr && r->kind != tf::record_return; r = peek(g)) {
        if (r->kind == tf::record_irq) {
            return mismatch(g, line, format("interrupt %u not raised", static_cast<unsigned>(r->value[tf::irq::bit])));
        }
        if (r->kind == tf::record_query) {
            return mismatch(g, line, format("host_query(%d, 0x%X) not made", static_cast<int>(tf::as_signed(r->value[tf::query::kind])),
                                            static_cast<unsigned>(tf::as_signed(r->value[tf::query::code]))));
        }
        if (r->kind != tf::record_memory) break;
        apply_memory(g, *r);
        take(g);
    }
    if (r == nullptr) {
        // The piece ends inside the call (a cut mid-frame); nothing to check.
        return;
    }
    if (r->kind != tf::record_return || r->value[tf::ret::which] != which) {
        return bad_input(g, format("in the chunk at byte %" PRIu64 ": %s without its return", g.reader.chunk_offset,
                                   tf::export_name(which)));
    }
    const uint64_t want = r->value[tf::ret::result];
    take(g);
    if (!results_agree(which, a0, result, want)) {
        return mismatch(g, line, format("%s(0x%" PRIX64 ") returned 0x%" PRIX64 ", recorded 0x%" PRIX64, tf::export_name(which),
                                        a0, result, want));
    }
    switch (which) {
    case trace_gpu_init:
        g.running = false, g.line = 0;
        if (result != 0) g.initialized = true;
        break;
    case trace_gpu_reset:
        if (result != 0) g.running = true, g.line = 0;
        break;
    case trace_gpu_close:
        g.running = false;
        break;
    case trace_gpu_advance_line:
        if (g.running) g.line = (g.line + 1) % 228;
        if (g.running && g.line == 0) g.frame_due = true;
        break;
    default:
        break;
    }
}

void frame_end(engine& g, const tf::record& r) {
    const bool presented = r.value[tf::frame_end::presented] != 0;
    const uint32_t recorded_frame = static_cast<uint32_t>(r.value[tf::frame_end::frame]);
    if (!g.frame_due) return mismatch(g, g.line, format("frame_end of frame %u recorded where no frame ended", recorded_frame));
    g.frame_due = false;
    if (recorded_frame != g.frame)
        return mismatch(g, 228, format("frame_end of frame %u out of sequence (the replay ended frame %u)", recorded_frame,
                                       g.frame));
    const int32_t blits = target_presentations();
    if (blits >= 0 && (blits > 0) != presented)
        return mismatch(g, 228, presented ? "picture recorded, none presented" : "picture presented, none recorded");
    g.summary->frames_replayed += 1;
    // A frame recorded with the host's writes out of order has nothing to
    // hold its picture to.
    const bool unordered = g.has_unordered && g.unordered_frame == g.frame;
    if (unordered) g.has_unordered = false;
    if (presented) {
        if (!target_picture(g.applied.output_scale, g.picture)) return mismatch(g, 228, "picture could not be read back");
        const uint64_t hash = picture_hash(g.picture);
        const uint64_t want = r.value[tf::frame_end::hash];
        if (g.probing) {
            if (g.uncertain) g.probed.push_back({g.frame, hash});
        } else if (unordered) {
            g.summary->pictures_unchecked += 1;
        } else if (hash == want) {
            g.summary->pictures_checked += 1;
        } else if (g.uncertain) {
            g.differing.push_back({g.frame, hash});
        } else {
            return mismatch(g, 228, format("picture differs (hash %016" PRIx64 ", recorded %016" PRIx64 ")", hash, want));
        }
        if (g.applied.truncate_colors != 0) g.uncertain = false;
        // The probe has what it is for once the restore no longer matters.
        if (g.probing && !g.uncertain) g.limit = g.taken;
        if (!g.probing && !g.options->picture_dir.empty() && g.frame >= g.options->from && g.frame <= g.options->to) {
            const std::string path = g.options->picture_dir + format("/frame-%06u.png", g.frame);
            std::string error;
            if (!write_png(path, g.picture, error)) return bad_input(g, path + ": " + error);
            g.summary->pictures_written += 1;
        }
    }
    if (!g.probing && g.options->on_frame_end != nullptr)
        g.options->on_frame_end(g.options->context, g.frame, presented ? g.picture : nullptr);
    if (g.frame == g.options->stop_after) g.limit = g.taken;
    g.frame += 1;
    // A frame boundary at a chunk's end: the next frame's records begin
    // with the next chunk, and the plug-in's state here is a keyframe.
    const replay_options& o = *g.options;
    if (o.checkpoint_every != 0 && o.on_checkpoint != nullptr && !g.probing && g.frame % o.checkpoint_every == 0 &&
        g.reader.raw_at == g.reader.raw_length && !g.have_next) {
        replay_checkpoint c;
        if (target_snapshot(c.keyframe, c.state)) {
            c.keyframe.frame = g.frame;
            c.keyframe.settings = g.wanted;
            c.chunk_offset = g.reader.offset;
            c.records_taken = g.taken;
            o.on_checkpoint(o.context, c);
        }
    }
}

// Video memory found written at line 160 of the frame being drawn, before
// that line's gpu_hblank: anywhere else the recorder writes none.
void unordered_frame(engine& g, const tf::record& r) {
    const uint32_t frame = static_cast<uint32_t>(r.value[tf::unordered::frame]);
    const tf::record* next = peek(g);
    const bool before_hblank = next != nullptr && next->kind == tf::record_call &&
                               next->value[tf::call::which] == trace_gpu_hblank;
    if (!g.running || frame != g.frame || g.line != 160 || !before_hblank)
        return mismatch(g, g.line, format("unordered record for frame %u where none comes (only before line 160's "
                                          "gpu_hblank of the frame being drawn)", frame));
    g.unordered_frame = frame;
    g.has_unordered = true;
}

// The plug-in as the keyframe found it.
bool restore(engine& g, const trace_keyframe& k) {
    g.frame = k.frame;
    g.wanted = k.settings;
    g.settings_pending = true;
    if (!k.started) return true;
    g.in_setup = true;
    g.setup_window = k.has_window;
    g.setup_irq = k.has_irq_function;
    std::string error;
    bool ok = target_call(trace_gpu_init, 0, 0) == 1;
    if (ok) g.initialized = true;
    if (ok && k.running) ok = target_call(trace_gpu_reset, 0, 0) == 1;
    // The target may run frames of its own to restore the state; the
    // recorded settings are put in place after them.
    if (ok) ok = target_restore(k, g.summary->limits, error);
    if (ok) ok = apply_settings(g);
    g.uncertain = !g.summary->limits.empty();
    g.in_setup = false;
    g.running = k.running;
    g.line = 0;
    if (!ok && g.status == replay_ok) bad_input(g, "the keyframe could not be restored: " + error);
    return ok;
}

void replay_records(engine& g) {
    for (const tf::record* p = peek(g); p != nullptr && g.status == replay_ok; p = peek(g)) {
        if (g.frame_due && p->kind != tf::record_frame_end) break;
        const tf::record r = *p;
        take(g);
        switch (r.kind) {
        case tf::record_memory:
            apply_memory(g, r);
            break;
        case tf::record_settings:
            g.wanted = tf::settings_from_fields(&r.value[tf::settings::frameskip]);
            g.settings_pending = true;
            break;
        case tf::record_unordered:
            unordered_frame(g, r);
            break;
        case tf::record_irq:
        case tf::record_return:
        case tf::record_query:
            bad_input(g, format("in the chunk at byte %" PRIu64 ": a %s record outside any call", g.reader.chunk_offset,
                                tf::records[r.kind].name));
            break;
        case tf::record_call:
            do_call(g, r);
            break;
        case tf::record_frame_end:
            frame_end(g, r);
            break;
        default:
            break;
        }
    }
    if (g.frame_due && g.status == replay_ok) mismatch(g, 228, "the frame ended without its frame_end record");
}

} // namespace

// ------------------------------------------------------- the host functions

uint32_t replay_frame_now() { return current != nullptr ? current->frame : 0; }

uint64_t replay_host_query(int32_t kind, int32_t code, uint64_t value) {
    engine& g = *current;
    if (g.in_setup || g.status != replay_ok) return answer_for(kind, code, g.setup_window, g.setup_irq);
    const tf::record* r = peek(g);
    if (r != nullptr && r->kind == tf::record_query && tf::as_signed(r->value[tf::query::kind]) == kind &&
        tf::as_signed(r->value[tf::query::code]) == code && r->value[tf::query::value] == value) {
        const uint64_t recorded = r->value[tf::query::answer];
        take(g);
        const uint64_t answer = answer_for(kind, code, recorded != 0, recorded != 0);
        apply_following(g);
        return (kind == 0 && (code == 0x500 || code == 0)) ? answer : recorded;
    }
    if (r == nullptr) return answer_for(kind, code, true, true); // past the replayed part
    mismatch(g, g.line, format("host_query(%d, 0x%X, %" PRIu64 ") made, not recorded", kind, static_cast<unsigned>(code), value));
    return answer_for(kind, code, true, true);
}

void replay_host_irq(uint8_t bit, uint8_t ie_low) {
    engine& g = *current;
    if (g.in_setup || g.status != replay_ok) return;
    const tf::record* r = peek(g);
    if (r != nullptr && r->kind == tf::record_irq && r->value[tf::irq::bit] == bit &&
        r->value[tf::irq::ie_low] == ie_low) {
        take(g);
        apply_following(g);
        return;
    }
    if (r == nullptr) return;
    mismatch(g, g.line, format("interrupt %u raised (IE low byte 0x%02X), not recorded", bit, ie_low));
}

// ------------------------------------------------------------ the commands

namespace {

// One replay of the piece's first `limit` records.  The probe restores
// aux_buffer from its complement, keeps the pictures presented while the
// restore matters, and checks none.
replay_status replay_pass(engine& g, const char* path, const replay_options& options, uint64_t limit, bool probe,
                          replay_summary& summary, std::string& message) {
    g.~engine();
    new (&g) engine();
    g.limit = limit;
    g.options = &options;
    g.summary = &summary;
    g.probing = probe;
    current = &g;
    if (!open_trace(g.reader, path, message)) {
        current = nullptr;
        return replay_bad_input;
    }
    trace_keyframe start = g.reader.start;
    if (options.resume != nullptr) {
        // On from a checkpoint: its state, then the records from its chunk.
        start = options.resume->keyframe;
        g.reader.offset = options.resume->chunk_offset;
        if (g.reader.file != nullptr) std::fseek(g.reader.file, static_cast<long>(g.reader.offset), SEEK_SET);
        g.reader.raw_at = g.reader.raw_length = 0;
        g.taken = options.resume->records_taken;
    }
    std::vector<uint16_t> complement;
    if (probe && start.started) {
        complement.assign(start.aux_buffer, start.aux_buffer + 240 * 160);
        for (uint16_t& p : complement) p ^= 0x7FFF;
        start.aux_buffer = complement.data();
    }
    // The renderer's seam is left alone unless comparing (explain keeps
    // lines through it).
    if (options.compare) target_compare_lines(!probe);
    if (restore(g, start)) replay_records(g);
    if (options.compare) target_compare_lines(false);
    // The plug-in is left as the recording left it, but for the process:
    // a replay that ends started is closed, so that the next one starts
    // afresh.
    if (g.initialized) {
        g.in_setup = true;
        target_call(trace_gpu_close, 0, 0);
    }
    trace_reader_close(g.reader);
    current = nullptr;
    message = g.message;
    return g.status;
}

} // namespace

replay_status replay_trace(const char* path, const replay_options& options, replay_summary& summary,
                           std::string& message) {
    if (scan_trace(path, summary, message) != replay_ok) return replay_bad_input;
    // A piece cut short replays up to its last whole frame.
    uint64_t limit = summary.records;
    if (!summary.done) {
        trace_reader t;
        trace_error e;
        tf::record r;
        uint64_t n = 0;
        limit = 0;
        if (trace_reader_open_file(t, path, e)) {
            while (trace_reader_next(t, r, e) == trace_read_record) {
                n += 1;
                if (r.kind == tf::record_frame_end) limit = n;
            }
        }
        trace_reader_close(t);
    }
    if (!options.picture_dir.empty() && !make_picture_folder(options.picture_dir)) {
        message = options.picture_dir + ": cannot be made a folder";
        return replay_bad_input;
    }
    static engine g;
    std::vector<std::pair<uint32_t, uint64_t>> differing;
    const replay_status status = replay_pass(g, path, options, limit, false, summary, message);
    differing.swap(g.differing);
    if (differing.empty()) return status;
    // Pictures differed while the restore was inexact: each must change with
    // the state the restore could not know, or it is a mismatch.
    replay_summary probe_summary = summary;
    std::string probe_message;
    const replay_status probe_status = replay_pass(g, path, options, limit, true, probe_summary, probe_message);
    if (probe_status == replay_bad_input) {
        message = probe_message;
        return probe_status;
    }
    for (const auto& d : differing) {
        bool depends = false;
        for (const auto& p : g.probed) {
            if (p.first == d.first) depends = p.second != d.second;
        }
        if (!depends) {
            message = format("frame %u, line 228: picture differs (hash %016" PRIx64 ") and does not depend on the "
                             "aux_buffer the restore could not know",
                             d.first, d.second);
            return replay_mismatch;
        }
    }
    summary.pictures_uncertain = differing.size();
    return status;
}

replay_status replay_records_of(const char* path, const replay_options& options, uint64_t limit,
                                replay_summary& summary, std::string& message) {
    static engine g;
    return replay_pass(g, path, options, limit, false, summary, message);
}
