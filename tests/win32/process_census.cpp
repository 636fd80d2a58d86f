/*
 * Counts the GDI, USER and kernel objects, the memory and the busy heap bytes the process holds at
 * one moment. Each object count asks the system first and goes through the objects one by one only
 * when the answer is 0. take_census gathers all the figures into one struct, and nothing is kept
 * between calls.
 */
#include "process_census.h"

#include <psapi.h>

gdi_count count_gdi_objects() {
    const DWORD reported = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    // The system gives only a total, so the 0 for device contexts and regions means not counted,
    // rather than none.
    if (reported != 0) return {static_cast<int>(reported), 0};
    gdi_count n = {0, 0};
    for (uintptr_t index = 1; index < 0x10000; ++index) {
        const DWORD type = GetObjectType(reinterpret_cast<HGDIOBJ>(index));
        if (type == 0) continue;
        n.all += 1;
        if (type == OBJ_DC || type == OBJ_MEMDC || type == OBJ_REGION) n.dcs_and_regions += 1;
    }
    return n;
}

namespace {

BOOL CALLBACK count_child(HWND, LPARAM count) {
    ++*reinterpret_cast<int*>(count);
    return TRUE;
}

// EnumChildWindows reaches grandchildren too, so count_child need not recurse. Returning TRUE
// keeps the enumeration going.
BOOL CALLBACK count_top(HWND window, LPARAM count) {
    ++*reinterpret_cast<int*>(count);
    EnumChildWindows(window, count_child, count);
    return TRUE;
}

} // namespace

int count_kernel_handles() {
    DWORD reported = 0;
    if (GetProcessHandleCount(GetCurrentProcess(), &reported) && reported != 0) return static_cast<int>(reported);
    // Wine answers 0: every handle value (a multiple of 4) is asked about.
    int n = 0;
    DWORD flags = 0;
    for (uintptr_t value = 4; value < 0x10000; value += 4)
        n += GetHandleInformation(reinterpret_cast<HANDLE>(value), &flags) ? 1 : 0;
    return n;
}

int count_user_objects(DWORD thread) {
    const DWORD reported = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
    if (reported != 0) return static_cast<int>(reported);
    int n = 0;
    EnumThreadWindows(thread, count_top, reinterpret_cast<LPARAM>(&n));
    return n;
}

SIZE_T heap_bytes_in_use() {
    HANDLE heaps[256];
    const DWORD count = GetProcessHeaps(256, heaps);
    SIZE_T busy = 0;
    for (DWORD k = 0; k < count && k < 256; ++k) {
        // The lock keeps other threads from changing the heap during the walk; a heap that cannot
        // be locked is left out of the sum.
        if (!HeapLock(heaps[k])) continue;
        // A zeroed entry starts the walk at the first block, and each HeapWalk continues from what
        // the last one left in it.
        PROCESS_HEAP_ENTRY e = {};
        while (HeapWalk(heaps[k], &e))
            if (e.wFlags & PROCESS_HEAP_ENTRY_BUSY) busy += e.cbData;
        HeapUnlock(heaps[k]);
    }
    return busy;
}

census take_census(DWORD host_thread) {
    PROCESS_MEMORY_COUNTERS m = {};
    m.cb = sizeof m;
    GetProcessMemoryInfo(GetCurrentProcess(), &m, sizeof m);
    const gdi_count gdi = count_gdi_objects();
    // The values stand in the order of census's fields and must follow any change there.
    return {gdi.all, gdi.dcs_and_regions, count_user_objects(host_thread), count_kernel_handles(), m.PagefileUsage,
            m.WorkingSetSize, heap_bytes_in_use()};
}

