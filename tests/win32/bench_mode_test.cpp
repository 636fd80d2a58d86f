// pixtrel-demo --bench, run as a user runs it: it operates the DLL's settings
// dialog for every configuration it measures (it stops with an error when a
// dialog does not read back as wanted) and prints one row per scene.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

#include "debug_dll.h"
#include "demo_process.h"
#include "plugin_library.h"
#include "support/plugin_dlls.h"

namespace {

// The frames-per-second column of the row that starts with `name`, or -1.
double fps_of(const std::string& out, const std::string& name) {
    std::size_t at = 0;
    while ((at = out.find(name, at)) != std::string::npos) {
        if ((at == 0 || out[at - 1] == '\n') && out[at + name.size()] == ' ') break;
        at += name.size();
    }
    if (at == std::string::npos) return -1;
    const char* p = out.c_str() + at + name.size();
    char* end = nullptr;
    std::strtol(p, &end, 10);        // frames
    std::strtod(end, &end);          // microseconds a frame
    return std::strtod(end, nullptr); // frames per second
}

// Both plug-ins: the dialog is found by its place (the thread in gpu_config),
// not by the caption, which names the plug-in.
class bench_mode : public ::testing::TestWithParam<const char*> {};

TEST_P(bench_mode, operates_the_dialog_and_reports_every_scene) {
    const scratch_dir dir("pixtrel-bench-test-");
    const run_result r =
        run_demo("--dll \"" + program_directory() + GetParam() + "\" --bench --frames 4", dir, nullptr, 120000);
    ASSERT_TRUE(r.started);
    ASSERT_TRUE(r.finished) << r.out << r.err;
    EXPECT_EQ(r.exit_code, 0u) << r.out << r.err;
    for (const char* row : {"loaded_tiled", "brightness_fade", "tiled_16", "mode3", "mode4_affine", "mode4_mosaic",
                            "mode5_affine", "loaded_tiled, conversion on", "skipped frame (frameskip 5)",
                            "loaded_tiled, frameskip 5 (average)"})
        EXPECT_GT(fps_of(r.out, row), 0) << row << "\n" << r.out;
    EXPECT_EQ((r.out + r.err).find("could not be operated"), std::string::npos) << r.out << r.err;
}

// The last column of the row that starts with `name`, or -1.
double last_column_of(const std::string& out, const std::string& name) {
    const std::size_t at = out.find("\n" + name + " ");
    if (at == std::string::npos) return -1;
    const std::size_t end = out.find('\n', at + 1);
    const std::string row = out.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    return std::strtod(row.c_str() + row.find_last_of(' ') + 1, nullptr);
}

// The demo's scenes in the comparison are driven as the demo drives them:
// their V-blank handlers run between the line calls, so mode 3's plasma is
// drawn anew every frame and the debug DLL's trace grows by it (about 19 KB
// a frame deflated, over 60 MB a minute), where a scene left standing
// would grow it by a fraction of a megabyte.
TEST(bench_mode_comparison, drives_the_demo_scenes_with_their_vblank_handlers) {
    const debug_folder folder(true); // the debug DLL records into it
    const run_result r = run_demo(std::string("--bench --dll \"") + program_directory() + classic_debug.file +
                                      "\" --against \"" + program_directory() + classic_plugin.file + "\" --frames 30",
                                  folder.dir, nullptr, 120000);
    ASSERT_TRUE(r.started);
    ASSERT_TRUE(r.finished) << r.out << r.err;
    EXPECT_EQ(r.exit_code, 0u) << r.out << r.err;
    EXPECT_GT(last_column_of(r.out, "Mode 3"), 20.0) << "trace MB a minute\n" << r.out;
    EXPECT_GT(last_column_of(r.out, "Mode 5"), 10.0) << "trace MB a minute\n" << r.out;
}

INSTANTIATE_TEST_SUITE_P(dlls, bench_mode, ::testing::Values(classic_plugin.file, complete_plugin.file),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.index == 0 ? "plugin" : "complete");
                         });

} // namespace
