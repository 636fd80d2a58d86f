// Handing over natively: the other form takes this process's place (execv),
// with this process's standard streams.
#include "hand_over.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int run_beside(const char* tool, char** argv, std::string& error) {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string path = n > 0 ? std::string(self, static_cast<size_t>(n)) : std::string(argv[0]);
    path.erase(path.find_last_of('/') + 1);
    path += tool;
    std::fflush(stdout);
    execv(path.c_str(), argv);
    error = path + " cannot be run (" + std::strerror(errno) + ")";
    return -1;
}
