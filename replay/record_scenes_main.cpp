// pixtrel-record-scenes DIR [FIRST COUNT FRAMES] [MAX_MB]: records scene-kit
// sessions through the trace writer with the native core (the recording
// host of the tests), and prints the pieces written.
#include <cstdio>
#include <cstdlib>

#include "recording_host.h"

int main(int argc, char** argv) {
    if (argc != 2 && argc != 5 && argc != 6) {
        std::fprintf(stderr, "usage: pixtrel-record-scenes DIR [FIRST COUNT FRAMES] [MAX_MB]\n");
        return 2;
    }
    recording_options o;
    o.directory = argv[1];
    const uint32_t first = argc >= 5 ? static_cast<uint32_t>(std::atoi(argv[2])) : 0;
    const uint32_t count = argc >= 5 ? static_cast<uint32_t>(std::atoi(argv[3])) : scene_kit_scene_total();
    const uint32_t frames = argc >= 5 ? static_cast<uint32_t>(std::atoi(argv[4])) : 3;
    if (argc == 6) o.max_bytes = static_cast<uint64_t>(std::atoi(argv[5])) << 20;
    if (first + count > scene_kit_scene_total()) {
        std::fprintf(stderr, "pixtrel-record-scenes: there are %u scenes\n", scene_kit_scene_total());
        return 2;
    }
    const auto pieces = record_scenes(o, first, count, frames);
    for (const auto& p : pieces) std::printf("%s\n", p.c_str());
    return pieces.empty() ? 1 : 0;
}
