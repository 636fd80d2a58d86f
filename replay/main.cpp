// pixtrel-replay: what a trace holds, and its replay into the plug-in.
//
//   pixtrel-replay info TRACE
//   pixtrel-replay verify TRACE
//   pixtrel-replay frames TRACE DIR [--from N] [--to M]
//   pixtrel-replay compare TRACE
//   pixtrel-replay dump TRACE
//   pixtrel-replay explain TRACE --frame N --at X,Y [--json]
//   pixtrel-replay view TRACE [--port P]                       (native)
// Options before the command's arguments or after them: --dll PATH (Win32).
// Exit status: 0 all matched, 1 a mismatch, 2 bad input or usage.
//
// A trace replays into the renderer that recorded it (its header says which,
// trace_format::renderer_of).  The forms with a plug-in's core linked in are
// two programs, since both cores define the same functions: natively
// pixtrel-replay (classic) and pixtrel-replay-complete, on Win32
// pixtrel-replay-classic.exe and pixtrel-replay-complete.exe; each hands a
// trace of the other's renderer to the other, beside it, with the same
// arguments.  The Win32 pixtrel-replay.exe (PIXTREL_REPLAY_LOADS_DLL) replays
// into the real DLL, the matching one beside it unless --dll names one, and
// hands `explain` and `compare`, which look at the renderer's lines through
// its seam, to the form with the trace's core.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "hand_over.h"
#include "replay.h"
#include "replay_target.h"
#ifndef PIXTREL_REPLAY_LOADS_DLL
#include "explain.h"
#endif
#ifdef PIXTREL_VIEW
#include "view_server.h"
#endif

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: pixtrel-replay info TRACE\n"
                 "       pixtrel-replay verify TRACE [--dll PATH]\n"
                 "       pixtrel-replay frames TRACE DIR [--from N] [--to M] [--dll PATH]\n"
                 "       pixtrel-replay compare TRACE\n"
                 "       pixtrel-replay dump TRACE\n"
                 "       pixtrel-replay explain TRACE --frame N --at X,Y [--json]\n"
#ifdef PIXTREL_VIEW
                 "       pixtrel-replay view TRACE [--port P]\n"
#endif
#ifdef _WIN32
                 "(view, the viewer in the browser, is in the native tool only)\n"
#endif
                 );
    return 2;
}

int bad_input(const char* path, const std::string& message) {
    std::fprintf(stderr, "pixtrel-replay: %s: %s\n", path, message.c_str());
    return 2;
}

bool parse_number(const char* text, uint64_t& value) {
    char* end = nullptr;
    value = std::strtoull(text, &end, 10);
    return end != text && *end == 0;
}

std::string ending(const replay_summary& s) {
    if (s.done) return "closed";
    if (s.cut) return "cut at byte " + std::to_string(s.cut_offset) + " after " + std::to_string(s.frames) + " whole frames";
    return "not closed";
}

