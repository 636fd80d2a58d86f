// The findings table: each finding's stable ID and how a host mends it.  On
// its own, without the checks, so that the replay tool names the findings a
// trace holds from the same table the debug build reports them by.
#include "debug/findings.h"

const finding_kind finding_kinds[finding_count] = {
    {"call-before-init", "call gpu_init first and go on only if it returned 1"},
    {"lines-before-reset", "call gpu_reset after gpu_init, before the first line"},
    {"call-after-close", "call nothing but gpu_init (to start again) after gpu_close"},
    {"init-twice", "call gpu_close before starting again"},
    {"unload-without-close", "call gpu_close before FreeLibrary, so that the window's device context is given back"},
    {"hblank-twice", "call gpu_advance_line after each gpu_hblank"},
    {"advance-without-hblank", "call gpu_hblank before each gpu_advance_line"},
    {"concurrent-call", "call the plug-in from one thread at a time"},
    {"query-abi", "declare host_query stdcall (callee pops 16 bytes), keep EBX, ESI, EDI and EBP, return with the "
                  "direction flag clear"},
    {"irq-abi", "declare the interrupt function fastcall (bit in CL, IE in DL, callee pops 4 bytes), keep EBX, ESI, "
                "EDI and EBP, return with the direction flag clear"},
    {"entry-direction-flag", "clear the direction flag (cld) before calling the plug-in"},
    {"host-wrote-vcount", "leave VCOUNT to the plug-in; read it, or gpu_get(0x200), instead of writing it"},
    {"host-wrote-status", "leave DISPSTAT bits 0 and 1 to the plug-in; write only the enable bits and the "
                          "V-count setting"},
    {"no-window", "answer host_query(0, 0x500) with the window the picture goes into"},
    {"bad-window", "name a window that exists, and name the new one with gpu_set(0x500) before destroying the old"},
    {"no-irq-function", "answer host_query(0, 0) with the interrupt function, or leave the interrupts' enable bits "
                        "clear"},
    {"small-window", "give the window a client area more than 20 rows high, or use the output scale 1"},
};

const finding_kind* finding_by_number(uint64_t number) {
    return number < finding_count ? &finding_kinds[number] : nullptr;
}
