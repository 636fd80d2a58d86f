// The debug build's system operations in the native build.
#include <dlfcn.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/debug_platform.h"
#include "platform/platform.h"

namespace {

// The size includes the terminating NUL: "abc" needs 4 bytes. Text that does not fit is refused
// whole and out stays untouched.
bool copy_out(const char* text, char* out, std::size_t size) {
    const std::size_t n = std::strlen(text);
    if (n + 1 > size) return false;
    std::memcpy(out, text, n + 1);
    return true;
}

} // namespace

// A variable set to nothing counts as not set.
bool pt_debug_env(const char* name, char* out, std::size_t size) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' && copy_out(value, out, size);
}

// Finds the library by asking the loader which file holds this very function.
bool pt_debug_module_folder(char* out, std::size_t size) {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&pt_debug_module_folder), &info) == 0 || info.dli_fname == nullptr)
        return false;
    // The full path has to fit, file name included, although only the folder is kept.
    if (!copy_out(info.dli_fname, out, size)) return false;
    char* slash = std::strrchr(out, '/');
    if (slash == nullptr) return copy_out(".", out, size);
    *slash = '\0';
    return true;
}

bool pt_debug_host_path(char* out, std::size_t size) {
    // readlink adds no NUL, so one byte is held back for it; a longer path comes back cut.
    const ssize_t n = readlink("/proc/self/exe", out, size - 1);
    if (n <= 0) return false;
    out[n] = '\0';
    return true;
}

bool pt_debug_make_folder(const char* path) {
    // mkdir also fails when the folder exists, so stat decides then. Missing parent folders are
    // not made.
    if (mkdir(path, 0755) == 0) return true;
    struct stat s{};
    return stat(path, &s) == 0 && S_ISDIR(s.st_mode);
}

char pt_debug_separator() { return '/'; }

bool pt_debug_append(const char* path, const char* text, std::size_t length) {
    std::FILE* f = std::fopen(path, "ab");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(text, 1, length, f) == length;
    // fclose comes first in the condition so that the file is closed even after a short write. It
    // also flushes the buffer, so its failure means the text was not written.
    return std::fclose(f) == 0 && ok;
}

void pt_debug_output(const char* text) { (void)text; }

void pt_debug_local_time(char* out, std::size_t size) {
    const time_t now = time(nullptr);
    tm t{};
    localtime_r(&now, &t);
    std::strftime(out, size, "%Y-%m-%d %H:%M:%S", &t);
}

int64_t pt_debug_unix_time() { return static_cast<int64_t>(time(nullptr)); }

uint32_t pt_debug_thread_id() {
    // Asked once a thread: a system call on every export would cost more
    // than the export.
    thread_local const uint32_t id = static_cast<uint32_t>(syscall(SYS_gettid));
    return id;
}

// Nothing here watches memory: the block is allocated as the plug-in's is,
// and every page asked about counts as written.
void* pt_alloc_memory_block(std::size_t bytes) { return pt_alloc_zeroed(bytes); }

void pt_free_memory_block(void* block) { pt_free(block); }

void pt_debug_written_pages(const void* block, std::size_t bytes, const uint8_t* watched, uint8_t* dirty) {
    (void)block;
    // One byte per page: a block of 8192 bytes copies 2 entries.
    std::memcpy(dirty, watched, bytes / pt_debug_page_size);
}
