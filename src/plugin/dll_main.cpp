// The library entry point of the Windows DLL: remembers the module so that
// the settings dialog can be loaded from its resources, and gives the
// plug-in's memory back when a host unloads the library without gpu_close.
#include <cstdint>

#include "plugin/lifecycle.h"
#include "plugin/state.h"

namespace {
constexpr unsigned long dll_process_detach = 0;
constexpr unsigned long dll_process_attach = 1;
} // namespace

extern "C" int PIXTREL_STDCALL DllMain(void* module, unsigned long reason, void* reserved) {
    if (reason == dll_process_attach) module_handle = module;
    // Unloaded by FreeLibrary (reserved is null; at process exit it is not,
    // and the system takes everything back itself).  Only KERNEL32's
    // LocalFree runs here: USER32 is no place for a library entry point, so a
    // device context still held stays with the window it came from.
    if (reason == dll_process_detach && reserved == nullptr) release_plugin_memory();
    return 1;
}
