// Benchmarks sortlist3d on a full frame of 40000 faces: spread depths, clustered depths with many
// ties, and a list that is already in order.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/sort.h"
#include "engine/store.h"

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
