// The plug-in's eight exports, listed once: the debug build's inner names
// and its own exports' declarations (src/debug), the trace's numbering of
// the exports (src/trace) and the tests take them from here.  pixtrel.def
// and include/pixtrel/pixtrel.h (written out for host authors) and the
// table of docs/host-interface.md are checked against this list.
#pragma once

#include <cstdint>

// X(number, name, result, parameters, argument bytes)
//   number          the export's number in a trace's call and return
//                   records: fixed for good
//   argument bytes  what the stdcall export pops on 32-bit Windows, the @N
//                   of its decorated name in pixtrel.def
// The types are those of pixtrel/pixtrel.h.
#define PIXTREL_EXPORTS(X)                                                            \
    X(0, gpu_init, uint8_t, (pixtrel_host_query_fn query), 4)                         \
    X(1, gpu_reset, uint8_t, (void), 0)                                               \
    X(2, gpu_close, void, (void), 0)                                                  \
    X(3, gpu_get, pixtrel_value, (int32_t code), 4)                                   \
    X(4, gpu_set, void, (int32_t code, pixtrel_value value, pixtrel_value value2), 12) \
    X(5, gpu_config, int32_t, (pixtrel_window parent), 4)                             \
    X(6, gpu_hblank, void, (void), 0)                                                 \
    X(7, gpu_advance_line, void, (void), 0)

struct plugin_export {
    uint8_t number;
    const char* name;
    uint32_t argument_bytes;
};

inline constexpr plugin_export plugin_exports[] = {
#define PIXTREL_EXPORT_ROW(number, name, result, parameters, bytes) {number, #name, bytes},
    PIXTREL_EXPORTS(PIXTREL_EXPORT_ROW)
#undef PIXTREL_EXPORT_ROW
};
constexpr uint32_t plugin_export_count = sizeof plugin_exports / sizeof plugin_exports[0];

// The list is in the order of the numbers, from 0, so that a number is also
// the export's place in it.
static_assert([] {
    for (uint32_t k = 0; k < plugin_export_count; ++k)
        if (plugin_exports[k].number != k) return false;
    return true;
}(), "the exports are listed by their numbers, from 0");

// The name of export `number`, or null for a number no export has.
constexpr const char* plugin_export_name(uint32_t number) {
    return number < plugin_export_count ? plugin_exports[number].name : nullptr;
}
