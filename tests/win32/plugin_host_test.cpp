// The DLL as an emulator loads it: export and import tables, start-up, the
// memory block, the fastcall interrupt requests and one frame of timing, of
// both plug-ins.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "dll_host.h"
#include "plugin/export_list.h"

// The interrupt function, written in assembly so that it checks the calling
// convention itself rather than trusting the compiler's idea of fastcall:
// it records ECX, EDX and the stack argument and removes that argument with
// `ret $4`.  A caller that passed the arguments differently, or cleaned the
// stack itself, would read back wrong values or lose its stack balance.
extern "C" {
// Entry n holds the registers and stack argument of request n. The index wraps at 512, so a flood
// of requests overwrites old entries instead of running past the arrays. C linkage gives the names
// the single leading underscore that the assembly uses.
volatile uint32_t irq_ecx[512];
volatile uint32_t irq_edx[512];
volatile uint32_t irq_stack[512];
volatile uint32_t irq_count;
// On 32-bit x86 this fastcall function is decorated as @recording_irq@12, for three arguments of
// four bytes each; the assembly label has to match it exactly.
void __fastcall recording_irq(uint8_t bit, uint8_t ie_low, uint32_t vector);
}

// EBX must be preserved for the caller, while EAX is free to use. After the push, the saved EBX is
// at 0(%esp), the return address at 4 and the vector at 8, so another push would shift that last
// offset.
asm(".text\n"
    ".globl @recording_irq@12\n"
    "@recording_irq@12:\n"
    "    pushl %ebx\n"
    "    movl _irq_count, %ebx\n"
    "    andl $511, %ebx\n"
    "    movl %ecx, _irq_ecx(,%ebx,4)\n"
    "    movl %edx, _irq_edx(,%ebx,4)\n"
    "    movl 8(%esp), %eax\n"
    "    movl %eax, _irq_stack(,%ebx,4)\n"
    "    incl _irq_count\n"
    "    popl %ebx\n"
    "    ret $4\n");

namespace {

HWND test_window = nullptr;
std::vector<std::pair<int32_t, int32_t>> notices;

// Called by the DLL: kind 0 asks for a value and gets the window, the interrupt function or 0, and
// kind 1 is a notice that is recorded for the tests. Handles and addresses fit the 32-bit result
// because the process is 32-bit.
uint32_t __stdcall query(int32_t kind, int32_t code, uint32_t value, uint32_t zero) {
    (void)zero;
    if (kind == 0 && code == 0x500) return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(test_window));
    if (kind == 0 && code == 0) return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&recording_irq));
    if (kind == 1) notices.emplace_back(code, static_cast<int32_t>(value));
    return 0;
}

// The lambda takes unsigned char because tolower is undefined for negative values other than EOF.
// Import tables may spell a DLL's name in either case.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// A module handle is the base address of the mapped image, so header offsets and relative
// addresses can be added to it directly.
const IMAGE_NT_HEADERS* nt_headers(HMODULE module) {
    const auto* base = reinterpret_cast<const uint8_t*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    return reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
}

class plugin_host : public ::testing::TestWithParam<plugin_dll> {
protected:
    // Loads the DLL but does not start it: each test calls init and reset itself, and close at its
    // end. A failed assertion here skips the test body.
    void SetUp() override {
        if (test_window == nullptr) test_window = create_host_window(480, 340);
        ASSERT_TRUE(dll.load(GetParam().file)) << GetParam().file << " or one of its exports is missing";
        notices.clear();
        irq_count = 0;
    }
    void TearDown() override { dll.unload(); }
    pixtrel_dll dll;
};

TEST_P(plugin_host, exports_exactly_the_eight_functions_undecorated) {
    const auto* base = reinterpret_cast<const uint8_t*>(dll.module);
    const auto* nt = nt_headers(dll.module);
    ASSERT_EQ(nt->FileHeader.Machine, IMAGE_FILE_MACHINE_I386);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
    ASSERT_NE(dir.VirtualAddress, 0u);
    const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
    std::set<std::string> names;
    const auto* name_rvas = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
    for (DWORD i = 0; i < exports->NumberOfNames; ++i) names.insert(reinterpret_cast<const char*>(base + name_rvas[i]));
    std::set<std::string> expected;
    for (const plugin_export& e : plugin_exports) expected.insert(e.name);
    EXPECT_EQ(names, expected);
    // The names alone would miss a function exported by ordinal only, so the size of the address
    // table is checked too.
    EXPECT_EQ(exports->NumberOfFunctions, plugin_export_count);
}

