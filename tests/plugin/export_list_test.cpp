// The export list against what is written out beside it: pixtrel.def, which
// names the DLL's exports and their stdcall decorations, the table of
// docs/host-interface.md and the trace's export numbers in
// docs/trace-format.md.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "plugin/export_list.h"

namespace {

std::vector<std::string> lines_of(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

TEST(export_list, is_the_def_file_line_for_line) {
    const std::vector<std::string> def = lines_of(PIXTREL_SOURCE_DIR "/src/plugin/pixtrel.def");
    std::vector<std::string> expected = {"LIBRARY pixtrel.dll", "EXPORTS"};
    for (const plugin_export& e : plugin_exports)
        expected.push_back(std::string("    ") + e.name + " = " + e.name + "@" + std::to_string(e.argument_bytes));
    EXPECT_EQ(def, expected);
}

// The first cells of the table that begins with "| export |", without their
// backquotes.
std::vector<std::string> documented_exports() {
    std::vector<std::string> names;
    bool in_table = false;
    for (const std::string& line : lines_of(PIXTREL_SOURCE_DIR "/docs/host-interface.md")) {
        if (line.rfind("| export |", 0) == 0) {
            in_table = true;
            continue;
        }
        if (!in_table || line.rfind("|---", 0) == 0) continue;
        if (line.rfind("| ", 0) != 0) break;
        const std::string cell = line.substr(2, line.find(" |", 2) - 2);
        names.push_back(cell.size() >= 2 && cell.front() == '`' ? cell.substr(1, cell.size() - 2) : cell);
    }
    return names;
}

TEST(export_list, is_the_host_interface_pages_table_in_its_order) {
    std::vector<std::string> expected;
    for (const plugin_export& e : plugin_exports) expected.push_back(e.name);
    EXPECT_EQ(documented_exports(), expected);
}

// The paragraph of docs/trace-format.md that begins with "Exports:", as
// (number, name) pairs: "0 `gpu_init`, 1 `gpu_reset`, ...".
std::vector<std::pair<int, std::string>> exports_in_the_trace_format() {
    std::string paragraph;
    for (const std::string& line : lines_of(PIXTREL_SOURCE_DIR "/docs/trace-format.md")) {
        if (paragraph.empty() && line.rfind("Exports:", 0) != 0) continue;
        if (line.empty()) break;
        paragraph += line + " ";
    }
    std::vector<std::pair<int, std::string>> pairs;
    const std::regex pair("([0-9]+) `([a-z_]+)`");
    for (std::sregex_iterator m(paragraph.begin(), paragraph.end(), pair), end; m != end; ++m)
        pairs.emplace_back(std::stoi((*m)[1]), (*m)[2]);
    return pairs;
}

TEST(export_list, numbers_the_exports_as_the_trace_format_page_does) {
    std::vector<std::pair<int, std::string>> expected;
    for (const plugin_export& e : plugin_exports) expected.emplace_back(e.number, e.name);
    EXPECT_EQ(exports_in_the_trace_format(), expected);
}

} // namespace
