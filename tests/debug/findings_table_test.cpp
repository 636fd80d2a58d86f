// The findings table: its numbers are fixed for good (a trace names a
// finding by its number), and docs/debug-build.md lists it row for row.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "debug/findings.h"

namespace {

// Every finding there has been, with the number traces have stored for it
// since.  A new finding is added here with a new number; none is changed.
const std::map<std::string, uint32_t> numbers_in_traces = {
    {"call-before-init", 0},      {"lines-before-reset", 1}, {"call-after-close", 2},
    {"init-twice", 3},            {"unload-without-close", 4}, {"hblank-twice", 5},
    {"advance-without-hblank", 6}, {"concurrent-call", 7},     {"query-abi", 8},
    {"irq-abi", 9},               {"entry-direction-flag", 10}, {"host-wrote-vcount", 11},
    {"host-wrote-status", 12},    {"no-window", 13},         {"bad-window", 14},
    {"no-irq-function", 15},      {"small-window", 16},
};

TEST(findings_table, every_finding_keeps_the_number_traces_know_it_by) {
    std::set<uint32_t> numbers;
    for (const finding_kind& k : finding_kinds) {
        const auto known = numbers_in_traces.find(k.name);
        ASSERT_NE(known, numbers_in_traces.end()) << k.name << " has no number in the table of this test";
        EXPECT_EQ(k.number, known->second) << k.name << " renumbered: old traces would name another finding";
        EXPECT_TRUE(numbers.insert(k.number).second) << k.name << " shares its number";
        EXPECT_EQ(finding_kind_of(k.number), &k) << k.name;
        EXPECT_LT(k.number, finding_number_limit) << k.name;
    }
    for (const auto& [name, number] : numbers_in_traces) {
        const finding_kind* k = finding_kind_of(number);
        ASSERT_NE(k, nullptr) << name << " (" << number << ") left the table";
        EXPECT_EQ(k->name, name);
    }
    EXPECT_EQ(finding_kind_of(finding_number_limit), nullptr);
}

struct doc_row {
    std::string number;
    std::string id;
};

// The rows of the findings table in docs/debug-build.md: number, then the
// ID in backquotes.
std::vector<doc_row> documented_findings() {
    std::ifstream in(PIXTREL_SOURCE_DIR "/docs/debug-build.md");
    std::vector<doc_row> rows;
    bool in_table = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("| number | ID |", 0) == 0) {
            in_table = true;
            continue;
        }
        if (!in_table || line.rfind("|---", 0) == 0) continue;
        if (line.rfind("| ", 0) != 0) break;
        std::vector<std::string> cells;
        std::istringstream cut(line.substr(1));
        for (std::string cell; std::getline(cut, cell, '|');) {
            const auto first = cell.find_first_not_of(' ');
            const auto last = cell.find_last_not_of(' ');
            cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
        }
        std::string id = cells.size() > 1 ? cells[1] : "";
        if (id.size() >= 2 && id.front() == '`' && id.back() == '`') id = id.substr(1, id.size() - 2);
        rows.push_back({cells.empty() ? "" : cells[0], id});
    }
    return rows;
}

TEST(findings_table, is_the_debug_build_pages_table_row_for_row) {
    const std::vector<doc_row> rows = documented_findings();
    ASSERT_EQ(rows.size(), finding_kind_count) << "docs/debug-build.md's findings table";
    for (std::size_t k = 0; k < finding_kind_count; ++k) {
        EXPECT_EQ(rows[k].id, finding_kinds[k].name) << "row " << k + 1;
        EXPECT_EQ(rows[k].number, std::to_string(finding_kinds[k].number)) << finding_kinds[k].name;
    }
}

} // namespace
