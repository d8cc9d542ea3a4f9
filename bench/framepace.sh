#!/usr/bin/env bash
# Frame pacing in a real SDL window: plays the first SECONDS (default 20) of the show in a window
# on a private Xvfb server with --stats, and prints the present intervals (median, p99), the
# presents that came after their 1/70 s slot and the rest of the statistics.
# Usage: bench/framepace.sh [SECONDS] [BUILD_DIR]   (NORDLYS_ARGS="--scale 2" adds options)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-20}
build=${2:-$root/build}
log=$(mktemp -d)
exec 3> "$log/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 2>"$log/xvfb.err" &
xpid=$!
exec 3>&-
trap 'kill $xpid 2>/dev/null || true; rm -rf "$log"' EXIT
for _ in $(seq 100); do [ -s "$log/display" ] && break; sleep 0.1; done
display=$(head -n1 "$log/display")
[ -n "$display" ] || { echo "Xvfb did not start: $(cat "$log/xvfb.err")" >&2; exit 1; }
DISPLAY=:$display SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} \
  "$build/nordlys" --data "$build/data" --stats ${NORDLYS_ARGS:-} 2>"$log/stats" >/dev/null &
show=$!
sleep "$seconds"
kill -TERM $show
wait $show || true
grep -E '^(frames_|frame_interval|underruns|lead_|device_)' "$log/stats"
echo "slot 14.286 ms (1/70 s); machine load: $(cut -d' ' -f1-3 /proc/loadavg)"
