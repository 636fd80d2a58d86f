/*
 * Lists a trace's frames, replays up to one of them and tells the stories of its pixels and lines.
 * list_frames gives the frame table and the record count that explain_frame needs; explain_frame
 * arms the capture, replays, and receives the picture through keep_picture. The story functions
 * then join two sources: the explained_frame passed in, and the kept lines, which are state behind
 * the capture_ functions and not part of that struct. So explain_pixel and explain_line must
 * follow a successful explain_frame, with the frame it filled last.
 */
#include "explain.h"

#include <cstdio>
#include <cstring>

#include "explain_capture.h"
#include "lcd_registers.h"
#include "plugin/state.h"
#include "replay_target.h"
#include "trace/trace_reader.h"
#include "ui/settings.h"

namespace tf = trace_format;

// Frame numbers run without gaps, so the index is the distance from the first one. With frames 100
// to 102 held, 102 gives index 2 and 103 gives null; the test against the first frame keeps the
// unsigned subtraction from wrapping.
const frame_entry* trace_frames::find(uint64_t frame) const {
    if (frames.empty() || frame < frames.front().frame) return nullptr;
    const uint64_t k = frame - frames.front().frame;
    return k < frames.size() ? &frames[k] : nullptr;
}

replay_status list_frames(const char* path, trace_frames& out, std::string& message) {
    out = trace_frames{};
    if (scan_trace(path, out.summary, message) != replay_ok) return replay_bad_input;
    trace_reader t;
    trace_error e;
    if (!open_trace(t, path, message)) return replay_bad_input;
    uint32_t frame = t.start.frame;
    std::vector<uint16_t> findings;
    tf::record r;
    trace_read_status s;
    uint64_t records = 0;
    while ((s = trace_reader_next(t, r, e)) == trace_read_record) {
        records += 1;
        // Moves forward at each frame end, so a piece cut short counts only its whole frames: with
        // frame ends at records 10 and 20 and the cut after 25, the count stays 20.
        if (r.kind == tf::record_frame_end || t.done) out.records_to_replay = records;
        if (r.kind == tf::record_finding) findings.push_back(static_cast<uint16_t>(r.value[0]));
        if (r.kind != tf::record_frame_end) continue;
        frame_entry f;
        f.frame = frame++;
        f.presented = r.value[tf::frame_end::presented] != 0;
        // The swap also leaves `findings` empty for the next frame; those gathered after the last
        // frame end go to no entry.
        f.findings.swap(findings);
        out.frames.push_back(std::move(f));
    }
    if (t.done) out.records_to_replay = records;
    trace_reader_close(t);
    if (s == trace_read_error) {
        message = at_byte(e);
        return replay_bad_input;
    }
    return replay_ok;
}

namespace {

// The stories of a line the host did not compose in the kept frame (no
// gpu_hblank for it), which both renderers tell alike: its pixel keeps what
// the frame buffer held (`held`).
story not_composed_pixel_story(int32_t x, int32_t y, uint16_t held) {
    story s = story::new_object();
    s.set("renderer", trace_format::renderer_name(target_renderer()));
    s.set("x", x);
    s.set("y", y);
    s.set("not_composed", "the host did not call gpu_hblank for this line in the frame: the row keeps what it held");
    s.set("colour", hex(held, 4));
    return s;
}

story not_composed_line_story(int32_t y) {
    story s = story::new_object();
    s.set("line", y);
    s.set("not_composed", "no gpu_hblank for this line in the frame");
    return s;
}

struct frame_end_context {
    explained_frame* out;
    bool got;
};

// At the kept frame's end: the picture, and what it was made from.
void keep_picture(void* context, uint32_t frame, const uint16_t* picture) {
    auto* c = static_cast<frame_end_context*>(context);
    // The callback also comes for the frames before the one wanted, and these must not overwrite
    // the result.
    if (frame != c->out->frame) return;
    if (frame_buffer != nullptr) std::memcpy(c->out->frame_buffer, frame_buffer, sizeof c->out->frame_buffer);
    c->out->truncated_colours = gpu_settings.truncate_colors != 0;
    // Without a picture `got` stays false, which explain_frame reports as a mismatch.
    if (picture != nullptr) {
        for (int32_t k = 0; k < 240 * 160; ++k) c->out->picture[k] = picture[k];
        c->got = true;
    }
}

} // namespace

