#!/bin/sh
# Installs what the build and the tests need on Debian 12, when missing.
# The 32-bit Wine, which the Win32 tests and the demo run in, only where this
# machine runs 32-bit programs (tools/runs-32bit.sh): elsewhere it could not
# start, and the DLLs build without it.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)

have_cmd() { command -v "$1" >/dev/null 2>&1; }
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
missing() { for pkg in "$@"; do have_pkg "$pkg" || printf ' %s' "$pkg"; done; }

packages="cmake ninja-build g++ googletest libgtest-dev libbenchmark-dev \
          g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev \
          clang libclang-rt-14-dev python3 zlib1g-dev libpng-dev libz-mingw-w64-dev"
wine_packages="wine wine32:i386 xvfb xauth"

SUDO=""
updated=0
# Installs the packages named, as root (adding the i386 architecture first
# for a package of it); the first install updates the lists.
install() {
  echo "setup: installing:$*"
  if [ "$(id -u)" -ne 0 ]; then
    if have_cmd sudo; then SUDO=sudo; else
      echo "setup: these Debian packages are missing and I am not root:$*" >&2
      echo "setup: install them as root (the 32-bit Wine needs 'dpkg --add-architecture i386' first)." >&2
      exit 1
    fi
  fi
  case "$*" in
    *:i386*)
      case " $(dpkg --print-foreign-architectures | tr '\n' ' ') " in
        *" i386 "*) ;;
        *) echo "setup: adding the i386 architecture for the 32-bit Wine"
           $SUDO dpkg --add-architecture i386; updated=0 ;;
      esac ;;
  esac
  if [ $updated = 0 ]; then $SUDO apt-get update -qq; updated=1; fi
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "$@" >/dev/null
}

need=$(missing $packages)
# shellcheck disable=SC2086
[ -z "$need" ] || install $need

# pixtrel-replay's viewer (cpp-httplib) and its browser test: Chromium, and
# npm for puppeteer-core at the version tools/browser-test/package-lock.json pins.
need=$(missing libcpp-httplib-dev chromium)
have_cmd npm || need="$need npm"
# shellcheck disable=SC2086
[ -z "$need" ] || install $need
if [ ! -d "$root/tools/browser-test/node_modules/puppeteer-core" ] && have_cmd npm; then
  echo "setup: installing puppeteer-core into tools/browser-test (npm ci, as package-lock.json pins it)"
  (cd "$root/tools/browser-test" && npm ci --no-audit --no-fund --loglevel=error >/dev/null) ||
    echo "setup: npm could not install puppeteer-core; the viewer's browser test will say so" >&2
fi

if why=$(sh "$root/tools/runs-32bit.sh"); then
  need=$(missing $wine_packages)
  # shellcheck disable=SC2086
  [ -z "$need" ] || install $need
  echo "setup: everything needed is installed."
else
  echo "setup: everything needed is installed but Wine, left out since this machine runs no 32-bit programs (${why#*: }): the Win32 tests and the demo cannot run here."
fi
