#!/bin/sh
# The path of a machine that runs no 32-bit programs, taken on purpose
# (PIXTREL_NO_32BIT=1) on whatever machine runs the tests: the Win32 test
# runner, the summary of `make check` and the demo start no Windows program
# and no Wine (a wine, wineboot, wineserver and xvfb-run of the test's own
# are first on PATH and leave a mark when started); the runner runs the
# Win32 build's tests that only read files and names every other one it did
# not run and why, and still ends with status 0; the demo ends with status 1
# in one line.
#
#   sh tests/tools/no_32bit_path_test.sh SOURCE_DIR
set -u
root="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A build directory of two Win32 tests, which must not run.
mkdir -p "$work/build" "$work/bin"
cat >"$work/build/CTestTestfile.cmake" <<CTEST
add_test(win32_alpha_tests "/bin/sh" "-c" "touch ran-alpha")
add_test(win32_beta_verify "/bin/sh" "-c" "touch ran-beta")
add_test(win32_gamma_reads_the_dlls "/bin/sh" "-c" "touch $work/ran-gamma")
set_tests_properties(win32_gamma_reads_the_dlls PROPERTIES LABELS reads_files_only)
CTEST
for tool in wine wineboot wineserver xvfb-run; do
    printf '#!/bin/sh\necho %s >>"%s/started"\nexit 1\n' "$tool" "$work" >"$work/bin/$tool"
    chmod +x "$work/bin/$tool"
done
export PATH="$work/bin:$PATH" PIXTREL_WIN32_BUILD="$work/build" PIXTREL_WINEPREFIX="$work/prefix"
expected="NOT RUN on this machine (no 32-bit programs: PIXTREL_NO_32BIT=1 is set): win32_alpha_tests, win32_beta_verify"

# The runner: the test that only reads files run, the others named in its
# last line, status 0.
out=$(cd "$work" && PIXTREL_NO_32BIT=1 sh "$root/tools/run-win32-tests.sh" 2>&1)
status=$?
[ $status = 0 ] || fail "run-win32-tests.sh ended with status $status: $out"
[ "$(printf '%s\n' "$out" | tail -n 1)" = "run-win32-tests: $expected" ] || fail "run-win32-tests.sh said: $out"
[ -e "$work/ran-gamma" ] || fail "the test that only reads files did not run: $out"

# The summary's line, which make check prints last.
out=$(PIXTREL_NO_32BIT=1 sh "$root/tools/win32-not-run.sh" "$work/build" 2>&1)
status=$?
[ $status = 3 ] || fail "win32-not-run.sh ended with status $status"
[ "$out" = "$expected" ] || fail "win32-not-run.sh said: $out"

# The demo: one line on standard error, nothing on standard output, status 1.
out=$(PIXTREL_NO_32BIT=1 sh "$root/tools/demo.sh" 2>"$work/demo.err")
status=$?
[ $status = 1 ] || fail "demo.sh ended with status $status"
[ -z "$out" ] || fail "demo.sh printed on standard output: $out"
[ "$(wc -l <"$work/demo.err")" = 1 ] || fail "demo.sh said more than one line: $(cat "$work/demo.err")"
grep -q "^demo: cannot show the DLL: this machine runs no 32-bit programs (PIXTREL_NO_32BIT=1 is set).*'make check'" \
    "$work/demo.err" || fail "demo.sh said: $(cat "$work/demo.err")"

# Recording the golden traces refuses the same way.
PIXTREL_NO_32BIT=1 sh "$root/tools/record-golden.sh" >/dev/null 2>"$work/golden.err"
status=$?
[ $status = 1 ] || fail "record-golden.sh ended with status $status"
grep -q "^record-golden: cannot record: this machine runs no 32-bit programs" "$work/golden.err" ||
    fail "record-golden.sh said: $(cat "$work/golden.err")"

# Nothing ran, nothing of Wine started, no prefix was made.
[ ! -e "$work/started" ] || fail "started: $(tr '\n' ' ' <"$work/started")"
[ ! -e "$work/ran-alpha" ] && [ ! -e "$work/ran-beta" ] && [ ! -e "$work/build/ran-alpha" ] &&
    [ ! -e "$work/build/ran-beta" ] || fail "a Win32 test ran"
[ ! -e "$work/prefix" ] || fail "a Wine prefix was created"

# Without the variable the answer is this machine's own, and the summary
# follows it: silent where 32-bit programs run, the line where they do not.
if sh "$root/tools/runs-32bit.sh" >/dev/null; then
    out=$(sh "$root/tools/win32-not-run.sh" "$work/build")
    [ $? = 0 ] && [ -z "$out" ] || fail "win32-not-run.sh on a machine that runs 32-bit programs said: $out"
else
    out=$(sh "$root/tools/win32-not-run.sh" "$work/build")
    [ $? = 3 ] || fail "win32-not-run.sh on a machine without 32-bit programs passed silently"
    case "$out" in "NOT RUN on this machine (no 32-bit programs: "*"): win32_alpha_tests, win32_beta_verify") ;;
        *) fail "win32-not-run.sh said: $out" ;; esac
fi

[ $failures = 0 ] && echo "the no-32-bit path: every check passed"
exit $failures
