#!/bin/sh
# Records the golden traces (tests/golden/*.pxtrace) again, after a picture
# changed on purpose.  `make golden` runs it.
#
# Each golden trace is one session of the scene kit's scenes.  The recorder
# is a command that records the session into the directory it is given as
# its last argument... by default the native recording host
# (build/native/pixtrel-record-scenes); GOLDEN_RECORDER puts another in its
# place, e.g. the demo driving the debug DLL:
#   GOLDEN_RECORDER='sh tools/record-with-debug-dll.sh' make golden
# It is called as: $GOLDEN_RECORDER DIR FIRST COUNT FRAMES
# and must leave exactly one .pxtrace piece in DIR.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
recorder="${GOLDEN_RECORDER:-$root/build/native/pixtrel-record-scenes}"
out="$root/tests/golden"
mkdir -p "$out"
record() { # name first count frames
  tmp=$(mktemp -d)
  $recorder "$tmp" "$2" "$3" "$4" >/dev/null
  set -- "$1" "$tmp"/*.pxtrace
  [ $# -eq 2 ] && [ -f "$2" ] || { echo "record-golden: expected one piece from the recorder" >&2; exit 1; }
  mv "$2" "$out/$1.pxtrace"
  rm -rf "$tmp"
  echo "record-golden: $out/$1.pxtrace ($(wc -c <"$out/$1.pxtrace") bytes)"
}
# Every scene, two frames each, with a settings change halfway.
record scenes 0 12 2
# The brightness fade with its H-blank raster effect, one second.
record fade 1 1 60
