// Running a program of the build from a native test, as a user runs it from
// a shell.
#pragma once

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <string>

// Runs a shell command; its standard output and error, and its exit status
// (-1 where it did not exit).
inline std::string run_command(const std::string& command, int& status) {
    std::string out;
    status = -1;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr) return out;
    std::array<char, 512> chunk{};
    while (std::fgets(chunk.data(), chunk.size(), p) != nullptr) out += chunk.data();
    const int raw = pclose(p);
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}
