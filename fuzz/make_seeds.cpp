// Writes the fuzzers' seed corpora: <dir>/frame/<name> and
// <dir>/dialog/<name>, one file per seed program (seed_programs.h), and
// <dir>/complete_differential/<name>, line 80 of each of the complete
// renderer's feature scenes (its registers, OAM and palettes; the video RAM
// is the target's background).  Each frame and dialog program is run through
// its checks first; a seed that fails is reported and not written.
//
//   fuzz_seeds <dir>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "complete_line_program.h"
#include "complete_scenes.h"
#include "dialog_program.h"
#include "frame_program.h"
#include "seed_programs.h"

namespace {

// Both the write and the close must succeed for true to come back. Buffered bytes may reach the
// disk only at fclose, so a full disk can show up there, and fclose is the left operand of && so
// that the file is closed even after a short write.
bool write_file(const std::string& path, const uint8_t* bytes, size_t size) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

// Line 80 of a complete scene as the complete differential target's input.
std::vector<uint8_t> complete_seed(const complete_scenes::scene& scene) {
    std::vector<uint8_t> block(complete_scenes::block_size);
    complete_scenes::build_scene(scene, block.data());
    const complete_line_input in = complete_scenes::line_input(block.data(), 80);
    // The input is laid out in a fixed order: 88 register bytes, four single bytes, 16 bytes of
    // affine counters and 1024 bytes of OAM, 1132 in all, then the palette records.
    std::vector<uint8_t> bytes(block.begin() + complete_program::io, block.begin() + complete_program::io + 88);
    // Must match the line passed to line_input above, since the counters appended below were taken
    // for that line.
    bytes.push_back(80);
    bytes.push_back(shown_all);
    bytes.push_back(0);
    bytes.push_back(0);
    // Each counter goes out as four bytes, low byte first: 0x00012345 becomes 45 23 01 00. The
    // cast to unsigned makes the shift of a negative counter plain bit movement.
    for (const int32_t counter : {in.affine_x[0], in.affine_y[0], in.affine_x[1], in.affine_y[1]})
        for (int32_t k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(counter) >> (8 * k)));
    bytes.insert(bytes.end(), block.begin() + complete_program::oam, block.begin() + complete_program::oam + 1024);
    // A record's length is a single byte, so the palettes are split into pieces of at most 255
    // bytes, each behind a five-byte header holding its offset low byte first. The second piece
    // starts at 255 (FF 00), the third at 510 (FE 01), and the last carries whatever remains.
    for (uint32_t at = 0; at < complete_program::palettes_size; at += 255) {
        const uint32_t length = complete_program::palettes_size - at < 255 ? complete_program::palettes_size - at : 255;
        bytes.insert(bytes.end(), {0, static_cast<uint8_t>(at), static_cast<uint8_t>(at >> 8), 0,
                                   static_cast<uint8_t>(length)});
        bytes.insert(bytes.end(), block.begin() + complete_program::palettes + at,
                     block.begin() + complete_program::palettes + at + length);
    }
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus dir>\n", argv[0]);
        return 2;
    }
    const std::string root = argv[1];
    // The results of mkdir are ignored, so a rerun over existing directories works. A directory
    // that could not be made shows up later, when write_file fails and is counted.
    mkdir(root.c_str(), 0755);
    mkdir((root + "/frame").c_str(), 0755);
    mkdir((root + "/dialog").c_str(), 0755);
    int failures = 0;

    for (const pixtrel_fuzz::seed_program& seed : pixtrel_fuzz::frame_seeds) {
        std::vector<uint8_t> bytes(1 << 16);
        pixtrel_fuzz::program_writer w{bytes.data(), bytes.size()};
        seed.build(w);
        // This has to come before the resize, which would otherwise grow the vector with zeros and
        // let an overlong program through.
        if (w.size > bytes.size()) {
            std::fprintf(stderr, "frame seed %s: too long\n", seed.name);
            ++failures;
            continue;
        }
        bytes.resize(w.size);
        // Both ways of checking: everything compared, and the page guard the
        // fuzzer uses.
        double ms[2] = {};
        bool ok = true;
        pixtrel_fuzz::frame_runner runner;
        // A failure in the first pass skips the second, leaving ms[1] at 0 and the runner holding
        // the failure text for the report.
        for (int guard = 0; guard < 2 && ok; ++guard) {
            // A fresh runner for each pass keeps state from the compared run out of the guarded
            // one.
            runner = pixtrel_fuzz::frame_runner{};
            const auto start = std::chrono::steady_clock::now();
            ok = runner.run(bytes.data(), bytes.size(), {guard == 1, false});
            ms[guard] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
        std::printf("frame/%-28s %5zu bytes %4d lines %8.2f ms compared %8.2f ms guarded %s%s\n", seed.name,
                    bytes.size(), runner.lines_run, ms[0], ms[1], ok ? "ok" : "FAILED: ", ok ? "" : runner.failure);
        if (!ok || !write_file(root + "/frame/" + seed.name, bytes.data(), bytes.size())) ++failures;
    }

    for (const pixtrel_fuzz::dialog_seed& seed : pixtrel_fuzz::dialog_seeds) {
        pixtrel_fuzz::dialog_runner runner;
        // The seed's array is a fixed 40 bytes, so size decides how much of it is run and written.
        const bool ok = runner.run(seed.bytes, seed.size);
        std::printf("dialog/%-27s %5zu bytes %d dialogs %s%s\n", seed.name, seed.size, runner.dialogs_opened,
                    ok ? "ok" : "FAILED: ", ok ? "" : runner.failure);
        if (!ok || !write_file(root + "/dialog/" + seed.name, seed.bytes, seed.size)) ++failures;
    }
    mkdir((root + "/complete_differential").c_str(), 0755);
    // These seeds are not run here, so only a failed write counts against them.
    for (uint32_t k = 0; k < complete_scenes::feature_scene_count; ++k) {
        const complete_scenes::scene& scene = complete_scenes::feature_scenes[k];
        const std::vector<uint8_t> bytes = complete_seed(scene);
        std::printf("complete_differential/%-20s %5zu bytes\n", scene.name, bytes.size());
        if (!write_file(root + "/complete_differential/" + scene.name, bytes.data(), bytes.size())) ++failures;
    }
    return failures == 0 ? 0 : 1;
}
