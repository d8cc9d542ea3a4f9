#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer) and
# runs every one of them for a given time; fails when any target finds a fault.
#
#   scripts/fuzz.sh 30                    # smoke run: 30 s per target
#   FUZZ_WORKERS=2 scripts/fuzz.sh 3600   # campaign: an hour per target, 2 processes each
#   scripts/fuzz.sh 60 bmp objfile        # only these targets
#   FUZZ_RUNS=10000000 FUZZ_WORKERS_frame3d=6 scripts/fuzz.sh 7200   # 10^7 runs per target
#
# Environment: FUZZ_BUILD (build folder, default build-fuzz), FUZZ_WORKERS (processes per target,
# sharing its corpus, default 1; FUZZ_WORKERS_<target> for one target), FUZZ_PARALLEL (processes
# at once, default the number of cores), FUZZ_RUNS (runs per target, shared out over its
# workers: each stops after its share or at the time limit, whichever comes first; FUZZ_RUNS_<target>
# for one target, 0 for none: only the time limit).
# The corpus grows in FUZZ_BUILD/fuzz/corpus/<target>/ and is kept between runs (a campaign goes
# on from where the last one stopped); the seeds are made fresh with the forge's writers; the
# inputs in tests/fuzz/regressions/<target>/ join the starting corpus. A finding is written to
# FUZZ_BUILD/fuzz/findings/<target>/, its report to FUZZ_BUILD/fuzz/logs/<target>.<worker>.log;
# reproduce it with FUZZ_BUILD/fuzz/fuzz_<target> FILE, fix it, and keep the input as
# tests/fuzz/regressions/<target>/<what-it-found> (the test suite replays that folder).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:?usage: scripts/fuzz.sh SECONDS [TARGET...]}
shift
build=${FUZZ_BUILD:-$root/build-fuzz}
workers=${FUZZ_WORKERS:-1}
parallel=${FUZZ_PARALLEL:-$(nproc)}
totalruns=${FUZZ_RUNS:-0}

alltargets=()
for src in "$root"/tests/fuzz/fuzz_*.cpp; do
  name=$(basename "$src" .cpp)
  alltargets+=("${name#fuzz_}")
done
targets=("${@:-${alltargets[@]}}")

if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DNORDLYS_FUZZ=ON \
    -DNORDLYS_SANITIZE=address,undefined >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target fuzz-seeds $(printf 'fuzz_%s ' "${targets[@]}")

fuzzdir=$build/fuzz
rm -rf "$fuzzdir/seeds" "$fuzzdir/logs" "$fuzzdir/findings"
"$fuzzdir/fuzz-seeds" "$fuzzdir/seeds"
mkdir -p "$fuzzdir/logs"

# The largest input each target is given: enough for every structure its reader knows, small
# enough that one run stays in the milliseconds.
maxlen() {
  case $1 in
    vmodecfg) echo 64 ;;
    frame3d) echo 8192 ;;
    module) echo 16384 ;;
    renderset | renderpic) echo 131072 ;;
    *) echo 4096 ;;
  esac
}

# Targets whose code under test reports refusals on standard error, a line a run: their standard
# error is closed (libFuzzer and the sanitizers keep theirs).
extraflags() {
  case $1 in
    renderset | cmdline) echo -close_fd_mask=2 ;;
  esac
}

# Allocation stacks are not recorded (they cost most of a run); a finding's own stack is.
export ASAN_OPTIONS=${ASAN_OPTIONS:-malloc_context_size=0:detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

pids=()
launch() {
  local target=$1 worker=$2 runs=$3
  local corpus=$fuzzdir/corpus/$target findings=$fuzzdir/findings/$target
  mkdir -p "$corpus" "$findings"
  local inputs=("$corpus" "$fuzzdir/seeds/$target")
  [ -d "$root/tests/fuzz/regressions/$target" ] && inputs+=("$root/tests/fuzz/regressions/$target")
  "$fuzzdir/fuzz_$target" -max_total_time="$seconds" -runs="$runs" -max_len="$(maxlen "$target")" \
    -timeout=20 -rss_limit_mb=3072 -print_final_stats=1 -reload=5 -seed=$((worker + 1)) $(extraflags "$target") \
    -artifact_prefix="$findings/" "${inputs[@]}" >"$fuzzdir/logs/$target.$worker.log" 2>&1 &
  pids+=($!)
}

failed=0
wait_one() {
  # Waits for the oldest running process, keeping the pool at most `parallel` wide.
  local pid=${pids[0]}
  pids=("${pids[@]:1}")
  wait "$pid" || failed=1
}

for target in "${targets[@]}"; do
  count=$workers
  override=FUZZ_WORKERS_$target
  [ -n "${!override:-}" ] && count=${!override}
  runs=$totalruns
  override=FUZZ_RUNS_$target
  [ -n "${!override:-}" ] && runs=${!override}
  share=-1
  [ "$runs" -gt 0 ] && share=$(((runs + count - 1) / count))
  for ((w = 0; w < count; w++)); do
    if [ ${#pids[@]} -ge "$parallel" ]; then wait_one; fi
    launch "$target" "$w" "$share"
  done
done
while [ ${#pids[@]} -gt 0 ]; do wait_one; done

# Runs per target (every worker's executed units summed) and findings.
printf '%-10s %14s %8s %s\n' target runs corpus findings
for target in "${targets[@]}"; do
  total=0
  for log in "$fuzzdir/logs/$target".*.log; do
    n=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
    total=$((total + ${n:-0}))
  done
  corpus=$(find "$fuzzdir/corpus/$target" -type f | wc -l)
  found=$(find "$fuzzdir/findings/$target" -type f | wc -l)
  printf '%-10s %14d %8d %s\n' "$target" "$total" "$corpus" "$found"
  if [ "$found" -gt 0 ] || grep -lq "ERROR: \|runtime error:" "$fuzzdir/logs/$target".*.log; then
    failed=1
    grep -h -A30 "ERROR: \|runtime error:" "$fuzzdir/logs/$target".*.log | head -60 >&2 || true
  fi
done
exit $failed
