// Sessions of the native debug library driven as real emulators drive it
// (tests/support/host_behaviours.h, one row a behaviour): the host writes
// between the calls, at every line, in V-blank and inside its answer to the
// frame-end notice, and its interrupt function only raises the interrupt.
// Each session's trace, every piece of it, verifies with the replay tool,
// into the plug-in that recorded it, with every picture it can check equal.
// Built into both debug twins' test programs (PIXTREL_COMPLETE_TWIN for the
// complete one).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include <dirent.h>

#include "debug_folder.h"
#include "pixtrel/headless.h"
#include "pixtrel/pixtrel.h"
#include "support/host_behaviours.h"
#include "support/run_command.h"
#include "ui/resource.h"
#include "ui/settings.h"

namespace host_behaviours {
// Failures name the row, not its bytes.
void PrintTo(const behaviour& b, std::ostream* os) { *os << b.name; }
} // namespace host_behaviours

namespace {

namespace hb = host_behaviours;

// ------------------------------------------------------------- the host

struct emulator {
    const hb::behaviour* row = nullptr;
    uint8_t* memory = nullptr;
    uint32_t frame = 0;
    std::vector<uint32_t> pixels = std::vector<uint32_t>(240 * 160);
    pixtrel_surface surface = {240, 160, nullptr, 0, 0, 0, 0};
    void hblank() { gpu_hblank(); }
    void advance() { gpu_advance_line(); }
};
emulator* current = nullptr;

// Only raises the interrupt: the game's handler runs after the call.
void PIXTREL_FASTCALL raise_irq(uint8_t, uint8_t, uint32_t) {}

pixtrel_value PIXTREL_STDCALL answer(int32_t kind, int32_t code, pixtrel_value, pixtrel_value) {
    emulator& e = *current;
    if (kind == 0 && code == 0x500) return reinterpret_cast<pixtrel_value>(&e.surface);
    if (kind == 0 && code == 0) return reinterpret_cast<pixtrel_value>(&raise_irq);
    if (kind == 1 && code == 0x203 && e.row->in_notice != nullptr && e.memory != nullptr)
        e.row->in_notice(e.memory, e.frame);
    return 0;
}

std::vector<std::string> pieces_in(const std::string& folder) {
    std::vector<std::string> found;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* entry = readdir(d)) {
            const std::string name = entry->d_name;
            if (name.size() > 8 && name.compare(name.size() - 8, 8, ".pxtrace") == 0) found.push_back(folder + "/" + name);
        }
        closedir(d);
    }
    std::sort(found.begin(), found.end()); // by piece number
    return found;
}

// A number printed after `label` in the tool's output, or -1.
long number_after(const std::string& out, const std::string& label) {
    const std::size_t at = out.find(label);
    return at == std::string::npos ? -1 : std::strtol(out.c_str() + at + label.size(), nullptr, 10);
}

class host_behaviour : public ::testing::TestWithParam<hb::behaviour> {};

// The complete plug-in fills line 0's sprites at line 227's H-blank.
#ifdef PIXTREL_COMPLETE_TWIN
constexpr bool reads_ahead = true;
#else
constexpr bool reads_ahead = false;
#endif

TEST_P(host_behaviour, records_a_trace_that_verifies_into_its_plugin) {
    const hb::behaviour& row = GetParam();
    // A session an earlier test left open (a call with no gpu_close after
    // it) ends here, before this test's folder is named: this one's
    // session, and its trace, begin with gpu_init.
    gpu_close();
    debug_test_folder folder;
    ASSERT_FALSE(folder.path.empty());
    unsetenv("PIXTREL_TRACE");
    if (row.max_mb != 0) setenv("PIXTREL_TRACE_MAX_MB", std::to_string(row.max_mb).c_str(), 1);
    gpu_settings = settings_start_values;

    emulator e;
    e.row = &row;
    e.surface.pixels = e.pixels.data();
    current = &e;
    ASSERT_EQ(gpu_init(answer), 1);
    pixtrel_headless_dialog_select(static_cast<int32_t>(row.frameskip));
    pixtrel_headless_dialog_set_check(IDC_LIMIT_FPS, 0);
    pixtrel_headless_dialog_click(1);
    ASSERT_EQ(gpu_config(nullptr), 0);
    ASSERT_EQ(gpu_reset(), 1);
    e.memory = reinterpret_cast<uint8_t*>(gpu_get(0x206));
    ASSERT_NE(e.memory, nullptr);
    hb::build_scene(e.memory);
    // V-blank and H-blank interrupts on, as a game has them.
    scene_kit::put16(e.memory, PIXTREL_IO + scene_kit::io_dispstat, 0x18);
    scene_kit::put16(e.memory, PIXTREL_IO + scene_kit::io_ie, 0x03);
    for (e.frame = 0; e.frame < row.frames; ++e.frame) hb::run_frame(row, e.memory, e.frame, e);
    gpu_close();
    current = nullptr;
    unsetenv("PIXTREL_TRACE_MAX_MB");
    gpu_settings = settings_start_values;

    const std::vector<std::string> pieces = pieces_in(folder.path);
    ASSERT_FALSE(pieces.empty());
    if (row.max_mb != 0) {
        EXPECT_GE(pieces.size(), 2u) << "the cap cut the session into pieces";
    }
    long frames_seen = 0;
    for (const std::string& piece : pieces) {
        SCOPED_TRACE(piece);
        int status = -1;
        const std::string info = run_command(std::string(PIXTREL_REPLAY) + " info " + piece, status);
        ASSERT_EQ(status, 0) << info;
        const long first = number_after(info, "starts at:        frame ");
        const std::string out = run_command(std::string(PIXTREL_REPLAY) + " verify " + piece, status);
        EXPECT_EQ(status, 0) << out;
        const long frames = number_after(out, ".pxtrace: ");
        ASSERT_GE(first, 0) << info;
        ASSERT_GT(frames, 0) << out;
        const uint32_t checked =
            hb::pictures_checked(row, static_cast<uint32_t>(first), static_cast<uint32_t>(first + frames), reads_ahead);
        EXPECT_NE(out.find(std::to_string(frames) + " frames replayed, " + std::to_string(checked) + " pictures match"),
                  std::string::npos)
            << out;
        const bool unchecked_expected = hb::first_unchecked(row, static_cast<uint32_t>(first), reads_ahead);
        EXPECT_EQ(out.find("not checked") != std::string::npos, unchecked_expected) << out;
        EXPECT_EQ(out.find("differ"), std::string::npos) << out;
        frames_seen += frames;
    }
    // The cap deletes no piece at these sizes: every frame is in one.
    EXPECT_EQ(frames_seen, static_cast<long>(row.frames));
}

INSTANTIATE_TEST_SUITE_P(rows, host_behaviour, ::testing::ValuesIn(hb::rows),
                         [](const ::testing::TestParamInfo<hb::behaviour>& info) { return std::string(info.param.name); });

} // namespace
