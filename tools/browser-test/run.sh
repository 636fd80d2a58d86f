#!/bin/sh
# The viewer's browser test (viewer-test.mjs) as ctest runs it:
#   sh tools/browser-test/run.sh PIXTREL_REPLAY TRACE [SCREENSHOT.png]
# Without Node it says so and passes: the rest of the tests stand.
here=$(dirname "$0")
if ! command -v node >/dev/null 2>&1; then
  echo "viewer test: node is not installed (make setup installs it): the viewer is not tested here"
  exit 0
fi
exec node "$here/viewer-test.mjs" "$@"
