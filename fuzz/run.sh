#!/bin/sh
# Runs the fuzz targets side by side for the given number of seconds each,
# starting from the committed seed corpora (fuzz/corpus/<target>) and the
# corpus grown by earlier runs (build/fuzz/corpus/<target>).  Fails when any
# target finds a fault; its input is left in build/fuzz/findings/.
#
#   sh fuzz/run.sh <seconds> [target ...]
#       targets: frame frame_complete dialog differential trace_reader complete_differential
#
# The differential and frame_complete targets read frame programs and start
# from the frame target's seeds.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build="${PIXTREL_FUZZ_BUILD:-$root/build/fuzz}"
seconds="${1:-300}"
shift || true
targets="${*:-frame frame_complete dialog differential trace_reader complete_differential}"
mkdir -p "$build/findings"
for target in $targets; do
  [ -x "$build/fuzz_$target" ] || { echo "fuzz: $build/fuzz_$target is missing; build the fuzz preset first." >&2; exit 1; }
done

# Seeds of a target: its own corpus, or the one it shares.
seeds_of() {
  case "$1" in
    differential | frame_complete) echo frame ;;
    *) echo "$1" ;;
  esac
}

echo "== fuzz: $targets, $seconds s each, side by side"
pids=""
for target in $targets; do
  mkdir -p "$build/corpus/$target"
  "$build/fuzz_$target" "$build/corpus/$target" "$root/fuzz/corpus/$(seeds_of "$target")" \
    -max_total_time="$seconds" -max_len=4096 -timeout=30 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$target-" >"$build/fuzz_$target.log" 2>&1 &
  pids="$pids $target:$!"
done

failed=0
for entry in $pids; do
  target=${entry%%:*}
  if wait "${entry#*:}"; then
    echo "== fuzz_$target"
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added)' "$build/fuzz_$target.log" | sed 's/^/   /'
  else
    tail -n 60 "$build/fuzz_$target.log" >&2
    echo "fuzz: fuzz_$target found a fault; the input is in $build/findings/" >&2
    failed=1
  fi
done
exit $failed
