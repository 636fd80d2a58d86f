// The file properties of every release binary (the four DLLs, the demo and
// the replay tool), read as Windows reads them for the Version tab of a file's
// Properties: GetFileVersionInfo and VerQueryValue.  All carry the project's
// version (passed in from CMake as PIXTREL_EXPECTED_VERSION), numerically and
// as text.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "plugin_library.h"
#include "support/plugin_dlls.h"

namespace {

// The version resource of a file, empty if it has none.
std::vector<char> version_info(const std::string& path) {
    DWORD handle = 0;
    const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    std::vector<char> block(size);
    if (size == 0 || !GetFileVersionInfoA(path.c_str(), 0, size, block.data())) block.clear();
    return block;
}

// One string of the block "040904E4" (U.S. English, code page 1252); a
// value that is missing reads as "<missing>", unlike an empty one.
std::string string_value(std::vector<char>& block, const char* name) {
    void* value = nullptr;
    UINT length = 0;
    const std::string key = std::string("\\StringFileInfo\\040904E4\\") + name;
    if (!VerQueryValueA(block.data(), key.c_str(), &value, &length)) return "<missing>";
    return length == 0 ? std::string() : std::string(static_cast<const char*>(value));
}

// A release file and what its properties must say.
struct expected_properties {
    std::string label; // in the test's name
    std::string file;
    std::string description;
    DWORD file_type;
};

std::vector<expected_properties> release_files() {
    std::vector<expected_properties> files;
    for (const plugin_dll& d : plugin_dlls) files.push_back({d.label, d.file, d.description, VFT_DLL});
    for (const release_program& p : release_programs) {
        std::string label = p.file;
        label = label.substr(label.find('-') + 1, label.find('.') - label.find('-') - 1);
        for (char& c : label) c = c == '-' ? '_' : c;
        files.push_back({label, p.file, p.description, VFT_APP});
    }
    return files;
}

class file_properties : public ::testing::TestWithParam<expected_properties> {};

TEST_P(file_properties, carry_the_project_version_and_the_release_strings) {
    const expected_properties& e = GetParam();
    std::vector<char> block = version_info(program_directory() + e.file);
    ASSERT_FALSE(block.empty()) << e.file << " has no version resource";

    unsigned major = 0, minor = 0, patch = 0;
    ASSERT_EQ(std::sscanf(PIXTREL_EXPECTED_VERSION, "%u.%u.%u", &major, &minor, &patch), 3);

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    EXPECT_EQ(fixed->dwFileVersionMS, (major << 16) | minor);
    EXPECT_EQ(fixed->dwFileVersionLS, patch << 16);
    EXPECT_EQ(fixed->dwProductVersionMS, (major << 16) | minor);
    EXPECT_EQ(fixed->dwProductVersionLS, patch << 16);
    EXPECT_EQ(fixed->dwFileFlags & fixed->dwFileFlagsMask, 0u) << "no debug, pre-release or patched flag";
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS_NT_WINDOWS32));
    EXPECT_EQ(fixed->dwFileType, e.file_type);

    // The one translation, which is where Windows looks the strings up.
    WORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                               &length));
    ASSERT_EQ(length, 4u);
    EXPECT_EQ(translation[0], 0x0409);
    EXPECT_EQ(translation[1], 1252);

    for (const version_string& s : expected_version_strings(e.file, e.description, PIXTREL_EXPECTED_VERSION))
        EXPECT_EQ(string_value(block, s.key), s.value) << e.file << ": " << s.key;
    const std::string copyright = string_value(block, "LegalCopyright");
    EXPECT_EQ(copyright.rfind("Copyright (C) ", 0), 0u) << copyright;
}

INSTANTIATE_TEST_SUITE_P(release, file_properties, ::testing::ValuesIn(release_files()),
                         [](const ::testing::TestParamInfo<expected_properties>& info) {
                             return info.param.label;
                         });

} // namespace
