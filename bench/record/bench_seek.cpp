// Seek latency of the watching mode: 50 seeks to random moments of the show (the same moments
// every run), each the whole step from asking to the picture of the moment being ready: the run
// before it shut down, the show run again on the virtual clock with the frames before the moment
// skipped (record/seek.h). Counters: the median and the worst in milliseconds. At the design's
// size and at 1920x1080, on all cores, after the watching mode's start-up (the scan of the
// scenes, and scene 2 drawn once so that its working frames are kept).
//   build/bench/bench_record_seek
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "demo/script.h"
#include "demo/workframes.h"
#include "host/workers.h"
#include "pc/clock.h"
#include "record/seek.h"

namespace {

struct landing {
  uint64_t target = 0;
  bool stale = false;
};
landing land;

void landhook(const uint32_t* rgb, int32_t, int32_t, uint64_t) {
  const uint64_t now = pcclocknow();
  if (now < land.target) {
    land.stale = rgb == nullptr;
    return;
  }
  if (now > land.target && land.stale) seekmissed = true;
  throw seekabort{};
}

void fillhook(const uint32_t*, int32_t, int32_t, uint64_t) {
  if (demoscene >= 3) throw seekabort{};
}

// The data folder beside the bench folder of the build.
std::string datafolder() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  std::string exe = n > 0 ? std::string(path, size_t(n)) : std::string("build/bench/x");
  exe = exe.substr(0, exe.rfind('/'));
  return exe.substr(0, exe.rfind('/')) + "/data";
}

// Args: render width, height (0 x 0: the design's size).
void seeks(benchmark::State& state) {
  startworkers(machinethreads());
  demooptions demo;
  demo.data = datafolder();
  demo.render = {int32_t(state.range(0)), int32_t(state.range(1)), false};
  hostoptions host;
  host.offscreen = true;
  rendersetting render;
  if (seekbegin(demo, host, render) != 0) {
    state.SkipWithError("no data folder");
    return;
  }
  seeklayout layout;
  int32_t status = 0;
  if (!seekscan(render, 10, layout, status)) {
    state.SkipWithError("the show ended early");
    return;
  }
  workframeskeep(true);
  seekrun(render, layout.scenestart[2], fillhook);
  std::mt19937_64 random(2024);
  std::vector<double> times;
  for (auto _ : state) {
    times.clear();
    for (int i = 0; i < 50; i++) {
      const uint64_t moment = seekframestart(int64_t(random() % uint64_t(seekframeat(layout.lastframe) + 1)));
      const auto start = std::chrono::steady_clock::now();
      seekwide = false;
      do {
        land = {moment, false};
        seekrun(render, moment, landhook);
        seekwide = seekmissed;
      } while (seekmissed);
      times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
  }
  std::sort(times.begin(), times.end());
  state.counters["median_ms"] = times[times.size() / 2];
  state.counters["worst_ms"] = times.back();
  seekend();
}
BENCHMARK(seeks)->Args({0, 0})->Args({1920, 1080})->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
