/*
 * Turns the bytes of a 32-bit Windows image into plain structures, with reads that give 0 rather
 * than run past the end. read_pe_file comes first: it loads the bytes and fills the directory
 * addresses and the sections. The other readers take that result and turn image addresses into
 * file offsets through offset_of, so they find nothing without the sections. They don't look at
 * the image's own error, and they set their error argument on failure but never clear it, so the
 * caller passes in an empty string.
 */
#include "pe_file.h"

#include <fstream>
#include <iterator>

namespace {

// The size is compared with what is left after `at`, since at + size could wrap. Of 100 bytes, at
// 98 and size 4 fail because only 2 are left.
bool fits(const pe_file& f, uint64_t at, uint64_t size) { return at <= f.bytes.size() && size <= f.bytes.size() - at; }

// Little-endian. Outside the file it gives 0, so a caller that must tell this from a stored 0 asks
// fits first.
uint16_t u16(const pe_file& f, uint64_t at) { return fits(f, at, 2) ? uint16_t(f.bytes[at] | f.bytes[at + 1] << 8) : 0; }
// All four bytes are checked together, so a value cut by the end of the file reads as 0 and not as
// its low half.
uint32_t u32(const pe_file& f, uint64_t at) { return fits(f, at, 4) ? uint32_t(u16(f, at) | uint32_t(u16(f, at + 2)) << 16) : 0; }

// The file offset of an address of the loaded image, or -1 outside every
// section's data.
int64_t offset_of(const pe_file& f, uint32_t rva) {
    // The bound is the data stored in the file, not the size in memory. With address 0x1000,
    // raw_offset 0x400 and raw_size 0x200, 0x1010 gives 0x410 and 0x1200 gives -1.
    for (const pe_file::section& s : f.sections)
        if (rva >= s.address && rva - s.address < s.raw_size) return int64_t(s.raw_offset) + (rva - s.address);
    return -1;
}

// A NUL-terminated byte string at `rva`; false if it runs off its section.
bool string_at(const pe_file& f, uint32_t rva, std::string& out) {
    int64_t at = offset_of(f, rva);
    if (at < 0) return false;
    out.clear();
    while (fits(f, uint64_t(at), 1)) {
        if (f.bytes[at] == 0) return true;
        out += char(f.bytes[at++]);
    }
    return false;
}

// A UTF-16 string of the version resource, narrowed: its texts are ASCII.
std::string narrow(const pe_file& f, uint64_t at, uint64_t end, uint64_t& after) {
    // `after` is set two bytes past the stop, which skips the NUL: "AB" at 100 has its NUL at 104
    // and gives 106. Without a NUL it lands beyond `end`, and read_block then refuses the block.
    std::string s;
    while (at + 2 <= end && u16(f, at) != 0) {
        const uint16_t c = u16(f, at);
        s += c < 0x80 ? char(c) : '?';
        at += 2;
    }
    after = at + 2;
    return s;
}

// Rounds the distance from `base`, not the file offset, because the resource itself may start
// anywhere. With base 0x402, 0x409 is 7 bytes in and becomes 0x40A.
uint64_t align4(uint64_t at, uint64_t base) { return base + ((at - base + 3) & ~uint64_t(3)); }

// One block of the version resource (length, value length, type, key,
// value, children), and its children in turn.
struct version_block {
    std::string key;
    // File offsets, the end exclusive; they are equal where the block has no value.
    uint64_t value = 0, value_end = 0;
    bool text = false;
    std::vector<version_block> children;
};

bool read_block(const pe_file& f, uint64_t at, uint64_t limit, uint64_t base, version_block& b, int depth) {
    const uint16_t length = u16(f, at);
    // A length of at least 6 also keeps the loop over children moving forward. Off the file the
    // length reads as 0 and fails here. read_version uses depths 0 to 3.
    if (length < 6 || at + length > limit || depth > 4) return false;
    const uint64_t end = at + length;
    const uint16_t value_length = u16(f, at + 2);
    b.text = u16(f, at + 4) == 1;
    uint64_t after = 0;
    b.key = narrow(f, at + 6, end, after);
    b.value = align4(after, base);
    // A text value's length counts its UTF-16 units, a binary one's bytes.
    b.value_end = b.value + (b.text ? 2 * uint64_t(value_length) : value_length);
    if (b.value_end > end) return false;
    // Fewer than 6 bytes left can't hold another header and are passed over.
    for (uint64_t child = align4(b.value_end, base); child + 6 <= end;) {
        version_block c;
        if (!read_block(f, child, end, base, c, depth + 1)) return false;
        child = align4(child + u16(f, child), base);
        b.children.push_back(std::move(c));
    }
    return true;
}

// The data entry of the first resource of `type`, following the first
// name and the first language: its file offset and size, or false.
bool find_resource(const pe_file& f, uint32_t type, uint64_t& at, uint32_t& size) {
    const int64_t root = offset_of(f, f.directory_rva[2]);
    if (f.directory_rva[2] == 0 || root < 0) return false;
    int64_t dir = root;
    for (int level = 0; level < 3; ++level) {
        // Named entries and numbered ones are counted apart but stand in one array, after the
        // 16-byte directory header.
        const uint32_t entries = uint32_t(u16(f, dir + 12)) + u16(f, dir + 14);
        bool found = false;
        for (uint32_t k = 0; k < entries && !found; ++k) {
            const uint64_t e = uint64_t(dir) + 16 + 8 * uint64_t(k);
            if (!fits(f, e, 8)) return false;
            if (level == 0 && u32(f, e) != type) continue;
            const uint32_t target = u32(f, e + 4);
            const bool subdirectory = (target & 0x80000000u) != 0;
            // The top bit marks a subdirectory. Levels 0 and 1 (type, name) must lead to one, and
            // level 2 (language) to a data entry.
            if (subdirectory != (level < 2)) return false;
            // Targets count from the root of the resource tree, not from the directory that holds
            // them.
            dir = root + (target & 0x7FFFFFFFu);
            found = true;
        }
        if (!found) return false;
    }
    // Unlike the targets in the tree, the data entry holds an image address, so it goes through
    // the sections.
    const int64_t data = offset_of(f, u32(f, uint64_t(dir)));
    size = u32(f, uint64_t(dir) + 4);
    if (data < 0 || !fits(f, uint64_t(data), size)) return false;
    at = uint64_t(data);
    return true;
}

} // namespace

