// A 32-bit Windows image read from its file, as a linker or a file browser
// reads it: no loader, no platform header, so that the DLLs built for
// Windows can be checked on any machine.  Every offset is checked against
// the file before it is read; a malformed image gives an error, not a
// crash.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct pe_file {
    std::vector<uint8_t> bytes;
    uint16_t machine = 0;
    uint16_t characteristics = 0;
    std::string error; // empty for an image that reads

    struct section {
        uint32_t address, size, raw_offset, raw_size;
    };
    std::vector<section> sections;
    uint32_t directory_rva[16] = {};
    uint32_t directory_size[16] = {};
};

// Reads `path`; error says what is wrong with it.
pe_file read_pe_file(const std::string& path);

struct pe_exports {
    std::string dll_name;
    uint32_t functions = 0;
    std::vector<std::string> names;
};
// The export directory; error set where it is missing or malformed.
pe_exports read_exports(const pe_file& image, std::string& error);

// The names of the DLLs the image imports from, as written.
std::vector<std::string> read_imports(const pe_file& image, std::string& error);

// The version resource (RT_VERSION): the fixed part's fields and the
// strings of each string table, by table ("040904E4") and key.
struct pe_version {
    uint32_t signature = 0, file_version_ms = 0, file_version_ls = 0, product_version_ms = 0,
             product_version_ls = 0, file_flags_mask = 0, file_flags = 0, file_os = 0, file_type = 0;
    std::vector<uint32_t> translations; // language in the low half, code page in the high
    std::map<std::string, std::map<std::string, std::string>> strings;
};
pe_version read_version(const pe_file& image, std::string& error);
