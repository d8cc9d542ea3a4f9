#!/usr/bin/env bash
# The show through a private PulseAudio server with half the cores kept busy: plays 20 s, records
# the server's monitor and prints the gaps and the drift against the virtual-clock mix, then the
# show's own --stats lines. The same test CI runs without load (tests/demo/test_livesound.cpp).
# Usage: bench/livesound.sh [BUILD_DIR]   (built first by scripts/setup.sh or scripts/test.sh)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
busy=$(( $(nproc) / 2 ))
pids=()
stopload() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap stopload EXIT
echo "load: $busy busy loops on $(nproc) cores"
for _ in $(seq "$busy"); do
  (while :; do :; done) &
  pids+=($!)
done
cd "$build"
status=0
NORDLYS_LIVESOUND=1 tests/test_demo_livesound --gtest_filter='livesound.showThrough*' --gtest_brief=1 \
  >"$build/livesound-bench.log" 2>&1 || status=$?
stopload
pids=()
sed -n 's/^livesound //p; /^sound_device/,/^frames_late/p' "$build/livesound-bench.log"
[ $status -eq 0 ] && echo "result: no gap, no drift" || echo "result: FAILED (log: $build/livesound-bench.log)"
exit $status
