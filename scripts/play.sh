#!/usr/bin/env bash
# Sets up, builds and plays the demo in a window. Extra arguments go to the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" "$root/build"
exec "$root/build/nordlys" --data "$root/build/data" "$@"
