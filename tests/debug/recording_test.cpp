// The debug build's recording, natively: sessions recorded by the debug
// library replay and verify with the replay tool, whether the host writes
// video memory between frames or between the lines of a frame.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dirent.h>
#include <unistd.h>

#include "../scenes/scene_kit.h"
#include "debug_folder.h"
#include "pixtrel/headless.h"
#include "pixtrel/pixtrel.h"
#include "support/fixture.h"
#include "support/run_command.h"
#include "ui/resource.h"
#include "ui/settings.h"

namespace {

class recording_test : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder.path.empty());
        unsetenv("PIXTREL_TRACE");
        gpu_settings = settings_start_values;
        make_surface(host.surface, host.surface_pixels, 240, 160);
        host.window = &host.surface;
        host.irq_function = test_host_irq;
        current_host = &host;
        ASSERT_EQ(gpu_init(test_host_query), 1);
        // The frame limit off, as a fast host has it.
        pixtrel_headless_dialog_set_check(IDC_LIMIT_FPS, 0);
        pixtrel_headless_dialog_click(1);
        ASSERT_EQ(gpu_config(nullptr), 0);
        ASSERT_EQ(gpu_reset(), 1);
        memory = reinterpret_cast<uint8_t*>(gpu_get(0x206));
    }
    void TearDown() override {
        current_host = nullptr;
        gpu_settings = settings_start_values;
    }
    // The one piece the session left.
    std::string piece() const {
        std::string found;
        DIR* d = opendir(folder.path.c_str());
        if (d == nullptr) return found;
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name.size() > 8 && name.compare(name.size() - 8, 8, ".pxtrace") == 0) found = folder.path + "/" + name;
        }
        closedir(d);
        return found;
    }
    std::string verify(int& status) const { return run_command(std::string(PIXTREL_REPLAY) + " verify " + piece(), status); }
    void line() {
        gpu_hblank();
        gpu_advance_line();
    }
    debug_test_folder folder;
    test_host host;
    uint8_t* memory = nullptr;
};

// Video RAM rewritten between frames only: every picture is checked.
TEST_F(recording_test, a_host_that_writes_between_frames_replays_exactly) {
    scene_kit::scenes[0].build(memory);
    for (int frame = 0; frame < 6; ++frame) {
        for (int l = 0; l < 228; ++l) line();
        memory[0x4000 + frame] ^= 0x5A; // tile data of the loaded scene
    }
    gpu_close();
    int status = -1;
    const std::string out = verify(status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("6 frames replayed, 6 pictures match the recording"), std::string::npos) << out;
    EXPECT_EQ(out.find("not checked"), std::string::npos) << out;
}

// Video RAM rewritten between the lines of every frame: the first frame is
// recorded out of order (and left unchecked), every later one exactly.
TEST_F(recording_test, a_host_that_writes_between_lines_is_watched_line_by_line) {
    scene_kit::scenes[3].build(memory); // mode 3: each row read from video RAM as it is drawn
    for (int frame = 0; frame < 4; ++frame) {
        for (int l = 0; l < 228; ++l) {
            line();
            // The next row's first pixel, just before it is drawn.
            if (l + 1 < 160) memory[(l + 1) * 480] = static_cast<uint8_t>(frame * 16 + l);
        }
    }
    gpu_close();
    int status = -1;
    const std::string out = verify(status);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("4 frames replayed, 3 pictures match the recording"), std::string::npos) << out;
    EXPECT_NE(out.find("note: 1 pictures not checked"), std::string::npos) << out;
}

} // namespace