replay_status explain_frame(const char* path, const trace_frames& frames, uint64_t frame, explained_frame& out,
                            std::string& message, const replay_checkpoint* from) {
    const frame_entry* f = frames.find(frame);
    if (f == nullptr) {
        message = frames.frames.empty()
                      ? "frame " + std::to_string(frame) + " is not in the trace, which holds no whole frame"
                      : "frame " + std::to_string(frame) + " is not in the trace, which holds frames " +
                            std::to_string(frames.frames.front().frame) + " to " + std::to_string(frames.frames.back().frame);
        return replay_bad_input;
    }
    if (!f->presented) {
        message = "frame " + std::to_string(frame) + " was not presented (the frameskip skipped it): no picture to explain";
        return replay_bad_input;
    }
    // Set before the replay, because keep_picture compares each frame's number with it.
    out.frame = static_cast<uint32_t>(frame);
    frame_end_context context{&out, false};
    replay_options options;
    options.stop_after = frame;
    options.on_frame_end = keep_picture;
    options.context = &context;
    options.resume = from;
    capture_arm(out.frame);
    replay_summary summary = frames.summary;
    const replay_status status = replay_records_of(path, options, frames.records_to_replay, summary, message);
    // Disarmed before the status is looked at, so that a failed replay also leaves the plug-in's
    // own renderer in place.
    capture_disarm();
    if (status != replay_ok) return status;
    if (!context.got) {
        message = "the replay did not reach frame " + std::to_string(frame);
        return replay_mismatch;
    }
    return replay_ok;
}

uint16_t presented_colour(uint16_t p, bool truncated) {
    if (!truncated) return p & 0x7FFF;
    // The mask clears the lowest bit of each five-bit channel, so the shift moves nothing into the
    // channel below. 0x7FFF becomes 0x3DEF, and adding 13 to each channel gives 0x739C: at most 15
    // + 13 = 28, so no channel carries.
    const uint16_t half = static_cast<uint16_t>((p & 0x7BDE) >> 1);
    // The signed test leaves out 0 and every value with bit 15 set: 0xFFFF gives 0x3DEF, without
    // the addition.
    return static_cast<int16_t>(p) > 0 ? static_cast<uint16_t>(half + 0x35AD) : half;
}

story explain_pixel(const explained_frame& f, int32_t x, int32_t y, bool& agrees) {
    uint16_t colour = f.frame_buffer[y * 240 + x];
    // For a composed line `colour` is replaced by the value the story arrives at, so the
    // comparison below tests the story itself and not the saved frame buffer. x and y are not
    // checked here: they must be within 0-239 and 0-159.
    story s = capture_composed(y) ? capture_pixel_story(x, y, colour) : not_composed_pixel_story(x, y, colour);
    story told = story::new_object();
    told.set("frame", f.frame);
    for (auto& m : s.members) told.add(m.first, std::move(m.second));
    // "colour" is told again below, with the presentation.
    for (auto it = told.members.begin(); it != told.members.end(); ++it) {
        if (it->first == "colour") {
            told.members.erase(it);
            break;
        }
    }
    const uint16_t shown = presented_colour(colour, f.truncated_colours);
    const uint16_t picture = f.picture[y * 240 + x];
    story& p = told.add("presented", story::new_object());
    p.set("frame_buffer", hex(colour, 4));
    if (f.truncated_colours) {
        // The same signed test as in presented_colour; the two must change together or the text
        // would name the wrong formula.
        p.set("conversion", static_cast<int16_t>(colour) > 0 ? "truncated colours: ((p AND 0x7BDE) >> 1) + 0x35AD"
                                                             : "truncated colours: (p AND 0x7BDE) >> 1");
    } else if (colour & 0x8000) {
        p.set("conversion", "bit 15 is not shown");
    }
    p.set("colour", hex(shown, 4));
    p.set("rgb", "(" + std::to_string(shown & 31) + ", " + std::to_string((shown >> 5) & 31) + ", " +
                     std::to_string((shown >> 10) & 31) + ")");
    p.set("picture", hex(picture, 4));
    agrees = shown == picture;
    p.set("agrees", agrees);
    told.set("colour", hex(shown, 4));
    return told;
}

story explain_line(const explained_frame& f, int32_t y) {
    story s = story::new_object();
    s.set("frame", f.frame);
    // Returns before the block is asked for: a line that was not composed has no block of this
    // frame to decode.
    if (!capture_composed(y)) {
        s.add("inputs", not_composed_line_story(y));
        return s;
    }
    s.add("inputs", capture_line_story(y));
    s.add("registers", lcd_registers(capture_line_block(y)));
    return s;
}
