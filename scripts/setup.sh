#!/usr/bin/env bash
# Installs the Debian 12 packages Nordlys needs (when missing), then configures (once) and builds
# (incrementally). Usage: scripts/setup.sh [BUILD_DIR] [extra cmake arguments for the first configure...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
shift || true

# Build tools and libraries, the test and benchmark frameworks (OSMesa for the peer benchmark), the
# forge's and the checks' helpers (font, ffmpeg, sox, libopenmpt as a module checker, imagemagick),
# clang with its sanitizer and fuzzer runtimes, Xvfb for looking at the window without a desktop,
# and a PulseAudio server with its recorder (parec) for playing the sound through a real server.
packages=(cmake g++ ninja-build pkg-config libsdl2-dev libxmp-dev libfreetype-dev libpng-dev
          libzstd-dev libcli11-dev libgtest-dev libgmock-dev googletest libbenchmark-dev libosmesa6-dev fonts-dejavu-core
          ffmpeg sox libopenmpt-dev imagemagick clang libclang-rt-14-dev xvfb xauth xdotool
          pulseaudio pulseaudio-utils)

if command -v dpkg-query >/dev/null; then
  . "$root/scripts/needpackages.sh"
  needpackages "${packages[@]}"
else
  echo "Not a Debian system: make sure these (Debian 12 names) are installed: ${packages[*]}" >&2
fi

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja "$@" >/dev/null
fi
cmake --build "$build" -j "$(nproc)"
