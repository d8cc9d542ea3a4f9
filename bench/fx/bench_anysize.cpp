// Benchmarks of the render mode's per-pixel passes on one frame at 1920 x 1080 and 3840 x 2160:
// the sized smear, the keyed overlay, the stepped mask, the flow lookup, and the cross-fade, mask
// and saturating add that the render mode runs on its frames as they are, and the scenes' passes
// done in one trip (smear with add, flow with cross-fade and add), on one thread and in bands on
// all of the machine's. Frames a second of each.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "fx/anysize.h"
#include "fx/effects.h"
#include "fx/tables.h"
#include "host/workers.h"
#include "video/vmode.h"

namespace {

struct bigframes {
  int32_t width = 0, height = 0;
  std::vector<uint32_t> a, b, out, texture;
  std::vector<uint16_t> hei, yo;
  void size(int32_t w, int32_t h) {
    if (w == width && h == height) return;
    width = w;
    height = h;
    const size_t n = size_t(w) * size_t(h);
    std::mt19937 random(1);
    a.resize(n);
    b.resize(n);
    out.resize(n);
    hei.resize(n);
    yo.resize(n);
    for (size_t i = 0; i < n; i++) {
      a[i] = random();
      b[i] = (i % 7) ? random() | 0x00010101u : 0;
      out[i] = random();
      hei[i] = uint16_t(i * 37);
      yo[i] = uint16_t((i / size_t(w)) * 61);
    }
    texture.resize(1024 * 1024);
    for (uint32_t& t : texture) t = random() & 0xFFFFFFu;
    maketables();
    xres = w;
    yres = h;
  }
};

bigframes& frames(benchmark::State& state) {
  static bigframes f;
  f.size(int32_t(state.range(0)), int32_t(state.range(1)));
  return f;
}

void rate(benchmark::State& state) {
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_smearsized(benchmark::State& state) {
  bigframes& f = frames(state);
  for (auto _ : state) {
    smearsized(f.a.data(), f.out.data(), f.width, f.height, 17 * f.height / 240, f.height / 200, 0, f.height);
    benchmark::ClobberMemory();
  }
  rate(state);
}

void BM_overlaysized(benchmark::State& state) {
  bigframes& f = frames(state);
  for (auto _ : state) {
    overlaysized(f.b.data(), f.out.data(), f.width, f.height, -f.width / 4, 0, f.height);
    benchmark::ClobberMemory();
  }
  rate(state);
}

void BM_mulmasksteps(benchmark::State& state) {
  bigframes& f = frames(state);
  static uint8_t table[65536];
  maskpower(1, table);
  for (auto _ : state) {
    mulmasksteps(f.a.data(), f.out.data(), 0, int64_t(f.width) * f.height, table);
    benchmark::ClobberMemory();
  }
  rate(state);
}

void BM_flowsized(benchmark::State& state) {
  bigframes& f = frames(state);
  flowsource flow{f.hei.data(), f.yo.data(), f.width, f.height, f.texture.data(), 10, 0};
  for (auto _ : state) {
    flowsized(flow, f.out.data(), 0, f.height);
    flow.phase += 1280;
    benchmark::ClobberMemory();
  }
  rate(state);
}

// Scene 1's frame: the title smeared and the decoration added, one pass; threads 0 = the machine's.
void BM_smearaddsized(benchmark::State& state) {
  bigframes& f = frames(state);
  const int32_t threads = startworkers(state.range(2) > 0 ? int32_t(state.range(2)) : machinethreads());
  for (auto _ : state) {
    runworkers(threads, [&](int32_t band) {
      int32_t first = 0, end = 0;
      bandrange(band, threads, f.height, first, end);
      smearaddsized(f.a.data(), f.b.data(), f.out.data(), f.width, f.height, 17 * f.height / 240, f.height / 200,
                    first, end);
    });
    benchmark::ClobberMemory();
  }
  rate(state);
  startworkers(1);
}

// Scene 3's frame: the flow lookup, its cross-fade and the add, one pass.
void BM_flowmixsized(benchmark::State& state) {
  bigframes& f = frames(state);
  const int32_t threads = startworkers(state.range(2) > 0 ? int32_t(state.range(2)) : machinethreads());
  flowsource flow{f.hei.data(), f.yo.data(), f.width, f.height, f.texture.data(), 10, 0};
  for (auto _ : state) {
    runworkers(threads, [&](int32_t band) {
      int32_t first = 0, end = 0;
      bandrange(band, threads, f.height, first, end);
      flowmixsized(flow, f.a.data(), 90, f.b.data(), f.out.data(), first, end);
    });
    flow.phase += 1280;
    benchmark::ClobberMemory();
  }
  rate(state);
  startworkers(1);
}

void BM_crossfadeframe(benchmark::State& state) {
  bigframes& f = frames(state);
  for (auto _ : state) {
    crossfade(f.a.data(), f.b.data(), f.out.data(), f.width * f.height, 90);
    benchmark::ClobberMemory();
  }
  rate(state);
}

void BM_mulmaskframe(benchmark::State& state) {
  bigframes& f = frames(state);
  for (auto _ : state) {
    mulmask(f.a.data(), f.out.data());
    benchmark::ClobberMemory();
  }
  rate(state);
}

void BM_addsatframe(benchmark::State& state) {
  bigframes& f = frames(state);
  for (auto _ : state) {
    addsat(f.a.data(), f.out.data());
    benchmark::ClobberMemory();
  }
  rate(state);
}

#define SIZES ->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond)
BENCHMARK(BM_smearsized) SIZES;
BENCHMARK(BM_overlaysized) SIZES;
BENCHMARK(BM_mulmasksteps) SIZES;
BENCHMARK(BM_flowsized) SIZES;
#define SIZESTHREADS                                                                                 \
  ->Args({1920, 1080, 1})->Args({1920, 1080, 0})->Args({3840, 2160, 1})->Args({3840, 2160, 0})            \
  ->Unit(benchmark::kMillisecond)->UseRealTime()
BENCHMARK(BM_smearaddsized) SIZESTHREADS;
BENCHMARK(BM_flowmixsized) SIZESTHREADS;
BENCHMARK(BM_crossfadeframe) SIZES;
BENCHMARK(BM_mulmaskframe) SIZES;
BENCHMARK(BM_addsatframe) SIZES;

}  // namespace
