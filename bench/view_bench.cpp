// `explain` and `view` on a one-minute trace (3,601 frames, four scenes of the
// scene kit, the second half at frameskip 1 with the colour conversion and
// the stretched picture), recorded once by each plug-in's debug twin
// (trace_scene_recorder and trace_scene_recorder_complete), timed as a user
// waits for them, in wall-clock time:
//   explain/<renderer>         the command on the trace's last presented
//                              frame (the furthest from the keyframe);
//   view_ready/<renderer>      from starting `view` to the address printed
//                              (the trace indexed);
//   view_pixel/<renderer>      a pixel's story from the server, its frame
//                              the kept one;
//   view_frame/<renderer>      another frame's picture from the server,
//                              two frames each the furthest past its
//                              checkpoint taken in turn.
#include "benchmarks.h"

#ifdef PIXTREL_VIEW
#include <benchmark/benchmark.h>

#include <httplib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "explain.h"
#include "view_index.h"

namespace pixtrel_bench {
namespace {

const char* const recorders[] = {PIXTREL_SCENE_RECORDER, PIXTREL_SCENE_RECORDER_COMPLETE};

// The one-minute trace of renderer r (0 classic, 1 complete), recorded on
// first use into a folder of its own.
const std::string& one_minute_trace(int r) {
    static std::string paths[2];
    if (!paths[r].empty()) return paths[r];
    char folder[] = "/tmp/pixtrel-bench-view-XXXXXX";
    if (mkdtemp(folder) == nullptr) return paths[r];
    const std::string command = std::string(recorders[r]) + " " + folder + " 0 4 900 --max-mb 1024 >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) return paths[r];
    paths[r] = std::string(folder) + "/" + "trace.pxtrace";
    std::system(("mv " + std::string(folder) + "/pixtrel-*.pxtrace " + paths[r]).c_str());
    return paths[r];
}

// The two presented frames furthest past their checkpoints, one in each half.
struct frames_asked {
    uint64_t last = 0, a = 0, b = 0;
};
frames_asked frames_of(const std::string& path) {
    frames_asked f;
    trace_frames frames;
    std::string message;
    if (list_frames(path.c_str(), frames, message) != replay_ok) return f;
    const uint64_t half = frames.frames.size() / 2;
    for (const frame_entry& e : frames.frames) {
        if (!e.presented) continue;
        f.last = e.frame;
        uint64_t& slot = e.frame < half ? f.a : f.b;
        if (e.frame % checkpoint_spacing >= slot % checkpoint_spacing) slot = e.frame;
    }
    return f;
}

// `view` running on a trace: its process and port.
struct server {
    pid_t pid = -1;
    int port = 0;
    // Starts it; false when it printed no address.
    bool start(const std::string& path) {
        int out[2];
        if (pipe(out) != 0) return false;
        pid = fork();
        if (pid == 0) {
            dup2(out[1], 1);
            close(out[0]);
            execl(PIXTREL_REPLAY, PIXTREL_REPLAY, "view", path.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        std::string text;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') text += c;
        close(out[0]);
        const size_t at = text.find("127.0.0.1:");
        if (at == std::string::npos) return false;
        port = std::atoi(text.c_str() + at + 10);
        return port > 0;
    }
    void stop() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
    ~server() { stop(); }
};

const char* const names[] = {"classic", "complete"};

void explain_command(benchmark::State& state, int r) {
    const std::string& path = one_minute_trace(r);
    const frames_asked f = frames_of(path);
    if (path.empty() || f.last == 0) return state.SkipWithError("the one-minute trace could not be recorded");
    const std::string command = std::string(PIXTREL_REPLAY) + " explain " + path + " --frame " + std::to_string(f.last) +
                                " --at 120,80 --json >/dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) return state.SkipWithError("explain failed");
    }
}

void view_ready(benchmark::State& state, int r) {
    const std::string& path = one_minute_trace(r);
    if (path.empty()) return state.SkipWithError("the one-minute trace could not be recorded");
    for (auto _ : state) {
        server s;
        if (!s.start(path)) return state.SkipWithError("view printed no address");
        state.PauseTiming();
        s.stop();
        state.ResumeTiming();
    }
}

// The server of renderer r, started once for the questions.
server& running(int r) {
    static server servers[2];
    if (servers[r].pid < 0) servers[r].start(one_minute_trace(r));
    return servers[r];
}

void view_pixel(benchmark::State& state, int r) {
    server& s = running(r);
    const frames_asked f = frames_of(one_minute_trace(r));
    httplib::Client client("127.0.0.1", s.port);
    const std::string frame = "/api/frames/" + std::to_string(f.last);
    if (!client.Get(frame + "/picture")) return state.SkipWithError("view does not answer");
    int32_t k = 0;
    for (auto _ : state) {
        const int32_t x = (k * 37) % 240, y = (k * 23) % 160;
        ++k;
        auto answer = client.Get(frame + "/pixels/" + std::to_string(x) + "/" + std::to_string(y));
        if (!answer || answer->status != 200) return state.SkipWithError("no story");
        benchmark::DoNotOptimize(answer->body.data());
    }
}

void view_frame(benchmark::State& state, int r) {
    server& s = running(r);
    const frames_asked f = frames_of(one_minute_trace(r));
    httplib::Client client("127.0.0.1", s.port);
    int32_t k = 0;
    for (auto _ : state) {
        const uint64_t frame = (k++ & 1) ? f.a : f.b;
        auto answer = client.Get("/api/frames/" + std::to_string(frame) + "/picture");
        if (!answer || answer->status != 200 || answer->body.size() != 240 * 160 * 2)
            return state.SkipWithError("no picture");
    }
}

} // namespace

void register_view_benchmarks() {
    for (int r = 0; r < 2; ++r) {
        benchmark::RegisterBenchmark((std::string("explain/") + names[r]).c_str(), explain_command, r)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
        benchmark::RegisterBenchmark((std::string("view_ready/") + names[r]).c_str(), view_ready, r)
            ->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
        benchmark::RegisterBenchmark((std::string("view_pixel/") + names[r]).c_str(), view_pixel, r)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark((std::string("view_frame/") + names[r]).c_str(), view_frame, r)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
    }
}

} // namespace pixtrel_bench
#else
// Built without cpp-httplib: the tool has no `view` to time.
void pixtrel_bench::register_view_benchmarks() {}
#endif
