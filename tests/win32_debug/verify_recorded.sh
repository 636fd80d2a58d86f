#!/bin/sh
# verify_recorded.sh DIR TOOL [ARGS...]
#
# Replays every piece the recorded-session tests left in DIR/<session>/
# (tests/win32_debug/recorded_sessions_test.cpp) with `TOOL ARGS verify
# PIECE`, and checks each against the .expect file beside it: the tool exits
# 0, prints every expected line, and prints no note the file does not
# expect (a note can excuse pictures that were not checked).  Exits 1 on the
# first piece that fails, and when DIR holds no piece or a piece without its
# .expect.
dir="$1"
shift
fail() {
  echo "verify_recorded: $*" >&2
  exit 1
}
[ -n "$dir" ] && [ $# -ge 1 ] || fail "usage: verify_recorded.sh DIR TOOL [ARGS...]"
[ -x "$1" ] || fail "$1 is missing: build it first (the native tool: cmake --build --preset native)"
count=0
for trace in "$dir"/*/*.pxtrace; do
  [ -f "$trace" ] || fail "no recorded piece in $dir/*/: the recorded-session tests did not run"
  expect="${trace%.pxtrace}.expect"
  [ -f "$expect" ] || fail "$trace: no $expect beside it"
  out=$("$@" verify "$trace" 2>&1)
  status=$?
  printf '%s\n' "$out"
  [ "$status" -eq 0 ] || fail "$trace: verify exited with status $status"
  while IFS= read -r want; do
    case "$out" in
      *"$want"*) ;;
      *) fail "$trace: verify did not print \"$want\"" ;;
    esac
  done <"$expect"
  unexpected=$(printf '%s\n' "$out" | grep '^note:' | grep -v -F -f "$expect")
  [ -z "$unexpected" ] || fail "$trace: a note not expected: $unexpected"
  count=$((count + 1))
done
echo "verify_recorded: $count pieces verified as expected"
