// Included first into every source of the plug-in when it is built into the
// debug library: the plug-in's exports and entry point take these names, and
// the debug layer's exports (src/debug/exports.cpp), which check and record
// each call, call them.
#pragma once

#define gpu_init plugin_gpu_init
#define gpu_reset plugin_gpu_reset
#define gpu_close plugin_gpu_close
#define gpu_get plugin_gpu_get
#define gpu_set plugin_gpu_set
#define gpu_config plugin_gpu_config
#define gpu_hblank plugin_gpu_hblank
#define gpu_advance_line plugin_gpu_advance_line
#define DllMain plugin_dll_main

#include "plugin/export_list.h"

// Every export of the list is renamed above, to plugin_<name>: its name,
// expanded, must read so.
namespace inner_names {
constexpr bool same_text(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) ++a, ++b;
    return *a == *b;
}
#define PIXTREL_INNER_TEXT(name) #name
#define PIXTREL_INNER_CHECK(number, name, result, parameters, bytes)                   \
    static_assert(same_text(PIXTREL_INNER_TEXT(name), "plugin_" #name), \
                  "an export without its inner name: " #name);
PIXTREL_EXPORTS(PIXTREL_INNER_CHECK)
#undef PIXTREL_INNER_CHECK
#undef PIXTREL_INNER_TEXT
} // namespace inner_names
