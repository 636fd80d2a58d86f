// The file properties of pixtrel.dll, pixtrel-complete.dll and
// pixtrel-demo.exe, read as Windows reads them for the Version tab of a file's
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

struct expected_properties {
    const char* label; // in the test's name
    const char* file;
    const char* description;
    const char* internal_name;
    DWORD file_type;
};

constexpr expected_properties release_files[] = {
    {"dll", "pixtrel.dll", "Pixtrel display plug-in", "pixtrel", VFT_DLL},
    {"complete_dll", "pixtrel-complete.dll", "Pixtrel display plug-in, complete", "pixtrel-complete", VFT_DLL},
    {"demo", "pixtrel-demo.exe", "Pixtrel demo host", "pixtrel-demo", VFT_APP},
};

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

    const struct {
        const char* name;
        std::string value;
    } strings[] = {
        {"CompanyName", ""},
        {"FileDescription", e.description},
        {"FileVersion", PIXTREL_EXPECTED_VERSION},
        {"InternalName", e.internal_name},
        {"OriginalFilename", e.file},
        {"ProductName", "Pixtrel"},
        {"ProductVersion", PIXTREL_EXPECTED_VERSION},
    };
    for (const auto& s : strings) EXPECT_EQ(string_value(block, s.name), s.value) << e.file << ": " << s.name;
    const std::string copyright = string_value(block, "LegalCopyright");
    EXPECT_EQ(copyright.rfind("Copyright (C) ", 0), 0u) << copyright;
}

INSTANTIATE_TEST_SUITE_P(release, file_properties, ::testing::ValuesIn(release_files),
                         [](const ::testing::TestParamInfo<expected_properties>& info) {
                             return std::string(info.param.label);
                         });

} // namespace
