// The debug build's system operations on 32-bit Windows.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "platform/debug_platform.h"
#include "platform/platform.h"

namespace {

// The memory block, allocated write-watched (zero-filled, as VirtualAlloc
// gives it), or from LocalAlloc as in the plug-in when the system cannot
// watch it.  The plug-in's other allocations are its own (platform_win32.cpp).
// pt_debug_written_pages has room for the pages of 256 KiB.
constexpr std::size_t watched_bytes = 0x40000;
void* watched_block = nullptr;

} // namespace

void* pt_alloc_memory_block(std::size_t bytes) {
    if (watched_block == nullptr && bytes <= watched_bytes) {
        watched_block = VirtualAlloc(nullptr, bytes, MEM_RESERVE | MEM_COMMIT | MEM_WRITE_WATCH, PAGE_READWRITE);
        if (watched_block != nullptr) return watched_block;
    }
    return pt_alloc_zeroed(bytes);
}

void pt_free_memory_block(void* block) {
    if (block != nullptr && block == watched_block) {
        VirtualFree(block, 0, MEM_RELEASE);
        watched_block = nullptr;
        return;
    }
    pt_free(block);
}

void pt_debug_written_pages(const void* block, std::size_t bytes, const uint8_t* watched, uint8_t* dirty) {
    const std::size_t pages = bytes / pt_debug_page_size;
    if (block == nullptr || block != watched_block) {
        std::memcpy(dirty, watched, pages);
        return;
    }
    std::memset(dirty, 0, pages);
    // Asked without resetting, which costs no change of page protection;
    // only the written pages asked about are watched afresh.
    void* written[watched_bytes / pt_debug_page_size];
    ULONG_PTR count = pages;
    DWORD granularity = 0;
    if (GetWriteWatch(0, const_cast<void*>(block), bytes, written, &count, &granularity) != 0) {
        std::memcpy(dirty, watched, pages);
        return;
    }
    const auto base = reinterpret_cast<uintptr_t>(block);
    for (ULONG_PTR i = 0; i < count; ++i) {
        const std::size_t page = (reinterpret_cast<uintptr_t>(written[i]) - base) / pt_debug_page_size;
        if (page < pages && watched[page]) dirty[page] = 1;
    }
    // Reset in runs of neighbouring pages, before the caller compares them:
    // a write that comes after the comparison is seen next time.
    for (std::size_t page = 0; page < pages;) {
        if (!dirty[page]) {
            ++page;
            continue;
        }
        std::size_t end = page;
        while (end < pages && dirty[end]) ++end;
        ResetWriteWatch(static_cast<uint8_t*>(const_cast<void*>(block)) + page * pt_debug_page_size,
                        (end - page) * pt_debug_page_size);
        page = end;
    }
}

bool pt_debug_env(const char* name, char* out, std::size_t size) {
    const DWORD n = GetEnvironmentVariableA(name, out, static_cast<DWORD>(size));
    return n > 0 && n < size;
}

bool pt_debug_module_folder(char* out, std::size_t size) {
    HMODULE self = nullptr;
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(&pt_debug_module_folder), &self))
        return false;
    const DWORD n = GetModuleFileNameA(self, out, static_cast<DWORD>(size));
    if (n == 0 || n >= size) return false;
    char* slash = std::strrchr(out, '\\');
    if (slash == nullptr) return false;
    *slash = '\0';
    return true;
}

bool pt_debug_host_path(char* out, std::size_t size) {
    const DWORD n = GetModuleFileNameA(nullptr, out, static_cast<DWORD>(size));
    return n > 0 && n < size;
}

bool pt_debug_make_folder(const char* path) {
    if (CreateDirectoryA(path, nullptr)) return true;
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

char pt_debug_separator() { return '\\'; }

bool pt_debug_append(const char* path, const char* text, std::size_t length) {
    HANDLE file = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(file, text, static_cast<DWORD>(length), &written, nullptr);
    CloseHandle(file);
    return ok && written == length;
}

void pt_debug_output(const char* text) { OutputDebugStringA(text); }

void pt_debug_local_time(char* out, std::size_t size) {
    SYSTEMTIME t;
    GetLocalTime(&t);
    std::snprintf(out, size, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                  t.wSecond);
}

int64_t pt_debug_unix_time() {
    FILETIME f;
    GetSystemTimeAsFileTime(&f);
    const uint64_t ticks = (static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
    // 100-ns ticks since 1601.
    return static_cast<int64_t>(ticks / 10000000ull) - 11644473600ll;
}

uint32_t pt_debug_thread_id() { return GetCurrentThreadId(); }
