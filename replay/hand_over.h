// Running another form of the tool, beside this one, with this run's
// arguments: each form replays one renderer's traces with its plug-in's core
// built in, and the Win32 form that loads the DLLs hands them the commands
// that need a core (main.cpp).
#pragma once

#include <string>

// Runs `tool` from this program's folder with `argv` (argv[0] aside) and
// gives its exit status.  Natively the tool takes this process's place, so
// this returns only when it cannot be started; on Windows this waits for it.
// -1 with the reason in `error` when it cannot be started.
int run_beside(const char* tool, char** argv, std::string& error);
