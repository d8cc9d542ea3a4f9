#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite (no display or sound device needed).
# Usage: scripts/test.sh [BUILD_DIR] [extra cmake arguments for the first configure...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
shift || true
"$root/scripts/setup.sh" "$build" "$@"
cd "$build"
# Nothing in the tests needs a real window or sound card; keep SDL off the desktop's devices.
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-dummy} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
ctest --output-on-failure --no-tests=error -j "$(nproc)" --timeout 600
