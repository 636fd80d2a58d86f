// Watching what the DLL asks of the system: its imports replaced by the
// host's own functions (a test's, the replay tool's), which call the real
// ones.
#pragma once

#include <windows.h>

// Replaces the DLL's import of `function` from `library` with `replacement`;
// returns the address it held, or null if the DLL does not import it.
void* hook_import(HMODULE module, const char* library, const char* function, void* replacement);