TEST_P(plugin_host, imports_only_system_dlls) {
    const auto* base = reinterpret_cast<const uint8_t*>(dll.module);
    const auto* nt = nt_headers(dll.module);
    const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    ASSERT_NE(dir.VirtualAddress, 0u);
    const std::set<std::string> allowed(std::begin(allowed_imports), std::end(allowed_imports));
    std::set<std::string> imported;
    // The descriptor table carries no count; an entry whose Name is 0 ends it.
    for (const auto* d = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + dir.VirtualAddress); d->Name != 0;
         ++d)
        imported.insert(lower(reinterpret_cast<const char*>(base + d->Name)));
    // Checked in both directions: nothing outside the allowed list, and nothing missing from the
    // required one.
    for (const std::string& name : imported) EXPECT_TRUE(allowed.count(name)) << "unexpected import " << name;
    for (const char* name : required_imports) EXPECT_TRUE(imported.count(name)) << name;
}

TEST_P(plugin_host, starts_resets_and_answers_queries) {
    ASSERT_EQ(dll.init(query), 1);
    EXPECT_EQ(dll.get(0x601), 0u);
    uint8_t* memory = dll.memory();
    ASSERT_NE(memory, nullptr);
    // Dirties the whole block so that the zeros found after reset must have been written by reset.
    std::memset(memory, 0x77, 0x40000);
    ASSERT_EQ(dll.reset(), 1);
    for (uint32_t i = 0; i < 0x40000; ++i) {
        // The first byte of each 8-byte entry from 0x20000 to 0x203FF is 160, one past the last
        // visible row. So 0x20008 must hold 160 and 0x20009 must hold 0.
        const bool oam_y = i >= 0x20000 && i < 0x20400 && (i % 8) == 0;
        ASSERT_EQ(memory[i], oam_y ? 160 : (i == 0x1D130 ? 0xFF : 0)) << i;
    }
    EXPECT_EQ(dll.get(0x201), 240u);
    EXPECT_EQ(dll.get(0x202), 160u);
    EXPECT_EQ(dll.get(0x204), 68u);
    EXPECT_STREQ(reinterpret_cast<const char*>(static_cast<uintptr_t>(dll.get(0x600))), GetParam().name);
    EXPECT_STREQ(reinterpret_cast<const char*>(static_cast<uintptr_t>(dll.get(0x700))),
                 "Blended 8 pixels in 0 clocks (0)\n");
    // The record is a pointer to the palette at 0x1C000 in the block, followed by a
    // BITMAPINFOHEADER in fields 1 to 10 and three colour masks in 11 to 13. It describes a 32 x
    // 16 bitmap, top-down because the height is -16, with 16 bits a pixel. Compression 3 is
    // BI_BITFIELDS, which is why masks follow: red in the low five bits, then green, then blue.
    const auto* record = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(dll.get(0x208)));
    uint32_t fields[14];
    std::memcpy(fields, record, sizeof fields);
    EXPECT_EQ(fields[0], static_cast<uint32_t>(reinterpret_cast<uintptr_t>(memory + 0x1C000)));
    EXPECT_EQ(fields[1], 40u);
    EXPECT_EQ(fields[2], 32u);
    EXPECT_EQ(static_cast<int32_t>(fields[3]), -16);
    EXPECT_EQ(fields[4], 1u | (16u << 16));
    EXPECT_EQ(fields[5], 3u);
    EXPECT_EQ(fields[11], 0x001Fu);
    EXPECT_EQ(fields[12], 0x03E0u);
    EXPECT_EQ(fields[13], 0x7C00u);
    dll.close();
}

