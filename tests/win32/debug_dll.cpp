/*
 * Turns the debug DLL's text log into data that the tests can query, and sets up the environment
 * in which such a log is written. parse_debug_log sorts the text line by line into session
 * headers, findings and malformed lines, and keeps every line as text too. The debug_log queries
 * then work on those lists, some on the parsed findings and others on the raw summary lines.
 * debug_folder changes process-wide environment variables, so it has to exist before the DLL reads
 * them.
 */
#include "debug_dll.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <sstream>

bool is_debug_dll(const std::string& name) {
    const plugin_dll* d = plugin_dll_of(name.c_str());
    return d != nullptr && d->is_debug();
}
std::string dll_label(const std::string& name) {
    const plugin_dll* d = plugin_dll_of(name.c_str());
    return d != nullptr ? d->label : "unknown_dll";
}

namespace {

bool starts_with(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The prefixes of the lines that are not findings.
constexpr const char* other_lines[] = {"host: ", "processor: ", "settings: ", "trace: ", "summary: "};

} // namespace

std::set<std::string> debug_log::ids() const {
    std::set<std::string> out;
    for (const finding_line& f : findings) out.insert(f.id);
    return out;
}

int debug_log::findings_of(const std::string& id) const {
    int n = 0;
    for (const finding_line& f : findings) n += f.id == id;
    return n;
}

// Gives the largest count when several sessions each wrote a summary, and -1 when no line fits.
// The number must end the line: for id no-window, "summary: no-window: 3" gives 3, while "summary:
// no-window: 3 times" is passed over.
long debug_log::summary_count(const std::string& id) const {
    const std::string prefix = "summary: " + id + ": ";
    long most = -1;
    for (const std::string& l : lines) {
        if (!starts_with(l, prefix.c_str())) continue;
        char* end = nullptr;
        const long n = std::strtol(l.c_str() + prefix.size(), &end, 10);
        if (end != l.c_str() + prefix.size() && *end == '\0' && n > most) most = n;
    }
    return most;
}

std::set<int> debug_log::alignments() const {
    const char* prefix = "summary: stack alignments at entry (mod 16):";
    std::set<int> out;
    for (const std::string& l : lines) {
        if (!starts_with(l, prefix)) continue;
        std::istringstream values(l.substr(std::string(prefix).size()));
        // Reading stops at the first token that is not an integer; the set merges repeats across
        // sessions.
        int v;
        while (values >> v) out.insert(v);
    }
    return out;
}

bool debug_log::has_line(const std::string& line) const {
    for (const std::string& l : lines)
        if (l == line) return true;
    return false;
}

debug_log parse_debug_log(const std::string& text) {
    // Group 2 is the repeated "-word" part of the id, so the numbers start at group 3: "no-window:
    // frame 12, line -1, call 40: a; b" gives id no-window, frame 12, line -1, call 40.
    static const std::regex finding(R"(^([a-z]+(-[a-z]+)*): frame (\d+), line (-?\d+), call (\d+): .+; .+$)");
    static const std::regex word_colon(R"(^[a-z][a-z0-9-]*: .*)");
    debug_log log;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) {
        // The dot in these patterns does not match a carriage return, so a CRLF line would fail
        // both of them.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        log.lines.push_back(l);
        bool header = false;
        for (const plugin_dll& t : debug_twins) header |= starts_with(l, ("== " + std::string(t.name) + " ").c_str());
        if (header) {
            log.headers += 1;
            continue;
        }
        // These prefixes also fit word_colon, so without this step "summary: no findings" would
        // count as malformed.
        bool other = false;
        for (const char* p : other_lines) other |= starts_with(l, p);
        if (other) continue;
        std::smatch m;
        if (std::regex_match(l, m, finding)) {
            finding_line f;
            f.id = m[1];
            f.frame = static_cast<uint32_t>(std::stoul(m[3]));
            f.line = std::stoi(m[4]);
            f.call = std::stoull(m[5]);
            f.text = l;
            log.findings.push_back(f);
        } else if (std::regex_match(l, word_colon)) {
            log.malformed.push_back(l);
        }
    }
    return log;
}

std::string as_text(const debug_log& log) {
    std::string out;
    for (const std::string& l : log.lines) out += "  | " + l + "\n";
    return out;
}

debug_folder::debug_folder(bool trace) {
    SetEnvironmentVariableA("PIXTREL_DEBUG_DIR", dir.path.c_str());
    // A null value removes the variable, so tracing is left at the DLL's default; "0" is set
    // otherwise.
    SetEnvironmentVariableA("PIXTREL_TRACE", trace ? nullptr : "0");
}

debug_folder::~debug_folder() {
    SetEnvironmentVariableA("PIXTREL_DEBUG_DIR", nullptr);
    SetEnvironmentVariableA("PIXTREL_TRACE", nullptr);
}

bool load_dll(pixtrel_dll& dll, const std::string& name) { return dll.load((program_directory() + name).c_str()); }

// The header check keeps an empty log from passing as one without findings.
void expect_no_findings(const debug_log& log, const std::string& what) {
    EXPECT_GE(log.headers, 1) << what << ": no session in the debug log";
    EXPECT_TRUE(log.findings.empty() && log.malformed.empty())
        << what << ": the debug DLL reported a well-behaved host:\n" << as_text(log);
    EXPECT_TRUE(log.has_line("summary: no findings")) << what << ": no summary line\n" << as_text(log);
}
