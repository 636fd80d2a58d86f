// The release binaries of a Win32 build (PIXTREL_WIN32_BUILD, the directory
// whose release-binaries.txt CMake wrote) read from their files on this
// machine, without running them: what a host's loader and a file browser
// read before any code of theirs runs.  The four DLLs export exactly the
// eight functions, undecorated, and import only system DLLs; every binary
// carries the project's version in its file properties.  The Win32 tests
// check the same through Windows where 32-bit programs run; this runs
// everywhere.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "dll_files/pe_file.h"
#include "plugin/export_list.h"
#include "support/plugin_dlls.h"

namespace {

// The trailing slash lets callers append a bare file name. With the variable unset the result is
// empty, so paths become relative to the working directory. The variable is read when a test runs,
// which is why the test parameters hold file names without a directory.
std::string build_dir() {
    const char* dir = std::getenv("PIXTREL_WIN32_BUILD");
    return dir != nullptr ? std::string(dir) + "/" : std::string();
}

// The files release-binaries.txt lists ("<target> <file>" a line).
std::set<std::string> listed_binaries() {
    // A list that cannot be opened raises no error here: the first extraction fails, the loop body
    // does not run, and the empty set then fails the comparison in the test below.
    std::ifstream in(build_dir() + "release-binaries.txt");
    std::set<std::string> files;
    std::string target, file;
    while (in >> target >> file) files.insert(file);
    return files;
}

// ASCII only, so the result does not depend on the locale: "KERNEL32.dll" becomes "kernel32.dll".
// Windows ignores case in DLL names, but the set lookups on imports do not.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

TEST(release_binaries, are_the_four_dlls_and_the_programs) {
    ASSERT_NE(std::getenv("PIXTREL_WIN32_BUILD"), nullptr) << "PIXTREL_WIN32_BUILD names no build directory";
    std::set<std::string> expected;
    for (const plugin_dll& d : plugin_dlls) expected.insert(d.file);
    for (const release_program& p : release_programs) expected.insert(p.file);
    EXPECT_EQ(listed_binaries(), expected) << build_dir() << "release-binaries.txt";
}

class dll_file : public ::testing::TestWithParam<plugin_dll> {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the bodies use image without
    // checking its error again.
    void SetUp() override {
        image = read_pe_file(build_dir() + GetParam().file);
        ASSERT_EQ(image.error, "");
    }
    pe_file image;
};

TEST_P(dll_file, is_a_32_bit_dll_that_exports_exactly_the_eight_functions_undecorated) {
    EXPECT_EQ(image.machine, 0x14C) << "IMAGE_FILE_MACHINE_I386";
    EXPECT_NE(image.characteristics & 0x2000, 0) << "IMAGE_FILE_DLL";
    std::string error;
    const pe_exports exports = read_exports(image, error);
    ASSERT_EQ(error, "");
    EXPECT_EQ(exports.dll_name, GetParam().file);
    std::set<std::string> expected;
    for (const plugin_export& e : plugin_exports) expected.insert(e.name);
    // Compared as whole strings, so a decorated name such as _gpu_config@4 does not pass for
    // gpu_config.
    EXPECT_EQ(std::set<std::string>(exports.names.begin(), exports.names.end()), expected);
    // The set above folds duplicates, so a repeated name shows only in this count. The function
    // count below also catches an export that has an ordinal but no name.
    EXPECT_EQ(exports.names.size(), plugin_export_count) << "each name once";
    EXPECT_EQ(exports.functions, plugin_export_count);
}

TEST_P(dll_file, imports_only_system_dlls) {
    std::string error;
    std::set<std::string> imported;
    // The range expression is evaluated once, before the first pass, so error is already final
    // when it is checked after the loop.
    for (const std::string& name : read_imports(image, error)) imported.insert(lower(name));
    ASSERT_EQ(error, "");
    const std::set<std::string> allowed(std::begin(allowed_imports), std::end(allowed_imports));
    // The two lists bound the imports from both sides: a DLL that is allowed but not required may
    // be present or absent.
    for (const std::string& name : imported) EXPECT_TRUE(allowed.count(name)) << "unexpected import " << name;
    for (const char* name : required_imports) EXPECT_TRUE(imported.count(name)) << name;
}

INSTANTIATE_TEST_SUITE_P(dlls, dll_file, ::testing::ValuesIn(plugin_dlls),
                         [](const ::testing::TestParamInfo<plugin_dll>& info) { return info.param.label; });

struct release_file {
    std::string file;
    std::string description;
    uint32_t file_type; // VFT_DLL 2, VFT_APP 1
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// release_file.
void PrintTo(const release_file& f, std::ostream* os) { *os << f.file; }

// Called while the parameterised tests are being set up, before a test body runs, so it draws on
// the two tables and not on the build directory.
std::vector<release_file> release_files() {
    std::vector<release_file> files;
    for (const plugin_dll& d : plugin_dlls) files.push_back({d.file, d.description, 2});
    for (const release_program& p : release_programs) files.push_back({p.file, p.description, 1});
    return files;
}

class file_properties : public ::testing::TestWithParam<release_file> {};

TEST_P(file_properties, carry_the_project_version_and_the_release_strings) {
    const release_file& e = GetParam();
    const pe_file image = read_pe_file(build_dir() + e.file);
    ASSERT_EQ(image.error, "");
    std::string error;
    const pe_version v = read_version(image, error);
    ASSERT_EQ(error, "") << e.file;

    unsigned major = 0, minor = 0, patch = 0;
    ASSERT_EQ(std::sscanf(PIXTREL_EXPECTED_VERSION, "%u.%u.%u", &major, &minor, &patch), 3);
    EXPECT_EQ(v.signature, 0xFEEF04BDu);
    // Each 32-bit half packs two 16-bit parts: version 1.2.3 gives 0x00010002 here and 0x00030000
    // in the low half, whose fourth part must be 0.
    EXPECT_EQ(v.file_version_ms, (major << 16) | minor);
    EXPECT_EQ(v.file_version_ls, patch << 16);
    EXPECT_EQ(v.product_version_ms, (major << 16) | minor);
    EXPECT_EQ(v.product_version_ls, patch << 16);
    // The mask says which flag bits are valid; a bit set outside it is ignored.
    EXPECT_EQ(v.file_flags & v.file_flags_mask, 0u) << "no debug, pre-release or patched flag";
    EXPECT_EQ(v.file_os, 0x40004u) << "VOS_NT_WINDOWS32";
    EXPECT_EQ(v.file_type, e.file_type);

    // The one translation, U.S. English in code page 1252, and its table.
    EXPECT_EQ(v.translations, std::vector<uint32_t>{(1252u << 16) | 0x0409u});
    // Must come before the next check, whose failure message dereferences the first entry of the
    // map.
    ASSERT_EQ(v.strings.size(), 1u);
    // The key is language then code page in hex, 0409 and 04E4 (1252), the reverse of the
    // translation value, 0x04E40409.
    ASSERT_EQ(v.strings.count("040904E4"), 1u) << v.strings.begin()->first;
    const std::map<std::string, std::string>& strings = v.strings.at("040904E4");
    for (const version_string& s : expected_version_strings(e.file, e.description, PIXTREL_EXPECTED_VERSION)) {
        const auto found = strings.find(s.key);
        ASSERT_NE(found, strings.end()) << e.file << ": no " << s.key;
        EXPECT_EQ(found->second, s.value) << e.file << ": " << s.key;
    }
    ASSERT_EQ(strings.count("LegalCopyright"), 1u) << e.file;
    // rfind with position 0 matches only at the start, so this is a prefix test and leaves the
    // rest of the text open.
    EXPECT_EQ(strings.at("LegalCopyright").rfind("Copyright (C) ", 0), 0u) << strings.at("LegalCopyright");
}

INSTANTIATE_TEST_SUITE_P(release, file_properties, ::testing::ValuesIn(release_files()),
                         [](const ::testing::TestParamInfo<release_file>& info) {
                             // GoogleTest accepts only letters, digits and underscores in a test
                             // name, so "a-b.dll" becomes "a_b_dll". Keeping the extension
                             // separates a DLL from a program with the same stem; names must stay
                             // unique after the replacement.
                             std::string label = info.param.file;
                             for (char& c : label)
                                 if (c == '-' || c == '.') c = '_';
                             return label;
                         });

} // namespace
