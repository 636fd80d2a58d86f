// What a process holds, counted for the soak and the host life-cycle tests.
//
// Counting objects under Wine.  Wine 8 answers GetGuiResources with 0 for
// both kinds, so where it does the tests count for themselves: GDI objects by
// asking GetObjectType for every handle index (Wine accepts an index without
// its generation bits), USER objects as the windows of the host thread and
// their children; it answers GetProcessHandleCount with 0 too, and kernel
// handles are counted by asking GetHandleInformation about every handle
// value.  On Windows the system's own counts answer, and are used.
#pragma once

#include <windows.h>

// GDI objects in all, and (counted one by one only) the device contexts and
// regions among them.
struct gdi_count {
    int all;
    int dcs_and_regions;
};
gdi_count count_gdi_objects();

int count_user_objects(DWORD thread);
int count_kernel_handles();
// Bytes in use in the process's heaps (the C runtime's among them), walked
// block by block: a lost allocation shows here to the byte, where the
// pagefile figure moves only by whole pages and with the heaps' own growth.
SIZE_T heap_bytes_in_use();

struct census {
    int gdi;
    int gdi_dcs_and_regions;
    int user;
    int handles; // kernel handles (GetProcessHandleCount)
    SIZE_T pagefile;
    SIZE_T working_set;
    SIZE_T heap_in_use; // the busy blocks of every heap of the process
};
census take_census(DWORD host_thread);
