// Handing over on Windows: the other form runs as a child with this
// process's standard streams (the C runtime's spawn passes them), and its
// exit status becomes this one's.
#include "hand_over.h"

#include <process.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "plugin_library.h"

namespace {

// One argument as the child's C runtime splits its command line back into
// arguments: quoted when it holds a blank or a quote or is empty, a quote
// escaped with a backslash, and the backslashes before a quote (or before
// the closing one) doubled.
std::string quoted(const std::string& arg) {
    if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) return arg;
    std::string out = "\"";
    size_t backslashes = 0;
    for (const char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, '\\');
    return out + "\"";
}

} // namespace

int run_beside(const char* tool, char** argv, std::string& error) {
    const std::string path = program_directory() + tool;
    std::vector<std::string> args{quoted(path)};
    for (char** a = argv + 1; *a != nullptr; ++a) args.push_back(quoted(*a));
    std::vector<const char*> pointers;
    for (const std::string& a : args) pointers.push_back(a.c_str());
    pointers.push_back(nullptr);
    std::fflush(stdout);
    std::fflush(stderr);
    const intptr_t status = _spawnv(_P_WAIT, path.c_str(), pointers.data());
    if (status == -1) {
        error = path + " cannot be run (" + std::strerror(errno) + ")";
        return -1;
    }
    return static_cast<int>(status);
}
