#!/bin/sh
# Runs each fuzz target for the given number of seconds, starting from the
# committed seed corpora (fuzz/corpus/<target>) and the corpus grown by
# earlier runs (build/fuzz/corpus/<target>).  Fails on the first finding,
# whose input is left in build/fuzz/findings/.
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
  binary="$build/fuzz_$target"
  [ -x "$binary" ] || { echo "fuzz: $binary is missing; build the fuzz preset first." >&2; exit 1; }
  seeds=$target
  case $target in differential | frame_complete) seeds=frame ;; esac
  mkdir -p "$build/corpus/$target"
  echo "== fuzz_$target for $seconds s"
  "$binary" "$build/corpus/$target" "$root/fuzz/corpus/$seeds" \
    -max_total_time="$seconds" -max_len=4096 -timeout=30 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$target-" 2>"$build/fuzz_$target.log" || {
      tail -n 60 "$build/fuzz_$target.log" >&2
      echo "fuzz: fuzz_$target found a fault; the input is in $build/findings/" >&2
      exit 1
    }
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added)' "$build/fuzz_$target.log" | sed 's/^/   /'
done
