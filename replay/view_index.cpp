/*
 * Indexes a trace with one full replay, then answers questions about single frames by replaying
 * short stretches of it. During the first replay two callbacks fill the thumbnails and the
 * checkpoints; view_select later starts from a checkpoint and keeps one explained frame for the
 * questions that follow. view_open must come first, since it makes the object view_select writes
 * into. Thumbnails are found by distance from the first frame, which relies on the piece's frame
 * numbers being consecutive.
 */
#include "view_index.h"

#include "debug/findings.h"

namespace {

// Carries the index through the replay's void* context. It lives on view_open's stack, so the
// callbacks must not run after that returns.
struct indexing {
    view_index* v;
};

void keep_thumbnail(void* context, uint32_t frame, const uint16_t* picture) {
    view_index& v = *static_cast<indexing*>(context)->v;
    if (picture == nullptr || v.frames.frames.empty()) return;
    // A frame before the first one wraps to a huge unsigned value, which the range check below
    // turns away.
    const uint64_t k = frame - v.frames.frames.front().frame;
    if (k >= v.thumbnails.size()) return;
    std::vector<uint16_t>& t = v.thumbnails[k];
    t.resize(thumbnail_width * thumbnail_height);
    // Takes pixel (4x + 1, 4y + 1) of each 4 x 4 block, so the last one read is (237, 157).
    for (int32_t y = 0; y < thumbnail_height; ++y)
        for (int32_t x = 0; x < thumbnail_width; ++x) t[y * thumbnail_width + x] = picture[(4 * y + 1) * 240 + 4 * x + 1];
}

// Takes the checkpoint over by moving it, which leaves the caller's one emptied. Appending in
// replay order gives the frame order view_select relies on.
void keep_checkpoint(void* context, replay_checkpoint& c) {
    view_index& v = *static_cast<indexing*>(context)->v;
    v.checkpoints.push_back(std::move(c));
    // The keyframe's pointers follow its state to where it now lives.
    replay_checkpoint& kept = v.checkpoints.back();
    // These offsets must match the layout target_snapshot writes: the block, then the frame buffer
    // at 0x40000, then the auxiliary buffer 76,800 bytes on, at 0x52C00.
    kept.keyframe.memory = kept.state.data();
    kept.keyframe.frame_buffer = reinterpret_cast<const uint16_t*>(kept.state.data() + 0x40000);
    kept.keyframe.aux_buffer = reinterpret_cast<const uint16_t*>(kept.state.data() + 0x40000 + 240 * 160 * 2);
}

} // namespace

replay_status view_open(view_index& v, const char* path, std::string& message) {
    v.path = path;
    const std::string p = path;
    // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
    v.name = p.substr(p.find_last_of('/') + 1);
    replay_status status = list_frames(path, v.frames, message);
    if (status != replay_ok) return status;
    // The slots must exist before the replay, as keep_thumbnail drops frames that have none.
    v.thumbnails.assign(v.frames.frames.size(), {});
    v.checkpoints.clear();
    indexing context{&v};
    replay_options options;
    options.on_frame_end = keep_thumbnail;
    options.checkpoint_every = checkpoint_spacing;
    options.on_checkpoint = keep_checkpoint;
    options.context = &context;
    // The replay gets a copy, so the summary view_trace_story reads stays as list_frames left it.
    replay_summary summary = v.frames.summary;
    status = replay_records_of(path, options, v.frames.records_to_replay, summary, message);
    v.current.reset(new explained_frame());
    v.has_current = false;
    return status;
}

story view_trace_story(const view_index& v) {
    story s = story::new_object();
    s.set("trace", v.name);
    s.set("renderer", trace_format::renderer_name(trace_format::renderer_of(v.frames.summary.header)));
    s.set("recorded_by", std::string(v.frames.summary.header.dll_name) + " " + v.frames.summary.header.dll_version);
    // The reference points into s, so nothing else may be added to s while the loop fills the
    // list.
    story& frames = s.add("frames", story::new_list());
    for (const frame_entry& f : v.frames.frames) {
        story e = story::new_object();
        e.set("frame", f.frame);
        e.set("presented", f.presented);
        story& findings = e.add("findings", story::new_list());
        for (const uint16_t n : f.findings) {
            story finding = story::new_object();
            finding.set("number", static_cast<uint32_t>(n));
            const finding_kind* k = finding_by_number(n);
            finding.set("id", k != nullptr ? k->name : "unknown");
            finding.set("fix", k != nullptr ? k->fix : "a finding this tool does not know");
            findings.push(std::move(finding));
        }
        frames.push(std::move(e));
    }
    return s;
}

bool view_select(view_index& v, uint64_t frame, std::string& message) {
    if (v.has_current && v.current->frame == frame) return true;
    // Cleared before the replay overwrites the kept frame, so a failure cannot leave a half-filled
    // one marked as current.
    v.has_current = false;
    // The last checkpoint at or before the frame's start.
    const replay_checkpoint* from = nullptr;
    // With checkpoints at 100, 132 and 164, frame 140 starts from 132, and frame 132 from its own.
    // Before the first checkpoint, from stays null.
    for (const replay_checkpoint& c : v.checkpoints) {
        if (c.keyframe.frame > frame) break;
        from = &c;
    }
    replay_status status = explain_frame(v.path.c_str(), v.frames, frame, *v.current, message, from);
    // Set before the second attempt, so a fallback to the piece's keyframe leaves it false.
    v.resumed = from != nullptr && status == replay_ok;
    // A checkpoint the replay does not match from is passed over for the
    // piece's own keyframe.
    if (status == replay_mismatch && from != nullptr)
        status = explain_frame(v.path.c_str(), v.frames, frame, *v.current, message, nullptr);
    v.has_current = status == replay_ok;
    return v.has_current;
}

// The pointer leads into v.thumbnails and holds until view_open is run again. A presented frame
// whose picture never came has an empty slot and also gives null.
const std::vector<uint16_t>* view_thumbnail(const view_index& v, uint64_t frame) {
    const frame_entry* f = v.frames.find(frame);
    if (f == nullptr || !f->presented) return nullptr;
    const std::vector<uint16_t>& t = v.thumbnails[frame - v.frames.frames.front().frame];
    return t.empty() ? nullptr : &t;
}
