#!/bin/sh
# Runs the Win32 tests through Wine on a virtual X display, in the project's
# private Wine prefix (build/wineprefix).  On a machine that runs no 32-bit
# programs it runs only those labelled reads_files_only (they read the built
# DLLs, no Windows program), names all the others in one "NOT RUN" line, and
# exits 0 when those it ran passed.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build="${PIXTREL_WIN32_BUILD:-$root/build/win32}"
# Where no 32-bit program runs, Wine cannot start: say which tests did not
# run and why, and start nothing.
if ! not_run=$(sh "$root/tools/win32-not-run.sh" "$build"); then
  # The tests that only read the built files run all the same.
  status=0
  if [ -n "$(ctest --test-dir "$build" -N -L reads_files_only 2>/dev/null | sed -n 's/^ *Test *#[0-9]*: *//p')" ]; then
    ctest --test-dir "$build" --output-on-failure -L reads_files_only || status=$?
  fi
  echo "run-win32-tests: $not_run"
  exit $status
fi
export WINEPREFIX="${PIXTREL_WINEPREFIX:-$root/build/wineprefix}"
# winedbg.exe disabled: a test program that crashes ends at once with a
# failing status instead of waiting for a debugger no one attends.
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d" WINEARCH=win32
for tool in wine xvfb-run; do
  command -v $tool >/dev/null 2>&1 || { echo "run-win32-tests: $tool is missing; run 'make setup'." >&2; exit 1; }
done
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "run-win32-tests: creating the Wine prefix in $WINEPREFIX (once; takes a minute)"
  mkdir -p "$WINEPREFIX"
  xvfb-run -a wineboot -i >/dev/null 2>&1 || true
  wineserver -w || true
fi
# Wine's server and its system processes started once, before ctest and with
# their output elsewhere: started by a test, they would hold the test's
# output open (ctest waits for it) until they end, about 2.5 seconds after
# each test.  The server stays up (-p) until the end of the run, so that no
# test may wait for it to end (PIXTREL_WINE_KEPT tells tools/record-golden.sh).
status=0
PIXTREL_WINE_KEPT=1 xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
  export PIXTREL_WINE_KEPT
  wineserver -p </dev/null >/dev/null 2>&1
  wine cmd /c exit </dev/null >/dev/null 2>&1
  ctest --test-dir "$0" --output-on-failure -V "$@"; status=$?
  wineserver -k >/dev/null 2>&1; exit $status' "$build" "$@" || status=$?
exit $status