pe_file read_pe_file(const std::string& path) {
    pe_file f;
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        f.error = "cannot open " + path;
        return f;
    }
    f.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    const uint32_t pe = u32(f, 0x3C);
    if (u16(f, 0) != 0x5A4D || !fits(f, pe, 24) || u32(f, pe) != 0x00004550) {
        f.error = path + ": no PE image";
        return f;
    }
    f.machine = u16(f, pe + 4);
    const uint16_t sections = u16(f, pe + 6);
    const uint16_t optional_size = u16(f, pe + 20);
    f.characteristics = u16(f, pe + 22);
    const uint64_t optional = pe + 24;
    if (u16(f, optional) != 0x10B || optional_size < 96 || !fits(f, optional, optional_size)) {
        f.error = path + ": not a 32-bit image";
        return f;
    }
    const uint32_t directories = u32(f, optional + 92);
    // Bounded by the array, by the declared count and by the optional header's size: 224 bytes
    // hold exactly 16 entries. Entries not read stay 0, which the readers take as an absent
    // directory.
    for (uint32_t k = 0; k < 16 && k < directories && 96 + 8 * (k + 1) <= optional_size; ++k) {
        f.directory_rva[k] = u32(f, optional + 96 + 8 * k);
        f.directory_size[k] = u32(f, optional + 100 + 8 * k);
    }
    const uint64_t table = optional + optional_size;
    if (!fits(f, table, 40 * uint64_t(sections))) {
        f.error = path + ": the section table runs past the file";
        return f;
    }
    for (uint16_t k = 0; k < sections; ++k) {
        const uint64_t s = table + 40 * uint64_t(k);
        // The section struct's order differs from the file's, which stores each size before its
        // address or offset.
        pe_file::section sec{u32(f, s + 12), u32(f, s + 8), u32(f, s + 20), u32(f, s + 16)};
        // Checked once here, so that an offset from offset_of lies inside the file.
        if (!fits(f, sec.raw_offset, sec.raw_size)) {
            f.error = path + ": a section's data runs past the file";
            return f;
        }
        f.sections.push_back(sec);
    }
    return f;
}

