#!/bin/sh
# The Win32 pixtrel-replay.exe tells each pixel's story as the native tool
# does, word for word (text and JSON), on traces of both renderers: what the
# 32-bit build's cores, which it hands `explain` to, compose and explain is
# what the native cores do.
#
#   sh explain_matches_native.sh WINE_RUN WIN32_TOOL NATIVE_TOOL GOLDEN_DIR
set -u
wine_run=$1 win32_tool=$2 native_tool=$3 golden=$4
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
failed=0
# trace, frame, pixel: a window's edge, the sprite window, an affine
# background, mosaic; blending and sprites in the classic renderer; and a
# trace whose path has blanks, two of them in a row, which the hand-over
# must pass on as one argument.
mkdir -p "$out/a folder. with  blanks"
cp "$golden/complete/woven.pxtrace" "$out/a folder. with  blanks/woven trace.pxtrace"
while IFS='|' read -r trace frame at; do
  case "$trace" in /*) ;; *) trace="$golden/$trace" ;; esac
  for form in "" --json; do
    "$native_tool" explain "$trace" --frame "$frame" --at "$at" $form >"$out/native" 2>&1
    native_status=$?
    "$wine_run" "$win32_tool" explain "$trace" --frame "$frame" --at "$at" $form >"$out/raw" 2>&1
    win32_status=$?
    tr -d '\r' <"$out/raw" >"$out/win32"
    if [ "$native_status" != 0 ] || [ "$win32_status" != 0 ] || ! cmp -s "$out/native" "$out/win32"; then
      echo "FAIL: $trace --frame $frame --at $at $form: native status $native_status, Win32 status $win32_status"
      diff "$out/native" "$out/win32" | head -n 20
      failed=1
    else
      echo "same story: $trace --frame $frame --at $at $form ($(wc -l <"$out/native") lines)"
    fi
  done
done <<CASES
complete/spotlight.pxtrace|59|120,40
complete/objwindow.pxtrace|59|100,70
complete/rotation.pxtrace|30|17,133
complete/mosaic.pxtrace|45|64,80
blend.pxtrace|89|120,80
sprites.pxtrace|30|50,60
$out/a folder. with  blanks/woven trace.pxtrace|59|130,90
CASES
exit $failed