int info(const char* path) {
    replay_summary s;
    std::string message;
    if (scan_trace(path, s, message) != replay_ok) return bad_input(path, message);
    const trace_header& h = s.header;
    char when[32] = "?";
    const time_t t = static_cast<time_t>(h.start_time);
    if (const struct tm* tm = std::gmtime(&t)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S UTC", tm);
    std::printf("trace:            %s (format version %u)\n", path, h.format_version);
    std::printf("recorded by:      %s %s\n", h.dll_name, h.dll_version);
    std::printf("renderer:         %s\n", trace_format::renderer_name(trace_format::renderer_of(h)));
    std::printf("host:             %s\n", h.host_path);
    std::printf("session:          %016" PRIx64 ", started %s, piece %u\n", h.session, when, h.piece);
    std::printf("processor:        MMX %s, SSE2 %s\n", h.mmx ? "yes" : "no", h.sse2 ? "yes" : "no");
    std::printf("starts at:        frame %u (%s)\n", s.first_frame, s.started ? "plug-in started" : "before gpu_init");
    std::printf("frames:           %" PRIu64 ", presented %" PRIu64 "\n", s.frames, s.presented);
    std::printf("settings changes: %" PRIu64 "\n", s.settings_changes);
    std::printf("findings:         %" PRIu64 "\n", s.findings);
    std::printf("ends:             %s\n", ending(s).c_str());
    return 0;
}

// The renderer the trace's header names; classic when it cannot be read (the
// replay then reports why).
trace_format::trace_renderer recorded_renderer(const char* path) {
    trace_reader t;
    trace_error e;
    const trace_format::trace_renderer r =
        trace_reader_open_file(t, path, e) ? trace_format::renderer_of(t.header) : trace_format::renderer_classic;
    trace_reader_close(t);
    return r;
}

char** tool_arguments = nullptr;

// Runs the form of the tool with `renderer`'s core (beside this one) with
// this run's arguments, and gives its exit status.
int hand_over(const char* path, trace_format::trace_renderer renderer) {
#ifdef _WIN32
    const char* tool = renderer == trace_format::renderer_complete ? "pixtrel-replay-complete.exe"
                                                                   : "pixtrel-replay-classic.exe";
#else
    const char* tool = renderer == trace_format::renderer_complete ? "pixtrel-replay-complete" : "pixtrel-replay";
#endif
    std::string error;
    const int status = run_beside(tool, tool_arguments, error);
    if (status >= 0) return status;
    std::fprintf(stderr, "pixtrel-replay: %s: recorded by the %s renderer, whose tool %s\n", path,
                 trace_format::renderer_name(renderer), error.c_str());
    return 2;
}

// Whether the trace is this form's to replay: the DLL-loading form replays
// any, each core-linked form its core's renderer's.
bool replays_here(trace_format::trace_renderer renderer) {
#ifdef PIXTREL_REPLAY_LOADS_DLL
    (void)renderer;
    return true;
#else
    return renderer == target_renderer();
#endif
}

int replay(const char* command, const char* path, const replay_options& options) {
    const trace_format::trace_renderer renderer = recorded_renderer(path);
    if (!replays_here(renderer)) return hand_over(path, renderer);
    std::string error;
    if (!target_load(options.dll, renderer, error)) {
        std::fprintf(stderr, "pixtrel-replay: %s\n", error.c_str());
        return 2;
    }
    replay_summary s;
    std::string message;
    const clock_t begin = std::clock();
    const replay_status status = replay_trace(path, options, s, message);
    const double seconds = static_cast<double>(std::clock() - begin) / CLOCKS_PER_SEC;
    target_unload();
    if (status == replay_bad_input) return bad_input(path, message);
    if (status == replay_mismatch) {
        std::printf("pixtrel-replay: %s: %s\n", path, message.c_str());
        return 1;
    }
    std::printf("%s: %" PRIu64 " frames replayed, %" PRIu64 " pictures %s", path, s.frames_replayed,
                s.pictures_checked, std::strcmp(command, "compare") == 0 ? "checked, compositor and reference agree"
                                                                      : "match the recording");
    if (!options.picture_dir.empty()) std::printf(", %" PRIu64 " written", s.pictures_written);
    std::printf(" (%s; %.0f frames/s)\n", ending(s).c_str(), seconds > 0 ? s.frames_replayed / seconds : 0.0);
    if (!s.limits.empty()) std::printf("note: %s\n", s.limits.c_str());
    if (s.pictures_unchecked != 0)
        std::printf("note: %" PRIu64 " pictures not checked: frames recorded as unordered (the host wrote video "
                    "memory between a frame's lines before the recorder looked at every line, or a piece began "
                    "while the host kept changing its first line's sprites)\n",
                    s.pictures_unchecked);
    if (s.pictures_uncertain != 0)
        std::printf("note: %" PRIu64 " pictures differ from the recording while the restore was inexact; each "
                    "changes with the aux_buffer it could not restore\n",
                    s.pictures_uncertain);
    return 0;
}

struct question {
    bool has_frame = false, has_at = false, json = false;
    uint64_t port = 0;
    uint64_t frame = 0;
    int64_t x = -1, y = -1;
    std::string at;
};

#ifndef PIXTREL_REPLAY_LOADS_DLL
// "X,Y", each a decimal number.
bool parse_at(const std::string& text, int64_t& x, int64_t& y) {
    const size_t comma = text.find(',');
    if (comma == std::string::npos) return false;
    uint64_t a = 0, b = 0;
    if (!parse_number(text.substr(0, comma).c_str(), a) || !parse_number(text.substr(comma + 1).c_str(), b)) return false;
    if (a > 100000 || b > 100000) a = b = 100000;
    x = static_cast<int64_t>(a), y = static_cast<int64_t>(b);
    return true;
}

int explain(const char* path, const question& q) {
    const trace_format::trace_renderer renderer = recorded_renderer(path);
    if (renderer != target_renderer()) return hand_over(path, renderer);
    if (!q.has_frame || !q.has_at) {
        std::fprintf(stderr, "pixtrel-replay: explain needs --frame N and --at X,Y\n");
        return 2;
    }
    if (!parse_at(q.at, const_cast<question&>(q).x, const_cast<question&>(q).y)) {
        std::fprintf(stderr, "pixtrel-replay: --at %s: give the pixel as X,Y (two numbers)\n", q.at.c_str());
        return 2;
    }
    if (q.x >= 240 || q.y >= 160) {
        std::fprintf(stderr, "pixtrel-replay: --at %s: outside the picture (0-239, 0-159)\n", q.at.c_str());
        return 2;
    }
    trace_frames frames;
    std::string message;
    if (list_frames(path, frames, message) != replay_ok) return bad_input(path, message);
    static explained_frame f;
    const replay_status status = explain_frame(path, frames, q.frame, f, message);
    if (status == replay_bad_input) return bad_input(path, message);
    if (status == replay_mismatch) {
        std::printf("pixtrel-replay: %s: %s\n", path, message.c_str());
        return 1;
    }
    bool agrees = false;
    story s = explain_pixel(f, static_cast<int32_t>(q.x), static_cast<int32_t>(q.y), agrees);
    story told = story::new_object();
    told.set("trace", path);
    for (auto& m : s.members) told.add(m.first, std::move(m.second));
    std::fputs(q.json ? (story_json(told) + "\n").c_str() : story_text(told).c_str(), stdout);
    if (!agrees) {
        std::fprintf(stderr, "pixtrel-replay: %s: the story's colour is not the replayed picture's pixel\n", path);
        return 1;
    }
    return 0;
}
#endif

} // namespace

