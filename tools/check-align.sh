#!/bin/sh
# Scans every DLL of the release in build/win32 (the DLLs of
# release-binaries.txt, which CMake writes) with stack-align-scan: it lists
# the functions that use an SSE stack operand needing 16-byte alignment
# without realigning the stack themselves, which fault in a host that keeps
# the stack aligned to 4 bytes.  Fails if it lists any.  `make check-align`
# runs it after building build/win32.
#
# The scanner lives in the folder shared/ beside the repository
# (shared/tools/stack-align-scan), as developers' and CI machines have it;
# from a linked worktree, beside the main checkout.  STACK_ALIGN_SCAN names
# it elsewhere.  Without it the scan is skipped, with one line that says so.
#
#   sh tools/check-align.sh            (build/win32, or PIXTREL_WIN32_BUILD)
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build="${PIXTREL_WIN32_BUILD:-$root/build/win32}"

scanner="${STACK_ALIGN_SCAN:-}"
if [ -z "$scanner" ]; then
  scanner="$root/../shared/tools/stack-align-scan"
  if [ ! -e "$scanner" ]; then
    # A linked worktree: its shared git directory is the main checkout's.
    common=$(git -C "$root" rev-parse --path-format=absolute --git-common-dir 2>/dev/null || true)
    [ -z "$common" ] || scanner="$(dirname "$common")/../shared/tools/stack-align-scan"
  fi
fi
if [ ! -x "$scanner" ]; then
  echo "check-align: skipped: no stack-align-scan at $scanner (the shared/ folder beside the repository)"
  exit 0
fi

list="$build/release-binaries.txt"
[ -f "$list" ] || { echo "check-align: $list is missing; run 'make win32'." >&2; exit 1; }
dlls=$(awk '$2 ~ /\.dll$/ { print $2 }' "$list")
[ -n "$dlls" ] || { echo "check-align: $list names no DLL" >&2; exit 1; }
status=0
for dll in $dlls; do
  [ -f "$build/$dll" ] || { echo "check-align: $build/$dll is missing; run 'make win32'." >&2; status=1; continue; }
  # The scanner prints a line for each such instruction, with its function.
  if found=$("$scanner" "$build/$dll" 2>&1) && [ -z "$found" ]; then
    echo "check-align: $dll: clean"
  else
    echo "check-align: $dll: SSE stack operands without realignment, in these functions:" >&2
    printf '%s\n' "${found:-(the scanner failed without output)}" | sed 's/^/  /' >&2
    status=1
  fi
done
exit $status
