#!/bin/sh
# Runs the demo host, build/win32/pixtrel-demo.exe, under Wine: in a window
# when there is a usable X display, otherwise headless on a virtual display,
# saving screenshots under out/demo.  `make demo` builds it first.
#
# It shows pixtrel.dll on the classic scenes, then, when it is built,
# pixtrel-complete.dll on every scene, the complete ones included: in a
# window the second opens when the first is closed (Esc); headless the
# complete DLL's screenshots go to out/demo/complete.
#
#   sh tools/demo.sh --check   only whether the demo can run on this machine
#   DEMO_HEADLESS=1   headless even when a display is there
#   DEMO_FRAMES=N     frames of the classic headless run (default 720, 90 per
#                     scene); the complete run gives its scenes as many each
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root" || exit 1
export PIXTREL_WINEPREFIX="${PIXTREL_WINEPREFIX:-$root/build/wineprefix}"
export WINEPREFIX="$PIXTREL_WINEPREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win32
build="${PIXTREL_WIN32_BUILD:-$root/build/win32}"
frames="${DEMO_FRAMES:-720}"
out="out/demo"
complete_out="$out/complete"
classic_scenes=8
all_scenes=14

say() { echo "demo: $*"; }
fail() { echo "demo: $*" >&2; exit 1; }

# The DLL runs in the 32-bit Wine, which cannot start where no 32-bit
# program runs: one line, and what works there instead.
if ! why=$(sh tools/runs-32bit.sh); then
    fail "cannot show the DLL: this machine runs ${why%%:*} (${why#*: }), and the DLL runs only in the 32-bit Wine; here 'make win32' builds the DLLs and 'make check' runs every test that needs no 32-bit program."
fi
[ "${1:-}" = --check ] && exit 0

command -v wine >/dev/null 2>&1 || fail "wine is not installed; run 'make setup' (as root) first."
[ -f "$build/pixtrel-demo.exe" ] || fail "$build/pixtrel-demo.exe is missing; 'make demo' builds it."
[ -f "$build/pixtrel.dll" ] || fail "$build/pixtrel.dll is missing; 'make demo' builds it."
complete=1
if [ ! -f "$build/pixtrel-complete.dll" ]; then
    complete=0
    say "${build#"$root"/}/pixtrel-complete.dll is not built; showing pixtrel.dll only."
fi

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
    say "keys: F1 settings, Space next scene, 1-9 and 0 scenes 1-10, Shift+1-4 scenes 11-14, A auto-advance, R reset, Esc quit"
    [ $complete = 1 ] && say "pixtrel.dll first; Esc opens pixtrel-complete.dll on every scene"
    sh tools/wine-run "$build/pixtrel-demo.exe"
    status=$?
    [ $status = 0 ] || fail "the demo ended with status $status."
    if [ $complete = 1 ]; then
        say "now pixtrel-complete.dll"
        sh tools/wine-run "$build/pixtrel-demo.exe" --dll pixtrel-complete.dll
        status=$?
        [ $status = 0 ] || fail "the demo of pixtrel-complete.dll ended with status $status."
    fi
    say "done."
    exit 0
fi

say "no usable display (DISPLAY='${DISPLAY:-}'); running $frames frames headless on a virtual display"
mkdir -p "$out" "$complete_out" || fail "cannot create $out."
rm -f "$out"/frame-*.png "$out"/settings-dialog.png "$complete_out"/frame-*.png "$complete_out"/settings-dialog.png
# The complete DLL's run: as many frames a scene as the classic run's.
complete_frames=$((frames / classic_scenes * all_scenes))
[ "$complete_frames" -gt 0 ] || complete_frames=$all_scenes
# Wine's server and desktop process go with the virtual display.
xvfb-run -a -s "-screen 0 1024x768x24" sh -c \
    'sh tools/wine-run "$0" --frames "$1" --screenshot "$2" || exit 1
     if [ "$3" = 1 ]; then sh tools/wine-run "$0" --dll pixtrel-complete.dll --scenes all --frames "$4" --screenshot "$5" || exit 2; fi
     wineserver -w' \
    "$build/pixtrel-demo.exe" "$frames" "$out" "$complete" "$complete_frames" "$complete_out"
status=$?
[ $status = 1 ] && fail "the headless demo of pixtrel.dll failed."
[ $status = 2 ] && fail "the headless demo of pixtrel-complete.dll failed."
[ $status = 0 ] || fail "the headless demo ended with status $status."
list_shots() { # folder, what
    shots=$(ls "$1"/frame-*.png 2>/dev/null | wc -l)
    [ "$shots" -gt 0 ] || fail "the demo saved no screenshots in $1."
    say "$shots screenshots of $2 in $root/$1:"
    for f in "$1"/frame-*.png; do echo "  $f"; done
}
list_shots "$out" "pixtrel.dll's scenes"
[ -f "$out/settings-dialog.png" ] && say "the settings dialog: $root/$out/settings-dialog.png"
[ $complete = 1 ] && list_shots "$complete_out" "pixtrel-complete.dll's scenes"
exit 0
