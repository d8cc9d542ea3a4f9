// Benchmarks sortlist3d on a full frame of 40000 faces (spread depths, clustered depths with many
// ties, a list already in order) and on the show's own frames: the keys addobj3d gives each of
// the four object sets along its track at 320 x 200 (run from build/, the asset set in data/).
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "bench/engine/benchsets.h"
#include "engine/camera.h"
#include "engine/frame3d.h"
#include "engine/sort.h"
#include "engine/store.h"
#include "engine/transform.h"
#include "host/workers.h"
#include "video/vmode.h"

static void runsort(benchmark::State& state, int kind) {
  resetstore3d();
  constexpr int faces = 40000;
  initlist3d(faces, 4, 4);
  std::vector<int32_t> keys(faces);
  std::mt19937 random(7);
  for (int n = 0; n < faces; n++) {
    keys[n] = kind == 0 ? static_cast<int32_t>(random() % 100000) : kind == 1 ? static_cast<int32_t>(random() % 64) : faces - n;
  }
  for (auto _ : state) {
    numfaces = faces;
    for (int n = 0; n < faces; n++) {
      facedepth[n] = keys[n];
      faceorder[n] = n;
    }
    sortlist3d();
    benchmark::DoNotOptimize(faceorder[0]);
  }
  state.counters["faces/s"] = benchmark::Counter(faces, benchmark::Counter::kIsIterationInvariantRate);
  resetstore3d();
}

static void BM_sortlist3d_spread(benchmark::State& state) { runsort(state, 0); }
static void BM_sortlist3d_ties(benchmark::State& state) { runsort(state, 1); }
static void BM_sortlist3d_ordered(benchmark::State& state) { runsort(state, 2); }

BENCHMARK(BM_sortlist3d_spread);
BENCHMARK(BM_sortlist3d_ties);
BENCHMARK(BM_sortlist3d_ordered);

// The keys of 32 frames of a set (every seventh of its track), textured, as drawframe3d lists them.
static bool showkeys(int32_t set, std::vector<std::vector<int32_t>>& frames) {
  static benchset loaded;
  if (!loadbenchset(set, loaded)) return false;
  xres = 320;
  yres = 200;
  frames.clear();
  for (int32_t k = 0, f = 0; k < 32; k++, f = (f + 7) % (loaded.frames > 0 ? loaded.frames : 1)) {
    clearlist3d();
    setcamera(0, f);
    float cx, cy, cz;
    cameraposition3d(f, cx, cy, cz);
    for (int32_t i = 0; i < numobjs; i++) addobj3d(i, -cx, -cy, -cz, drawmodetex, loaded.list[i % 2]);
    frames.emplace_back(facedepth, facedepth + numfaces);
  }
  return true;
}

// Arguments: set (0 bally, 1 yo, 2 str, 3 yoman), threads (the pool's size while sorting). Real
// time: on several threads the sort waits for the workers, which here have gone to sleep between
// two sorts (in a frame they have just drawn or projected, and are awake).
static void BM_sortlist3d_show(benchmark::State& state) {
  std::vector<std::vector<int32_t>> frames;
  if (!showkeys(static_cast<int32_t>(state.range(0)), frames)) return state.SkipWithError("the asset set is missing");
  startworkers(static_cast<int32_t>(state.range(1)));
  size_t k = 0;
  int64_t faces = 0;
  for (auto _ : state) {
    const std::vector<int32_t>& keys = frames[k];
    k = (k + 1) % frames.size();
    numfaces = static_cast<int32_t>(keys.size());
    std::memcpy(facedepth, keys.data(), keys.size() * sizeof(int32_t));
    for (int32_t n = 0; n < numfaces; n++) faceorder[n] = n;
    sortlist3d();
    faces += numfaces;
    benchmark::DoNotOptimize(faceorder[0]);
  }
  startworkers(1);
  state.counters["faces"] = static_cast<double>(faces) / static_cast<double>(state.iterations());
  state.counters["faces/s"] = benchmark::Counter(static_cast<double>(faces), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_sortlist3d_show)->ArgsProduct({{0, 1, 2, 3}, {1}})->Args({1, 4})->Args({1, 15})->UseRealTime();
