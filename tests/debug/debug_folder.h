// A fresh debug folder for a test of the native debug library: made at
// construction, named to the library through PIXTREL_DEBUG_DIR, removed
// afterwards.
#pragma once

#include <cstdlib>
#include <string>

#include <unistd.h>

struct debug_test_folder {
    std::string path;
    debug_test_folder() {
        char pattern[] = "/tmp/pixtrel-debug-test-XXXXXX";
        if (mkdtemp(pattern) != nullptr) path = pattern;
        setenv("PIXTREL_DEBUG_DIR", path.c_str(), 1);
    }
    ~debug_test_folder() {
        if (!path.empty()) std::system(("rm -rf " + path).c_str());
    }
    debug_test_folder(const debug_test_folder&) = delete;
    debug_test_folder& operator=(const debug_test_folder&) = delete;
};