TEST_P(plugin_host, one_frame_of_timing_with_fastcall_requests) {
    const plugin_dll& plugin = GetParam();
    ASSERT_EQ(dll.init(query), 1);
    ASSERT_EQ(dll.reset(), 1);
    uint8_t* io = dll.memory() + 0x1D000;
    io[0x004] = 0x18; // both interrupt enables
    // The two low bits enable the V-blank and H-blank requests. The whole byte, 0x43, must come
    // back as the second argument of every request.
    io[0x200] = 0x03 | 0x40;

    for (int line = 0; line < 228; ++line) {
        ASSERT_EQ(dll.get(0x200), static_cast<uint32_t>(line));
        ASSERT_EQ(io[0x006], line);
        // Taking the difference around hblank judges each line by itself, so a missing request and
        // a surplus one cannot cancel out over the frame.
        const uint32_t before = irq_count;
        dll.hblank();
        ASSERT_EQ(io[0x004] & 0x02, 0x02) << line;
        ASSERT_EQ(irq_count - before, line < plugin.hblank_requests ? 1u : 0u) << line;
        dll.advance_line();
        ASSERT_EQ(io[0x004] & 0x02, 0) << line;
        // The classic plug-in clears the V-blank flag at the wrap, the
        // complete one on entering line 227.
        const int vblank_end = plugin.vblank_line == 161 ? 228 : 227;
        // The check follows advance_line and so concerns line + 1. With vblank_line 161 the flag
        // must be set after loop values 160 to 226, and clear after 227, when the count wraps.
        const bool vblank = line + 1 >= plugin.vblank_line && line + 1 < vblank_end;
        ASSERT_EQ(io[0x004] & 0x01, vblank ? 1 : 0) << line;
    }
    // One request for each H-blank that makes one, plus the single V-blank request.
    ASSERT_EQ(irq_count, static_cast<uint32_t>(plugin.hblank_requests + 1));
    for (uint32_t i = 0; i < irq_count; ++i) {
        // Only the low byte is compared: a fastcall caller may leave anything in the upper bits of
        // a register that carries a uint8_t.
        const uint8_t bit = static_cast<uint8_t>(irq_ecx[i] & 0xFF);
        // Both plug-ins request the V-blank after line 159's H-blank (the
        // classic on entering 161, after line 160's H-blank which requests
        // nothing).
        EXPECT_EQ(bit, i == 160 ? 1 : 2) << "request " << i;
        EXPECT_EQ(irq_edx[i] & 0xFF, 0x43u) << "request " << i;
        EXPECT_EQ(irq_stack[i], 0x18u) << "request " << i;
    }
    EXPECT_EQ(dll.get(0x200), 0u);
    // The frame must produce exactly one 0x203 notice with value 0, however many other notices
    // arrive.
    ASSERT_EQ(std::count(notices.begin(), notices.end(), std::make_pair(0x203, 0)), 1);
    dll.close();
}

// The complete plug-in's VCOUNT match: requested with bit 4 in the same
// fastcall convention, after the V-blank request of the same line.
TEST(complete_plugin_host, the_vcount_request_is_a_fastcall_with_bit_4) {
    // This test stands outside the fixture, so it creates the window, clears the count and unloads
    // the DLL itself.
    if (test_window == nullptr) test_window = create_host_window(480, 340);
    pixtrel_dll dll;
    ASSERT_TRUE(dll.load(complete_plugin.file));
    irq_count = 0;
    ASSERT_EQ(dll.init(query), 1);
    ASSERT_EQ(dll.reset(), 1);
    uint8_t* io = dll.memory() + 0x1D000;
    io[0x004] = 0x28; // V-blank and VCOUNT interrupt enables
    io[0x005] = 160;  // the line to match
    io[0x200] = 0x05 | 0x80;
    // H-blank requests are left disabled, so the frame yields just two requests, and their array
    // positions prove the order.
    dll.frame();
    ASSERT_EQ(irq_count, 2u);
    EXPECT_EQ(irq_ecx[0] & 0xFF, 1u);
    EXPECT_EQ(irq_ecx[1] & 0xFF, 4u);
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(irq_edx[i] & 0xFF, 0x85u) << "request " << i;
        EXPECT_EQ(irq_stack[i], 0x18u) << "request " << i;
    }
    dll.close();
    dll.unload();
}

TEST_P(plugin_host, interrupt_function_from_gpu_set_is_used_at_once) {
    ASSERT_EQ(dll.init(query), 1);
    ASSERT_EQ(dll.reset(), 1);
    uint8_t* io = dll.memory() + 0x1D000;
    io[0x004] = 0x10;
    io[0x200] = 0x02;
    // Replaces the function that init obtained through query under the same code, 0.
    dll.set(0, 0, 0); // no interrupt function: nothing is requested
    dll.frame();
    EXPECT_EQ(irq_count, 0u);
    dll.set(0, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&recording_irq)), 0);
    dll.frame();
    // The count is not cleared between the frames, so requests saved up from the first one and
    // delivered late would make it too high. V-blank is not enabled, hence no extra one as in the
    // timing test.
    EXPECT_EQ(irq_count, static_cast<uint32_t>(GetParam().hblank_requests));
    dll.close();
}

// Runs every TEST_P above once for each profile, with the label as the test name's suffix; gtest
// needs these labels to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(plugins, plugin_host, ::testing::ValuesIn(plugin_profiles),
                         [](const ::testing::TestParamInfo<plugin_dll>& info) { return info.param.label; });

} // namespace
