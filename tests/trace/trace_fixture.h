// The trace tests' fixture: a scratch folder, sessions of the scene kit
// recorded into it by the debug library (trace_scene_recorder, another
// process), their pieces in order, and replays into the plug-in in this
// process through the replay engine, or through the replay tool.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "replay.h"
#include "support/run_command.h"

class trace_test : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/pixtrel-trace-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf " + dir).c_str()); }

    // The pieces in the folder, in the order they were written.
    std::vector<std::string> piece_paths() const {
        std::vector<std::string> names;
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d)) {
                const std::string name = e->d_name;
                if (name.size() > 8 && name.compare(name.size() - 8, 8, ".pxtrace") == 0) names.push_back(dir + "/" + name);
            }
            closedir(d);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // Records scenes first .. first + count - 1, `frames` each, with the
    // recorder's options; the first piece ("" when none was written).
    std::string record(uint32_t first, uint32_t count, uint32_t frames, const std::string& options = "") {
        int status = -1;
        const std::string out = run_command(std::string(PIXTREL_SCENE_RECORDER) + " " + dir + " " + std::to_string(first) +
                                                " " + std::to_string(count) + " " + std::to_string(frames) + " " + options,
                                            status);
        EXPECT_EQ(status, 0) << out;
        pieces = piece_paths();
        return pieces.empty() ? "" : pieces.front();
    }
    replay_status verify(const std::string& path, replay_summary& s, std::string& message, bool compare = false) {
        replay_options options;
        options.compare = compare;
        return replay_trace(path.c_str(), options, s, message);
    }
    // The replay tool with these arguments.
    std::string tool(const std::string& arguments, int& status) const {
        return run_command(std::string(PIXTREL_REPLAY) + " " + arguments, status);
    }
    std::string dir;
    std::vector<std::string> pieces;
};
