// The debug DLL, pixtrel-debug.dll, as the tests load it: from the program's
// directory, writing into a scratch folder of the test's own, its log read
// back and split into its parts.
//
// The log: each session opens with a header whose first line starts with
// "== Pixtrel (debug) " (or "== Pixtrel (complete, debug) "), followed by "host: ", "processor: ", "settings: "
// and "trace: " lines; a finding is one line
//   <id>: frame F, line L, call N: <what was wrong>; <how to fix>
// and a session ends with "summary: <id>: <count>" per ID seen (or
// "summary: no findings") and the alignment, x87 and thread lines.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "demo_process.h"
#include "dll_host.h"

inline constexpr const char* debug_dll_name = classic_debug.file;

// The DLLs that must draw the same pictures: the plug-in and its debug twin.
inline constexpr const char* every_dll[] = {classic_plugin.file, classic_debug.file};

// Either debug twin.
bool is_debug_dll(const std::string& name);
// "plugin", "debug", "complete" or "complete_debug": the DLL in a test's name.
std::string dll_label(const std::string& name);

struct finding_line {
    std::string id;
    uint32_t frame = 0;
    int32_t line = 0;
    uint64_t call = 0;
    std::string text; // the whole line
};

struct debug_log {
    std::vector<std::string> lines;
    int headers = 0;
    std::vector<finding_line> findings;
    // Lines shaped "<word>: ..." that are neither header, summary nor a
    // finding in the format above.
    std::vector<std::string> malformed;

    std::set<std::string> ids() const;
    int findings_of(const std::string& id) const;
    // The largest count a summary gives `id`; -1 when no summary names it.
    long summary_count(const std::string& id) const;
    // Every stack alignment (mod 16) the summaries list.
    std::set<int> alignments() const;
    bool has_line(const std::string& line) const;
};

debug_log parse_debug_log(const std::string& text);
// Every line of the log, for failure messages.
std::string as_text(const debug_log& log);

// A scratch folder the debug DLL writes into: PIXTREL_DEBUG_DIR names it and
// PIXTREL_TRACE=0 switches recording off (unless `trace`), from construction
// to destruction, in this process and the processes it starts.
struct debug_folder {
    scratch_dir dir{"pixtrel-debug-test-"};
    explicit debug_folder(bool trace = false);
    ~debug_folder();
    debug_folder(const debug_folder&) = delete;
    debug_folder& operator=(const debug_folder&) = delete;
    std::string log_path() const { return dir.path + "\\pixtrel-debug.log"; }
    debug_log log() const { return parse_debug_log(read_file(log_path())); }
};

// Loads `name` (one of every_dll) from the program's directory.
bool load_dll(pixtrel_dll& dll, const std::string& name);

// Fails the test unless the log has a session and no finding line.
void expect_no_findings(const debug_log& log, const std::string& what);
