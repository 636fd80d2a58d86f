// pixtrel-demo --bench, run as a user runs it: it operates the DLL's settings
// dialog for every configuration it measures (it stops with an error when a
// dialog does not read back as wanted) and prints one row per scene.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <string>

#include "plugin_library.h"

namespace {

struct bench_run {
    bool finished = false;
    DWORD exit_code = 0;
    std::string out;
};

// Runs the demo with `args`, its standard output going to a temporary file.
bench_run run_demo(const std::string& args) {
    bench_run r;
    char temp[MAX_PATH], file[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    GetTempFileNameA(temp, "pxb", 0, file);
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    HANDLE out = CreateFileA(file, GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = out;
    si.hStdError = out;
    PROCESS_INFORMATION pi = {};
    std::string command = "\"" + program_directory() + "pixtrel-demo.exe\" " + args;
    const bool started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
    CloseHandle(out);
    if (started) {
        r.finished = WaitForSingleObject(pi.hProcess, 300000) == WAIT_OBJECT_0;
        if (!r.finished) TerminateProcess(pi.hProcess, 99);
        GetExitCodeProcess(pi.hProcess, &r.exit_code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    HANDLE in = CreateFileA(file, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    char buffer[4096];
    DWORD got = 0;
    while (in != INVALID_HANDLE_VALUE && ReadFile(in, buffer, sizeof buffer, &got, nullptr) && got > 0)
        r.out.append(buffer, got);
    if (in != INVALID_HANDLE_VALUE) CloseHandle(in);
    DeleteFileA(file);
    return r;
}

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

TEST(bench_mode, operates_the_dialog_and_reports_every_scene) {
    const bench_run r = run_demo("--bench --frames 4");
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exit_code, 0u) << r.out;
    for (const char* row : {"loaded_tiled", "brightness_fade", "tiled_16", "mode3", "mode4_affine", "mode4_mosaic",
                            "mode5_affine", "loaded_tiled, conversion on", "skipped frame (frameskip 5)",
                            "loaded_tiled, frameskip 5 (average)"})
        EXPECT_GT(fps_of(r.out, row), 0) << row << "\n" << r.out;
    EXPECT_EQ(r.out.find("could not be operated"), std::string::npos) << r.out;
}

} // namespace
