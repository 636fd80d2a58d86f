// The plug-in's memory block: allocated as any other block (on Win32 from
// LocalAlloc; in the native build counted, and failed on request, with the
// others).  The debug build leaves this file out for its own, which watches
// the block for the host's writes (debug_platform_*.cpp).
#include "platform/platform.h"

void* pt_alloc_memory_block(std::size_t bytes) { return pt_alloc_zeroed(bytes); }

void pt_free_memory_block(void* block) { pt_free(block); }
