#!/bin/sh
# Records the golden traces again, after a picture changed on purpose: the
# classic plug-in's (tests/golden/*.pxtrace, by pixtrel-debug.dll) and the
# complete plug-in's (tests/golden/complete/*.pxtrace, by
# pixtrel-complete-debug.dll with every demo scene).  `make golden` runs it,
# after building build/win32.
# PIXTREL_GOLDEN_ONLY=NAME records that session alone (tools/check-golden-dump.sh).
# PIXTREL_GOLDEN_SET=classic or complete records that set alone.
# PIXTREL_GOLDEN_OUT names another folder to record them into (to compare a
# fresh recording with the committed one: `pixtrel-replay dump` of each
# differs only in the header's session and start_time, the host's path when
# built elsewhere, and the window handle's value).
#
# Each golden trace is one session of the demo's scenes recorded by the real
# debug DLL: pixtrel-demo.exe drives build/win32/pixtrel-debug.dll headless
# under Wine on a virtual X display, with PIXTREL_DEBUG_DIR naming a fresh
# temporary folder, which must then hold exactly one piece and a log without
# findings.  The bitmap scenes (mode 3, mode 5) write whole bitmaps every
# frame, about 20 and 9 KB a frame compressed, and are kept short.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
if ! why=$(sh "$root/tools/runs-32bit.sh"); then
  echo "record-golden: cannot record: this machine runs ${why%%:*} (${why#*: }), and the debug DLL records only in the 32-bit Wine." >&2
  exit 1
fi
build="${PIXTREL_WIN32_BUILD:-$root/build/win32}"
out="${PIXTREL_GOLDEN_OUT:-$root/tests/golden}"
for f in pixtrel-demo.exe pixtrel-debug.dll pixtrel-complete-debug.dll; do
  [ -f "$build/$f" ] || { echo "record-golden: $build/$f is missing; run 'make win32'." >&2; exit 1; }
done
# One session by name is the classic set's unless the set is named.
if [ -n "$PIXTREL_GOLDEN_ONLY" ] && [ -z "$PIXTREL_GOLDEN_SET" ]; then
  PIXTREL_GOLDEN_SET=classic
fi
export PIXTREL_GOLDEN_SET
export WINEPREFIX="${PIXTREL_WINEPREFIX:-$root/build/wineprefix}"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d" WINEARCH=win32
# The set (classic: pixtrel-debug.dll into $out; complete:
# pixtrel-complete-debug.dll into $out/complete), the name, then the demo's
# options.  The complete set holds the scenes only the complete plug-in
# draws (9-14): a tour of them, and each on its own.
sessions() {
  cat <<'EOF'
classic tour --frames 24 --scene-frames 3
classic parallax --frames 120 --scene 1
classic sprites --frames 60 --scene 2
classic blend --frames 90 --scene 3
classic fade --frames 120 --scene 4
classic raster --frames 60 --scene 5
classic mode3 --frames 10 --scene 6
classic mode4 --frames 60 --scene 7
classic mode5 --frames 16 --scene 8
classic frameskip --frames 60 --scene 3 --scene-frames 20 --frameskip 2
classic scale2 --frames 40 --scene 1 --scene-frames 10 --scale 2
classic midsession --frames 120 --scene-frames 15 --frameskip 2
complete tour --scenes all --frames 36 --scene 9 --scene-frames 6
complete spotlight --scenes all --frames 60 --scene 9
complete rotation --scenes all --frames 60 --scene 10
complete woven --scenes all --frames 60 --scene 11
complete objwindow --scenes all --frames 60 --scene 12
complete mosaic --scenes all --frames 90 --scene 13
complete vcount --scenes all --frames 60 --scene 14
EOF
}
dll_of() { if [ "$1" = complete ]; then echo pixtrel-complete-debug.dll; else echo pixtrel-debug.dll; fi; }
out_of() { if [ "$1" = complete ]; then echo "$out/complete"; else echo "$out"; fi; }

# Every session in one Wine server on one virtual display: the script runs
# itself once more under xvfb-run for the recording.
if [ "$1" = "--record-into" ]; then
  work="$2"
  sessions | while read -r golden_set name options; do
    [ -z "$PIXTREL_GOLDEN_SET" ] || [ "$golden_set" = "$PIXTREL_GOLDEN_SET" ] || continue
    [ -z "$PIXTREL_GOLDEN_ONLY" ] || [ "$name" = "$PIXTREL_GOLDEN_ONLY" ] || continue
    dir="$work/$golden_set/$name"
    mkdir -p "$dir"
    windows_dir="Z:$(printf '%s' "$dir" | tr / '\\')"
    # A session of one scene lasts the whole run.
    case "$options" in *--scene-frames*) ;; *) options="$options --scene-frames 100000" ;; esac
    # The mid-session piece: a session in pieces of 256 KiB (a quarter of a
    # 1 MB cap), of which the last is kept; it begins with a keyframe of a
    # started plug-in.
    cap=
    [ "$name" = midsession ] && cap=1
    # shellcheck disable=SC2086
    env ${cap:+PIXTREL_TRACE_MAX_MB=$cap} PIXTREL_DEBUG_DIR="$windows_dir" wine "$build/pixtrel-demo.exe" --dll "$(dll_of "$golden_set")" $options \
      >"$dir/demo.out" 2>&1 || { echo "record-golden: $name: the demo failed:" >&2; cat "$dir/demo.out" >&2; exit 1; }
  done
  [ -n "${PIXTREL_WINE_KEPT:-}" ] || wineserver -w
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# PIXTREL_WINE_KEPT: the caller (tools/run-win32-tests.sh) keeps a Wine
# server running on its own virtual display until it ends: record there.
if [ -n "${PIXTREL_WINE_KEPT:-}" ]; then
  sh "$0" --record-into "$work"
else
  xvfb-run -a -s "-screen 0 1024x768x24" sh "$0" --record-into "$work"
fi

total=0
for set_dir in "$work"/*/; do
golden_set=$(basename "$set_dir")
into=$(out_of "$golden_set")
mkdir -p "$into"
[ -n "$PIXTREL_GOLDEN_ONLY" ] || rm -f "$into"/*.pxtrace
for dir in "$set_dir"*/; do
  name=$(basename "$dir")
  set -- "$dir"*.pxtrace
  if [ "$name" = midsession ]; then
    [ $# -ge 2 ] || { echo "record-golden: $name: expected pieces, found $#" >&2; exit 1; }
    eval "last=\${$#}"
    set -- "$last"
  fi
  [ $# -eq 1 ] && [ -f "$1" ] || { echo "record-golden: $name: expected one piece, found $#" >&2; exit 1; }
  grep -q '^summary: no findings' "$dir/pixtrel-debug.log" || {
    echo "record-golden: $name: the debug DLL reported findings:" >&2
    cat "$dir/pixtrel-debug.log" >&2
    exit 1
  }
  mv "$1" "$into/$name.pxtrace"
  size=$(wc -c <"$into/$name.pxtrace")
  total=$((total + size))
  echo "record-golden: $into/$name.pxtrace ($size bytes; $(cat "$dir/demo.out"))"
done
done
echo "record-golden: $total bytes in all"
