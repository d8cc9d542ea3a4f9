#!/usr/bin/env bash
# Installs the Debian 12 packages that building and playing need (when missing), then configures
# (once) and builds (incrementally). scripts/play.sh, test.sh, web.sh and package.sh run it.
# Usage: scripts/setup.sh [BUILD_DIR] [extra cmake arguments for the first configure...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
case ${1:-} in -h | --help) sed -n '2,4p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
build=${1:-$root/build}
shift || true

# The compiler and build tools, the libraries the programs link, and the font the forge sets the
# pictures' type in. (scripts/test.sh adds what the tests and benchmarks need.)
packages=(cmake g++ ninja-build pkg-config libsdl2-dev libxmp-dev libfreetype-dev libpng-dev
          libzstd-dev libcli11-dev fonts-dejavu-core libsdl2-ttf-dev)

if command -v dpkg-query >/dev/null; then
  . "$root/scripts/needpackages.sh"
  needpackages "${packages[@]}"
else
  echo "Not a Debian system: make sure these (Debian 12 names) are installed: ${packages[*]}" >&2
fi

if [ ! -f "$build/build.ninja" ]; then
  echo "Configuring $build"
  cmake -S "$root" -B "$build" -G Ninja "$@" >/dev/null
  echo "Building (about a minute on 15 cores from a fresh clone, seconds when built)"
fi
cmake --build "$build" -j "$(nproc)" | { grep -v '^\[[0-9]*/[0-9]*\] ' || true; }