int main(int argc, char** argv) {
    tool_arguments = argv;
    std::vector<const char*> args;
    replay_options options;
    question q;
    for (int i = 1; i < argc; ++i) {
        uint64_t n = 0;
        if (std::strcmp(argv[i], "--frame") == 0 && i + 1 < argc) {
            if (!parse_number(argv[i + 1], q.frame)) {
                std::fprintf(stderr, "pixtrel-replay: --frame %s: give the frame as a number\n", argv[i + 1]);
                return 2;
            }
            q.has_frame = true, ++i;
            continue;
        }
        if (std::strcmp(argv[i], "--at") == 0 && i + 1 < argc) {
            q.at = argv[++i], q.has_at = true;
            continue;
        }
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            if (!parse_number(argv[i + 1], q.port) || q.port == 0 || q.port > 65535) {
                std::fprintf(stderr, "pixtrel-replay: --port %s: give a port from 1 to 65535\n", argv[i + 1]);
                return 2;
            }
            ++i;
            continue;
        }
        if (std::strcmp(argv[i], "--json") == 0) {
            q.json = true;
            continue;
        }
        if (std::strcmp(argv[i], "--dll") == 0 && i + 1 < argc) {
            options.dll = argv[++i];
        } else if (std::strcmp(argv[i], "--from") == 0 && i + 1 < argc && parse_number(argv[i + 1], n)) {
            options.from = n, ++i;
        } else if (std::strcmp(argv[i], "--to") == 0 && i + 1 < argc && parse_number(argv[i + 1], n)) {
            options.to = n, ++i;
        } else if (argv[i][0] == '-' && argv[i][1] == '-') {
            return usage();
        } else {
            args.push_back(argv[i]);
        }
    }
    if (args.size() < 2) return usage();
    const std::string command = args[0];
    const char* path = args[1];
    if (command == "info" && args.size() == 2) return info(path);
    if (command == "dump" && args.size() == 2) {
        std::string message;
        return dump_trace(path, message) == replay_ok ? 0 : bad_input(path, message);
    }
    if (command == "verify" && args.size() == 2) return replay("verify", path, options);
    if (command == "frames" && args.size() == 3) {
        options.picture_dir = args[2];
        return replay("frames", path, options);
    }
#ifdef PIXTREL_REPLAY_LOADS_DLL
    // What needs a plug-in's core goes to the form that has the trace's.
    if ((command == "explain" || command == "compare") && args.size() == 2) return hand_over(path, recorded_renderer(path));
#else
    if (command == "explain" && args.size() == 2) return explain(path, q);
#ifdef PIXTREL_VIEW
    if (command == "view" && args.size() == 2) {
        const trace_format::trace_renderer renderer = recorded_renderer(path);
        if (!replays_here(renderer)) return hand_over(path, renderer);
        return serve_viewer(path, static_cast<int>(q.port));
    }
#endif
    if (command == "compare" && args.size() == 2) {
        options.compare = true;
        return replay("compare", path, options);
    }
#endif
    return usage();
}
