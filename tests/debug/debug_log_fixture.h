// The fixture of the debug build's native tests that read its log: a fresh
// debug folder per test with recording off, the test host as the plug-in's
// host, and the finding IDs the log holds.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "debug_folder.h"
#include "pixtrel/pixtrel.h"
#include "support/fixture.h"
#include "ui/settings.h"

// A fresh debug folder per test, recording off: the log is what is checked.
class debug_log_test : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::make_unique<debug_test_folder>();
        ASSERT_FALSE(folder->path.empty());
        setenv("PIXTREL_TRACE", "0", 1);
        gpu_settings = settings_start_values;
        make_surface(host.surface, host.surface_pixels, 240, 160);
        host.window = &host.surface;
        host.irq_function = test_host_irq;
        current_host = &host;
    }
    void TearDown() override {
        gpu_close(); // ends whatever session is open (and may itself be a finding)
        current_host = nullptr;
        gpu_settings = settings_start_values;
        folder.reset();
    }
    std::string log() const {
        std::ifstream in(folder->path + "/pixtrel-debug.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The IDs on finding lines, and how many finding lines there are.
    std::multiset<std::string> finding_ids() const {
        std::multiset<std::string> ids;
        std::istringstream in(log());
        for (std::string line; std::getline(in, line);) {
            const auto colon = line.find(": frame ");
            if (colon != std::string::npos && line.compare(0, 8, "summary:") != 0) ids.insert(line.substr(0, colon));
        }
        return ids;
    }
    void start() {
        ASSERT_EQ(gpu_init(test_host_query), 1);
        ASSERT_EQ(gpu_reset(), 1);
    }
    uint8_t* io() const { return reinterpret_cast<uint8_t*>(gpu_get(0x206)) + PIXTREL_IO; }
    void lines(int count) {
        for (int i = 0; i < count; ++i) {
            gpu_hblank();
            gpu_advance_line();
        }
    }
    std::unique_ptr<debug_test_folder> folder;
    test_host host;
};