pe_exports read_exports(const pe_file& f, std::string& error) {
    pe_exports out;
    const int64_t dir = offset_of(f, f.directory_rva[0]);
    if (f.directory_rva[0] == 0 || dir < 0 || !fits(f, uint64_t(dir), 40)) {
        error = "no export directory";
        return out;
    }
    // Not fatal: the names are still read, so a result can come with an error.
    if (!string_at(f, u32(f, dir + 12), out.dll_name)) error = "the export directory's name is unreadable";
    out.functions = u32(f, dir + 20);
    const uint32_t names = u32(f, dir + 24);
    const int64_t name_table = offset_of(f, u32(f, dir + 32));
    // Without names the table's address has no meaning and isn't checked.
    if (names > 0 && (name_table < 0 || !fits(f, uint64_t(name_table), 4 * uint64_t(names)))) {
        error = "the export name table runs off its section";
        return out;
    }
    for (uint32_t k = 0; k < names; ++k) {
        std::string name;
        if (!string_at(f, u32(f, uint64_t(name_table) + 4 * k), name)) {
            error = "an export's name is unreadable";
            return out;
        }
        out.names.push_back(name);
    }
    return out;
}

std::vector<std::string> read_imports(const pe_file& f, std::string& error) {
    std::vector<std::string> out;
    int64_t d = offset_of(f, f.directory_rva[1]);
    if (f.directory_rva[1] == 0 || d < 0) {
        error = "no import directory";
        return out;
    }
    // Descriptors of 20 bytes, up to one whose name is 0.
    for (; fits(f, uint64_t(d), 20) && u32(f, d + 12) != 0; d += 20) {
        std::string name;
        if (!string_at(f, u32(f, d + 12), name)) {
            error = "an imported DLL's name is unreadable";
            return out;
        }
        out.push_back(name);
    }
    // The loop stops both at the closing descriptor and at the end of the file; this tells them
    // apart. The names found so far are still returned.
    if (!fits(f, uint64_t(d), 20)) error = "the import descriptors run off the file";
    return out;
}

pe_version read_version(const pe_file& f, std::string& error) {
    pe_version v;
    uint64_t at = 0;
    uint32_t size = 0;
    if (!find_resource(f, 16, at, size)) { // RT_VERSION
        error = "no version resource";
        return v;
    }
    version_block root;
    // The resource's start is both the first block and the base for alignment. The fixed part must
    // be exactly 52 bytes, which covers the fixed offsets read below.
    if (!read_block(f, at, at + size, at, root, 0) || root.key != "VS_VERSION_INFO" ||
        root.value_end - root.value != 52) {
        error = "the version resource is malformed";
        return v;
    }
    const uint64_t x = root.value;
    v.signature = u32(f, x);
    v.file_version_ms = u32(f, x + 8);
    v.file_version_ls = u32(f, x + 12);
    v.product_version_ms = u32(f, x + 16);
    v.product_version_ls = u32(f, x + 20);
    v.file_flags_mask = u32(f, x + 24);
    v.file_flags = u32(f, x + 28);
    v.file_os = u32(f, x + 32);
    v.file_type = u32(f, x + 36);
    for (const version_block& info : root.children) {
        for (const version_block& table : info.children) {
            if (info.key == "StringFileInfo") {
                for (const version_block& s : table.children) {
                    uint64_t after = 0;
                    // The length counts the terminating NUL where there is a text.
                    v.strings[table.key][s.key] =
                        s.value_end > s.value ? narrow(f, s.value, s.value_end, after) : std::string();
                }
            } else if (info.key == "VarFileInfo" && table.key == "Translation") {
                for (uint64_t t = table.value; t + 4 <= table.value_end; t += 4) v.translations.push_back(u32(f, t));
            }
        }
    }
    return v;
}
