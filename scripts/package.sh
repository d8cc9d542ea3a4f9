#!/usr/bin/env bash
# Builds the Debian package nordlys_<version>_amd64.deb through CPack, in the build folder the
# other scripts use (build/, or BUILD_DIR): what is built already is reused.
# Usage: scripts/package.sh [BUILD_DIR]      writes BUILD_DIR/package/nordlys_<version>_amd64.deb
#
# Installs what is missing to build (as scripts/play.sh does) and dpkg-dev (dpkg-shlibdeps finds
# the libraries the programs need). The package installs under /usr, so the build folder is set to
# that prefix (the program looks for its asset set there; two files are rebuilt on a change).
# About a minute from a fresh clone on 15 cores, a few seconds on a built folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
case ${1:-} in
  -h | --help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  -*) echo "package.sh: unknown option $1 (usage: scripts/package.sh [BUILD_DIR])" >&2; exit 2 ;;
esac
build=${1:-$root/build}

. "$root/scripts/needpackages.sh"
needpackages dpkg-dev file
"$root/scripts/setup.sh" "$build"
cmake -S "$root" -B "$build" -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
echo "Building and packing (a few seconds on a built folder)"
cmake --build "$build" -j "$(nproc)"
rm -rf "$build/package"
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(find "$build/package" -maxdepth 1 -name 'nordlys_*.deb' | head -n 1)
[ -n "$deb" ] || { echo "package.sh: cpack made no package" >&2; exit 1; }
echo "The package is $deb"
echo "Install it with: sudo apt-get install $deb"
