// The demo host, pixtrel-demo.exe, started as a process by a test, and the
// scratch folders such tests write into.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// The whole contents of the file at `path`, empty if it cannot be read.
std::string read_file(const std::string& path);
// The names of the files in the folder `dir` that match `pattern`, sorted.
std::vector<std::string> files_in(const std::string& dir, const char* pattern);

// A scratch directory under the temporary directory, its name starting with
// `prefix`; removed with its files afterwards.
struct scratch_dir {
    std::string path;
    explicit scratch_dir(const char* prefix = "pixtrel-demo-test-");
    ~scratch_dir();
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;
    // The names of the files in it that match `pattern`, sorted.
    std::vector<std::string> files(const char* pattern) const;
};

struct run_result {
    bool started = false;
    bool finished = false;
    DWORD exit_code = 0;
    std::string out;
    std::string err;
};

// Which of a program's output streams go to one file.
enum class output_streams { apart, together };

// Runs `program` (an .exe beside this one) with `args`, its standard output
// and error going to files in `dir` (into `out` alone when `together`);
// `while_running` (if given) is called with the process once started.  It
// inherits this process's environment.  Killed after timeout_ms.
run_result run_program(const char* program, const std::string& args, const scratch_dir& dir, output_streams streams,
                       const std::function<void(const PROCESS_INFORMATION&)>& while_running, DWORD timeout_ms);

// Runs the demo from the program's directory with `args`, its standard
// output and error going to files in `dir`; `while_running` (if given) is
// called with the process once started.  The demo inherits this process's
// environment.  Killed after timeout_ms.
run_result run_demo(const std::string& args, const scratch_dir& dir,
                    const std::function<void(const PROCESS_INFORMATION&)>& while_running = nullptr,
                    DWORD timeout_ms = 300000);
