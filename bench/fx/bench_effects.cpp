// Benchmarks of the effects on one 320 x 200 frame, against memcpy of a frame. Each reports the
// bytes it reads and writes per second, so the rates compare directly with memcpy's.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "fx/effects.h"
#include "fx/tables.h"
#include "video/vmode.h"

namespace {

constexpr int32_t framepixelcount = 320 * 200;
constexpr int64_t framebytes = framepixelcount * 4;

struct frames {
  std::vector<uint32_t> a, b, out;
  frames() : a(framepixelcount), b(framepixelcount), out(framepixelcount) {
    std::mt19937 random(1);
    for (int32_t i = 0; i < framepixelcount; i++) {
      a[i] = random();
      b[i] = random() | 0x00010101;  // mostly opaque for the overlay, with some keyed pixels
      if ((i & 7) == 0) b[i] &= 0xFFFF00FF;
      out[i] = random();
    }
    maketables();
    xres = 320;
    yres = 200;
  }
};

frames& testframes() {
  static frames f;
  return f;
}

void finish(benchmark::State& state, int64_t framesread, int64_t frameswritten) {
  state.SetBytesProcessed(state.iterations() * framebytes * (framesread + frameswritten));
}

void BM_memcpy(benchmark::State& state) {
  frames& f = testframes();
  for (auto _ : state) {
    std::memcpy(f.out.data(), f.a.data(), framebytes);
    benchmark::ClobberMemory();
  }
  finish(state, 1, 1);
}

void BM_crossfade(benchmark::State& state) {
  frames& f = testframes();
  for (auto _ : state) {
    crossfade(f.a.data(), f.b.data(), f.out.data(), framepixelcount, 160);
    benchmark::ClobberMemory();
  }
  finish(state, 2, 1);
}

void BM_smear(benchmark::State& state) {
  frames& f = testframes();
  int32_t offset = 0;
  for (auto _ : state) {
    smear(f.a.data(), f.out.data(), offset);
    offset = (offset + 7) % 20;
    benchmark::ClobberMemory();
  }
  finish(state, 2, 1);  // the source, and the destination whose fourth byte stays
}

void BM_addsat(benchmark::State& state) {
  frames& f = testframes();
  for (auto _ : state) {
    addsat(f.a.data(), f.out.data());
    benchmark::ClobberMemory();
  }
  finish(state, 2, 1);
}

void BM_mulmask(benchmark::State& state) {
  frames& f = testframes();
  for (auto _ : state) {
    mulmask(f.a.data(), f.out.data());
    benchmark::ClobberMemory();
  }
  finish(state, 2, 1);
}

void BM_overlaypic(benchmark::State& state) {
  frames& f = testframes();
  const int32_t offset = int32_t(state.range(0));
  for (auto _ : state) {
    overlaypic(f.b.data(), f.out.data(), offset);
    benchmark::ClobberMemory();
  }
  finish(state, 2, 1);
}

BENCHMARK(BM_memcpy);
BENCHMARK(BM_crossfade);
BENCHMARK(BM_smear);
BENCHMARK(BM_addsat);
BENCHMARK(BM_mulmask);
BENCHMARK(BM_overlaypic)->Arg(0)->Arg(-100);

}  // namespace
