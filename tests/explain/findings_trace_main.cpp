// A trace with the debug build's findings in it, for the viewer's browser
// test (the golden traces are recorded by well-behaved hosts and hold none):
// a golden trace recorded again with finding records written into three of
// its frames, before their frame_end.  The replay passes findings over, so
// the copy replays as the golden trace does.
//
//   findings_trace GOLDEN DIRECTORY     prints the new trace's path
#include <cstdio>

#include "debug/findings.h"
#include "trace/trace_writer.h"
#include "trace_edit.h"

namespace tf = trace_format;

namespace {

struct inserted {
    uint64_t frame;
    finding_id finding;
};

// Two findings in frame 4, one in frame 20.
constexpr inserted findings[] = {
    {4, finding_hblank_twice},
    {4, finding_host_wrote_vcount},
    {20, finding_small_window},
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: findings_trace GOLDEN DIRECTORY\n");
        return 2;
    }
    const std::string path = rerecord(argv[1], argv[2], [](uint64_t, tf::record& r) {
        if (r.kind == tf::record_frame_end) {
            for (const inserted& i : findings) {
                if (!is_frame_end(r, i.frame)) continue;
                tf::record f = tf::empty_record(tf::record_finding);
                f.value[0] = i.finding;
                trace_append(f);
            }
        }
        return 1;
    });
    if (path.empty()) {
        std::fprintf(stderr, "findings_trace: %s could not be recorded again into %s\n", argv[1], argv[2]);
        return 1;
    }
    std::printf("%s\n", path.c_str());
    return 0;
}
