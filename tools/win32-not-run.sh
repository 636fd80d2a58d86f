#!/bin/sh
# What of the Win32 build's tests this machine cannot run: every ctest entry
# of the build but those labelled reads_files_only (the others run a Windows
# program under the 32-bit Wine, or read what one wrote) where the machine
# runs no 32-bit programs
# (tools/runs-32bit.sh).  Prints one line naming each of them and why, and
# exits 3; prints nothing and exits 0 where they can run.
#
#   sh tools/win32-not-run.sh [BUILD]     (build/win32, or PIXTREL_WIN32_BUILD)
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
build="${1:-${PIXTREL_WIN32_BUILD:-$root/build/win32}}"
why=$(sh "$root/tools/runs-32bit.sh") && exit 0
if [ -f "$build/CTestTestfile.cmake" ]; then
    # Those labelled reads_files_only only read the built files and run anyway.
    sets=$(ctest --test-dir "$build" -N -LE reads_files_only 2>/dev/null | sed -n 's/^ *Test *#[0-9]*: *//p' |
        paste -sd, - | sed 's/,/, /g')
fi
echo "NOT RUN on this machine ($why): ${sets:-every test of $build, which is not configured}"
exit 3
