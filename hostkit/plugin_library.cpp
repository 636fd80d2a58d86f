// Loading pixtrel.dll and finding its exports.
#include "plugin_library.h"

namespace {

// Casts the address to whatever function type `slot` has, so the field's declaration must match
// the real export; nothing checks this at run time. The first missing name stays in `error`, and
// later ones do not replace it.
template <typename T>
bool find_export(HMODULE module, const char* name, T& slot, std::string& error) {
    FARPROC p = GetProcAddress(module, name);
    if (p == nullptr) {
        if (error.empty()) error = std::string("the export ") + name + " is missing";
        return false;
    }
    slot = reinterpret_cast<T>(reinterpret_cast<void*>(p));
    return true;
}

} // namespace

// Cuts after the last separator: C:\tools\host.exe gives C:\tools\, and a path without one gives
// an empty string.
std::string program_directory() {
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string s(path, n);
    size_t slash = s.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : s.substr(0, slash + 1);
}

bool load_plugin(const std::string& path, plugin_library& lib, std::string& error) {
    lib = plugin_library{};
    error.clear();
    lib.module = LoadLibraryA(path.c_str());
    if (lib.module == nullptr) {
        error = "cannot load " + path + " (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    // &= does not short-circuit, so the remaining lookups still run after one has failed.
    bool ok = true;
    ok &= find_export(lib.module, "gpu_init", lib.init, error);
    ok &= find_export(lib.module, "gpu_reset", lib.reset, error);
    ok &= find_export(lib.module, "gpu_close", lib.close, error);
    ok &= find_export(lib.module, "gpu_get", lib.get, error);
    ok &= find_export(lib.module, "gpu_set", lib.set, error);
    ok &= find_export(lib.module, "gpu_config", lib.config, error);
    ok &= find_export(lib.module, "gpu_hblank", lib.hblank, error);
    ok &= find_export(lib.module, "gpu_advance_line", lib.advance_line, error);
    if (!ok) {
        error = path + ": " + error;
        unload_plugin(lib);
        return false;
    }
    return true;
}

// Resetting the struct also clears the function pointers, which must not be called once the DLL is
// unmapped, and makes a second call harmless.
void unload_plugin(plugin_library& lib) {
    if (lib.module != nullptr) FreeLibrary(lib.module);
    lib = plugin_library{};
}
