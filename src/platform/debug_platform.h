// What the debug build needs from the system beyond the plug-in's own
// operations: its log, the environment, the host's identity and the
// write-watched memory block.  Linked only into the debug build; the
// plug-in itself reads no environment and writes no file.
#pragma once

#include <cstddef>
#include <cstdint>

// The environment variable `name`, copied into `out` (size bytes, NUL
// included).  False when it is not set or does not fit.
bool pt_debug_env(const char* name, char* out, std::size_t size);
// The folder of the debug library itself, without a trailing separator.
bool pt_debug_module_folder(char* out, std::size_t size);
// The host's executable.
bool pt_debug_host_path(char* out, std::size_t size);
// The folder `path` exists (or was made now).
bool pt_debug_make_folder(const char* path);
// The path separator of the system.
char pt_debug_separator();

// Appends `text` to the file at `path`, creating it when missing.
bool pt_debug_append(const char* path, const char* text, std::size_t length);
// Hands a line to the system's debugger output (OutputDebugStringA).
void pt_debug_output(const char* text);

// Local date and time as "YYYY-MM-DD HH:MM:SS", and seconds since 1970.
void pt_debug_local_time(char* out, std::size_t size);
int64_t pt_debug_unix_time();

// The calling thread.
uint32_t pt_debug_thread_id();

// The memory block's pages written since they were last asked about (the
// debug build allocates the block write-watched where the system can).  For
// each 4 KiB page with watched[page] set, dirty[page] becomes 1 when it was
// written, and the page is watched afresh; the other pages are left alone
// (dirty 0), so that pages written all the time cost no fault each.  Where
// nothing is watched every page asked about counts as written.
constexpr uint32_t pt_debug_page_size = 4096;
void pt_debug_written_pages(const void* block, std::size_t bytes, const uint8_t* watched, uint8_t* dirty);
