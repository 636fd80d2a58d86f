#!/bin/sh
# Records one golden session afresh with the debug DLL (tools/record-golden.sh
# into a temporary folder) and compares `pixtrel-replay dump` of it with the
# committed trace's.  They must differ only in the header's session,
# start_time and host_path, in the value of the window's handle (which
# Wine chooses) and in the addresses gpu_get answers with: the debug build
# records the demo as it did when the golden trace was made.
#
#   sh tools/check-golden-dump.sh NAME        (build/win32, or PIXTREL_WIN32_BUILD)
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build="${PIXTREL_WIN32_BUILD:-$root/build/win32}"
name="$1"
[ -f "$root/tests/golden/$name.pxtrace" ] || { echo "check-golden-dump: no golden trace $name" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
PIXTREL_GOLDEN_OUT="$work" PIXTREL_GOLDEN_ONLY="$name" sh "$root/tools/record-golden.sh" >"$work/record.log" 2>&1 ||
  { cat "$work/record.log" >&2; exit 1; }
# The handle is the answer to host_query(0, 0x500) and the argument of
# gpu_config and of gpu_set(0x500).  The addresses gpu_get answers with (the
# memory block 0x206, the palette record 0x208, the texts 0x600, 0x601 and
# 0x700) lie where the system put the block and the DLL.
normalized() {
  "$root/tools/wine-run" "$build/pixtrel-replay.exe" dump "$1" | tr -d '\r' |
    sed -E 's/ session=[0-9]+//; s/ start_time=-?[0-9]+//; s/ host_path="[^"]*"//;
            s/^(query kind=0 code=1280 value=0 answer=)[0-9]+/\1H/; s/^(call export=gpu_config arg0=)[0-9]+/\1H/;
            s/^(call export=gpu_set arg0=1280 arg1=)[1-9][0-9]*/\1H/' |
    awk '/^call export=gpu_get / { code = $3 }
         /^return export=gpu_get / && code ~ /^arg0=(518|520|1536|1537|1792)$/ { sub(/result=[0-9]+/, "result=A") }
         { print }'
}
normalized "$root/tests/golden/$name.pxtrace" >"$work/golden.txt"
normalized "$work/$name.pxtrace" >"$work/fresh.txt"
lines=$(wc -l <"$work/golden.txt")
[ "$lines" -gt 3 ] || { echo "check-golden-dump: $name: the dump has $lines lines" >&2; exit 1; }
if ! diff "$work/golden.txt" "$work/fresh.txt" >"$work/diff.txt"; then
  echo "check-golden-dump: $name: the fresh recording's dump differs from the golden one's:" >&2
  head -n 20 "$work/diff.txt" >&2
  exit 1
fi
echo "check-golden-dump: $name: $lines lines, the same but for the session, the time, the host's path, the window's handle and the addresses"
