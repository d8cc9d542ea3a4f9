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
          libcli11-dev libgtest-dev libgmock-dev googletest libbenchmark-dev libosmesa6-dev fonts-dejavu-core
          ffmpeg sox libopenmpt-dev imagemagick clang libclang-rt-14-dev xvfb xauth xdotool
          pulseaudio pulseaudio-utils)

if command -v dpkg-query >/dev/null; then
  missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    if [ "$(id -u)" = 0 ]; then
      apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
    elif command -v sudo >/dev/null; then
      sudo apt-get update -qq && sudo DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
    else
      echo "Please install these Debian packages first: ${missing[*]}" >&2
      exit 1
    fi
  fi
else
  echo "Not a Debian system: make sure these (Debian 12 names) are installed: ${packages[*]}" >&2
fi

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja "$@" >/dev/null
fi
cmake --build "$build" -j "$(nproc)"
