// Benchmark of the show's 3D frames at any thread count: each of the four object sets flown along
// its own track with the scene's drawing mode (bally shaded, yo and yoman textured, str glass),
// cleared and drawn by drawframe3d at 320 x 200, 1920 x 1080 and 3840 x 2160 on 1, 4 and all of
// the machine's threads. Arguments: set, width, height, threads (0 = the machine's). Run from
// build/ (the asset set in data/).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/engine/benchsets.h"
#include "engine/frame3d.h"
#include "fx/effects.h"
#include "host/workers.h"
#include "video/vmode.h"

namespace {

benchset loaded;
std::vector<uint32_t> frame;

const uint8_t setmodes[numshowobjsets] = {drawmodeshade, drawmodetex, drawmodeglass, drawmodetex};
const char* const setnames[numshowobjsets] = {"bally", "yo", "str", "yoman"};

void BM_frame3d(benchmark::State& state) {
  const int32_t set = static_cast<int32_t>(state.range(0));
  if (!loadbenchset(set, loaded)) {
    state.SkipWithError("the asset set is missing");
    return;
  }
  xres = static_cast<int32_t>(state.range(1));
  yres = static_cast<int32_t>(state.range(2));
  const int32_t threads = startworkers(state.range(3) > 0 ? static_cast<int32_t>(state.range(3)) : machinethreads());
  frame.assign(static_cast<size_t>(xres) * yres, 0u);
  const uint8_t modes[1] = {setmodes[set]};
  int32_t f = 0;
  int64_t faces = 0;
  for (auto _ : state) {
    fillframe(frame.data(), xres, yres, xres, 0);
    drawframe3d(frame.data(), f, modes, loaded.textures(), loaded.glow.data());
    faces += numfaces;
    f = (f + 7) % (loaded.frames > 0 ? loaded.frames : 1);
    benchmark::ClobberMemory();
  }
  state.SetLabel(setnames[set]);
  state.counters["threads"] = threads;
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["faces"] = double(faces) / double(state.iterations());
}

void sizesandthreads(benchmark::internal::Benchmark* b) {
  for (int64_t set = 0; set < numshowobjsets; set++)
    for (const auto& size : {std::pair{320, 200}, std::pair{1920, 1080}, std::pair{3840, 2160}})
      for (const int64_t threads : {1, 4, 0}) b->Args({set, size.first, size.second, threads});
}

BENCHMARK(BM_frame3d)->Apply(sizesandthreads)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
