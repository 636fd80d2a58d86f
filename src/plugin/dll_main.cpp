// The library entry point of the Windows DLL: remembers the module so that
// the settings dialog can be loaded from its resources.
#include <cstdint>

#include "plugin/state.h"

namespace {
constexpr unsigned long dll_process_attach = 1;
}

extern "C" int PIXTREL_STDCALL DllMain(void* module, unsigned long reason, void* reserved) {
    (void)reserved;
    if (reason == dll_process_attach) module_handle = module;
    return 1;
}
