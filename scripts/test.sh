#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite (no display or sound device needed).
# Usage: scripts/test.sh [BUILD_DIR] [extra cmake arguments for the first configure...]
#
# Installs what building needs (scripts/setup.sh) and what the tests and benchmarks need: the test
# and benchmark frameworks, OSMesa (the peer benchmark), ffmpeg, sox, libopenmpt and ImageMagick
# for the checks, clang with its sanitizer and fuzzer runtimes, Xvfb and xdotool for the window,
# PulseAudio for the live sound. From a fresh clone on 15 cores: about a minute to build (55 s
# measured, with ccache), 10 to 20 s to run; the set-up's downloads come on top.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
case ${1:-} in -h | --help) sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;; esac
build=${1:-$root/build}
shift || true
packages=(libgtest-dev libgmock-dev googletest libbenchmark-dev libosmesa6-dev ffmpeg sox libopenmpt-dev
          imagemagick clang libclang-rt-14-dev xvfb xauth xdotool pulseaudio pulseaudio-utils)
if command -v dpkg-query >/dev/null; then
  . "$root/scripts/needpackages.sh"
  needpackages "${packages[@]}"
else
  echo "Not a Debian system: make sure these (Debian 12 names) are installed: ${packages[*]}" >&2
fi
# A folder configured by scripts/play.sh, before the test frameworks were there, finds them now.
if [ -f "$build/build.ninja" ] && grep -q 'GTEST_INCLUDE_DIR:PATH=.*NOTFOUND\|benchmark_DIR:PATH=.*NOTFOUND' "$build/CMakeCache.txt"; then
  cmake -S "$root" -B "$build" >/dev/null
fi
"$root/scripts/setup.sh" "$build" "$@"
cd "$build"
echo "Running the tests (10 to 20 s on 15 cores)"
# Nothing in the tests needs a real window or sound card; keep SDL off the desktop's devices.
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
ctest --output-on-failure --no-tests=error -j "$(nproc)" --timeout 600
