#!/bin/sh
# Installs what the build and the tests need on Debian 12, when missing.
set -e

need=""
have_cmd() { command -v "$1" >/dev/null 2>&1; }
have_pkg() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

for pkg in cmake ninja-build g++ googletest libgtest-dev libbenchmark-dev \
           g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev \
           wine wine32:i386 xvfb xauth clang libclang-rt-14-dev python3 \
           zlib1g-dev libpng-dev libz-mingw-w64-dev; do
  have_pkg "$pkg" || need="$need $pkg"
done

# pixtrel-replay's viewer (cpp-httplib) and its browser test (Chromium, and
# Node's npm for puppeteer-core, which tools/browser-test pins).
for pkg in libcpp-httplib-dev chromium; do
  have_pkg "$pkg" || need="$need $pkg"
done
have_cmd npm || need="$need npm"
# puppeteer-core for the viewer's browser test, at the version its lock file pins.
browser_test="$(dirname "$0")/browser-test"
need_puppeteer() { [ ! -d "$browser_test/node_modules/puppeteer-core" ]; }
install_puppeteer() {
  echo "setup: installing puppeteer-core into tools/browser-test (npm ci, as package-lock.json pins it)"
  (cd "$browser_test" && npm ci --no-audit --no-fund --loglevel=error >/dev/null) ||
    echo "setup: npm could not install puppeteer-core; the viewer's browser test will say so" >&2
}
if [ -z "$need" ] && need_puppeteer; then install_puppeteer; fi

if [ -z "$need" ]; then
  echo "setup: everything needed is installed."
  exit 0
fi

echo "setup: installing:$need"
if [ "$(id -u)" -ne 0 ]; then
  if have_cmd sudo; then SUDO=sudo; else
    echo "setup: these Debian packages are missing and I am not root: $need" >&2
    echo "setup: install them as root (the 32-bit Wine needs 'dpkg --add-architecture i386' first)." >&2
    exit 1
  fi
else
  SUDO=""
fi

case " $(dpkg --print-foreign-architectures | tr '\n' ' ') " in
  *" i386 "*) ;;
  *) echo "setup: adding the i386 architecture for the 32-bit Wine"; $SUDO dpkg --add-architecture i386 ;;
esac
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends $need >/dev/null
if need_puppeteer && have_cmd npm; then install_puppeteer; fi
echo "setup: done."
