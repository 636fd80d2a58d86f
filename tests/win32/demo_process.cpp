/*
 * Runs a program from the test's directory with its output sent to files in a scratch folder, then
 * returns the exit code and the text. run_program creates the files, starts the process, lets the
 * caller act on it, waits, and only then reads the files back. The scratch folder must outlive the
 * run and removes itself with its files at the end.
 */
#include "demo_process.h"

#include <set>

#include "plugin_library.h"

// Sharing for writing lets a file be read while another process still has it open. A file that
// cannot be opened gives an empty string, the same as an empty one.
std::string read_file(const std::string& path) {
    std::string text;
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                           nullptr);
    if (f == INVALID_HANDLE_VALUE) return text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(f, buffer, sizeof buffer, &got, nullptr) && got > 0) text.append(buffer, got);
    CloseHandle(f);
    return text;
}

scratch_dir::scratch_dir(const char* prefix) {
    // Unique within the process too: several may exist within one tick.
    static int made = 0;
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    path = std::string(temp) + prefix + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(GetTickCount()) +
           "-" + std::to_string(++made);
    CreateDirectoryA(path.c_str(), nullptr);
}

scratch_dir::~scratch_dir() {
    // The folder must be emptied first, because RemoveDirectoryA fails on one with content.
    // Subfolders are not listed by files() and so would keep it in place.
    for (const std::string& f : files("*")) DeleteFileA((path + "\\" + f).c_str());
    RemoveDirectoryA(path.c_str());
}

std::vector<std::string> scratch_dir::files(const char* pattern) const { return files_in(path, pattern); }

std::vector<std::string> files_in(const std::string& dir, const char* pattern) {
    // The set puts the names in sorted order, whatever order the file system reports.
    std::set<std::string> sorted;
    WIN32_FIND_DATAA fd;
    HANDLE h = FindFirstFileA((dir + "\\" + pattern).c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) return {};
    do {
        if ((fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) sorted.insert(fd.cFileName);
    } while (FindNextFileA(h, &fd));
    FindClose(h);
    return std::vector<std::string>(sorted.begin(), sorted.end());
}

run_result run_program(const char* program, const std::string& args, const scratch_dir& dir, output_streams streams,
                       const std::function<void(const PROCESS_INFORMATION&)>& while_running, DWORD timeout_ms) {
    run_result r;
    // TRUE makes the handles inheritable, which the child needs to write to them.
    SECURITY_ATTRIBUTES sa = {sizeof sa, nullptr, TRUE};
    const bool together = streams == output_streams::together;
    const std::string out_path = dir.path + "\\" + program + "-stdout.txt";
    const std::string err_path = dir.path + "\\" + program + "-stderr.txt";
    HANDLE out = CreateFileA(out_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
    HANDLE err = together ? out : CreateFileA(err_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &sa, CREATE_ALWAYS, 0, nullptr);
    STARTUPINFOA si = {};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = out;
    si.hStdError = err;
    PROCESS_INFORMATION pi = {};
    std::string command = "\"" + program_directory() + program + ".exe\" " + args;
    r.started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi) != 0;
    CloseHandle(out);
    if (!together) CloseHandle(err);
    if (!r.started) return r;
    // The timeout starts only after this callback returns, so time spent in it is not counted.
    if (while_running) while_running(pi);
    r.finished = WaitForSingleObject(pi.hProcess, timeout_ms) == WAIT_OBJECT_0;
    if (!r.finished) TerminateProcess(pi.hProcess, 99);
    GetExitCodeProcess(pi.hProcess, &r.exit_code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    r.out = read_file(out_path);
    // With both streams in one file, everything is in r.out and r.err stays empty.
    if (!together) r.err = read_file(err_path);
    return r;
}

run_result run_demo(const std::string& args, const scratch_dir& dir,
                    const std::function<void(const PROCESS_INFORMATION&)>& while_running, DWORD timeout_ms) {
    return run_program("pixtrel-demo", args, dir, output_streams::apart, while_running, timeout_ms);
}
