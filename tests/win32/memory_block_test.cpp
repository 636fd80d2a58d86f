// The memory block as each DLL allocates it: the debug DLL asks for it by
// name and gets it write-watched, so that GetWriteWatch tells which of its
// pages the host wrote; pixtrel.dll allocates it as any other block.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "debug_dll.h"
#include "dll_host.h"

namespace {

HWND block_window = nullptr;

uint32_t __stdcall query(int32_t kind, int32_t code, uint32_t, uint32_t) {
    if (kind == 0 && code == 0x500) return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(block_window));
    return 0;
}

TEST(memory_block, is_write_watched_in_the_debug_dll_only) {
    if (block_window == nullptr) block_window = create_host_window(240, 160);
    for (const char* name : every_dll) {
        debug_folder folder; // the debug DLL's log, recording off
        pixtrel_dll dll;
        ASSERT_TRUE(load_dll(dll, name)) << name;
        ASSERT_EQ(dll.init(query), 1) << name;
        ASSERT_EQ(dll.reset(), 1) << name;
        uint8_t* block = dll.memory();
        ASSERT_NE(block, nullptr) << name;
        constexpr uint32_t written = 0x5000; // a page of video RAM, as a host writes it
        block[written] = 0x5A;
        void* pages[0x40000 / 4096];
        ULONG_PTR count = sizeof pages / sizeof pages[0];
        ULONG page_size = 0;
        const bool watched = GetWriteWatch(0, block, 0x40000, pages, &count, &page_size) == 0;
        EXPECT_EQ(watched, is_debug_dll(name)) << name;
        if (watched) {
            EXPECT_NE(std::find(pages, pages + count, block + written), pages + count)
                << name << ": the page the host wrote is not reported";
        }
        dll.close();
        dll.unload();
    }
}

} // namespace
