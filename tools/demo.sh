#!/bin/sh
# Runs the demo host, build/win32/pixtrel-demo.exe, under Wine: in a window
# when there is a usable X display, otherwise headless on a virtual display,
# saving screenshots under out/demo.  `make demo` builds it first.
#
#   DEMO_HEADLESS=1   headless even when a display is there
#   DEMO_FRAMES=N     frames of the headless run (default 720, 90 per scene)
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root" || exit 1
export PIXTREL_WINEPREFIX="${PIXTREL_WINEPREFIX:-$root/build/wineprefix}"
export WINEPREFIX="$PIXTREL_WINEPREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win32
build="${PIXTREL_WIN32_BUILD:-$root/build/win32}"
frames="${DEMO_FRAMES:-720}"
out="out/demo"

say() { echo "demo: $*"; }
fail() { echo "demo: $*" >&2; exit 1; }

command -v wine >/dev/null 2>&1 || fail "wine is not installed; run 'make setup' (as root) first."
[ -f "$build/pixtrel-demo.exe" ] || fail "$build/pixtrel-demo.exe is missing; 'make demo' builds it."
[ -f "$build/pixtrel.dll" ] || fail "$build/pixtrel.dll is missing; 'make demo' builds it."

# Whether $DISPLAY names an X server that accepts us.
display_usable() {
    [ -n "${DISPLAY:-}" ] || return 1
    if command -v xdpyinfo >/dev/null 2>&1; then
        xdpyinfo >/dev/null 2>&1
        return $?
    fi
    case "$DISPLAY" in
        :*) n=${DISPLAY#:}; n=${n%%.*}; [ -S "/tmp/.X11-unix/X$n" ] ;;
        *) return 0 ;; # a remote display: let Wine try it
    esac
}

headless=1
if [ "${DEMO_HEADLESS:-0}" != 1 ] && display_usable; then headless=0; fi
if [ $headless = 1 ] && ! command -v xvfb-run >/dev/null 2>&1; then
    fail "no usable display and xvfb-run is missing; run 'make setup' (as root) first."
fi

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    say "creating the Wine prefix in ${WINEPREFIX#"$root"/} (once; takes a minute)"
    mkdir -p "$WINEPREFIX"
    if command -v xvfb-run >/dev/null 2>&1; then
        xvfb-run -a wineboot -i >/dev/null 2>&1
    else
        wineboot -i >/dev/null 2>&1
    fi
    wineserver -w >/dev/null 2>&1
    [ -f "$WINEPREFIX/system.reg" ] || fail "wineboot could not create the Wine prefix in $WINEPREFIX."
fi

if [ $headless = 0 ]; then
    say "showing the demo in a window on display $DISPLAY"
    say "keys: F1 settings, Space next scene, 1-8 a scene, A auto-advance, R reset, Esc quit"
    sh tools/wine-run "$build/pixtrel-demo.exe"
    status=$?
    [ $status = 0 ] || fail "the demo ended with status $status."
    say "done."
    exit 0
fi

say "no usable display (DISPLAY='${DISPLAY:-}'); running $frames frames headless on a virtual display"
mkdir -p "$out" || fail "cannot create $out."
rm -f "$out"/frame-*.png "$out"/settings-dialog.png
# Wine's server and desktop process go with the virtual display.
xvfb-run -a -s "-screen 0 1024x768x24" sh -c \
    'sh tools/wine-run "$0" --frames "$1" --screenshot "$2"; s=$?; wineserver -w; exit $s' \
    "$build/pixtrel-demo.exe" "$frames" "$out"
status=$?
[ $status = 0 ] || fail "the headless demo ended with status $status."
shots=$(ls "$out"/frame-*.png 2>/dev/null | wc -l)
[ "$shots" -gt 0 ] || fail "the demo saved no screenshots in $out."
say "$shots screenshots of the scenes in $root/$out:"
for f in "$out"/frame-*.png; do echo "  $f"; done
[ -f "$out/settings-dialog.png" ] && say "the settings dialog: $root/$out/settings-dialog.png"
exit 0
