// Benchmarks of the per-pixel passes at any size and thread count: cross-fade (by rows, and by
// count as the show calls it, streaming its stores at the larger sizes), saturating add, mask,
// overlay, smear (and the render mode's smear into rows known to hold fourth bytes of 0, which it
// does not read), the smear of a cross-fade in one pass (scene 5's, with the render mode's reach),
// the flow lookup, and the presentation's 32- and 16-bit conversions and doubling, at 320 x 200,
// 1920 x 1080 and 3840 x 2160 on 1, 4 and all of the machine's threads.
// Arguments: width, height, threads (0 = the machine's). Each reports the bytes it reads and writes
// per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "fx/anysize.h"
#include "fx/effects.h"
#include "fx/tables.h"
#include "host/workers.h"
#include "video/present.h"
#include "video/vmode.h"

namespace {

struct bigframes {
  std::vector<uint32_t> a, b, out, texture;
  std::vector<uint8_t> heights, rows, display;
  float sines[256];
  bigframes() {
    const size_t n = 3840 * 2160;
    a.resize(n), b.resize(n), out.resize(n * 4), texture.resize(256 * 256), heights.resize(n), rows.resize(n);
    display.resize(n * 4);
    std::mt19937 random(1);
    for (size_t i = 0; i < n; i++) {
      a[i] = random();
      b[i] = random() | 0x00010101u;
      heights[i] = uint8_t(random());
      rows[i] = uint8_t(random());
    }
    for (uint32_t& t : texture) t = random();
    for (int k = 0; k < 256; k++) sines[k] = 100.0f + 100.0f * float(k) / 256.0f;
    maketables();
  }
};

bigframes& frames() {
  static bigframes f;
  return f;
}

enum class pass { crossfade, crossfadecount, fadesmear, smearintozero, addsat, mulmask, overlay, smear, flow, convert32, convert16, doubling };

template <pass which>
void BM_pass(benchmark::State& state) {
  bigframes& f = frames();
  const int32_t w = int32_t(state.range(0)), h = int32_t(state.range(1));
  const int32_t threads = startworkers(state.range(2) > 0 ? int32_t(state.range(2)) : machinethreads());
  const int64_t pixels = int64_t(w) * h;
  int64_t bytes = 0;
  for (auto _ : state) {
    switch (which) {
      case pass::crossfade: crossfadeframe(f.a.data(), f.b.data(), f.out.data(), w, h, w, 160); bytes += 12 * pixels; break;
      case pass::crossfadecount: crossfade(f.a.data(), f.b.data(), f.out.data(), int32_t(pixels), 160); bytes += 12 * pixels; break;
      case pass::fadesmear: {
        // One band a thread, each with its ring past the frame in out; reach 1/200 of the height
        // down, 19/240 of it across.
        const int32_t dx = h * 19 / 240, dy = std::max(1, h / 200);
        const int64_t ring = crossfaderingpixels(w, h, dx, dy);
        runworkers(threads, [&](int32_t band) {
          int32_t first, end;
          bandrange(band, threads, h, first, end);
          crossfadesmearsized(f.a.data(), f.b.data(), 160, f.out.data() + pixels + band * ring, f.out.data(), w, h,
                              dx, dy, first, end);
        });
        bytes += 16 * pixels;
        break;
      }
      case pass::smearintozero: {
        // Four bands a thread, as the render mode's passes; every row known.
        static std::vector<uint8_t> rows;
        rows.assign(size_t(h), 1);
        const int32_t dx = h * 19 / 240, dy = std::max(1, h / 200), bands = threads > 1 ? threads * 4 : 1;
        runworkers(bands, [&](int32_t band) {
          int32_t first, end;
          bandrange(band, bands, h, first, end);
          smearsized(f.a.data(), f.out.data(), w, h, dx, dy, first, end, rows.data());
        });
        bytes += 8 * pixels;
        break;
      }
      case pass::addsat: addsatframe(f.a.data(), f.out.data(), w, h, w); bytes += 12 * pixels; break;
      case pass::mulmask: mulmaskframe(f.a.data(), f.out.data(), w, h, w); bytes += 12 * pixels; break;
      case pass::overlay: overlayframe(f.b.data(), f.out.data(), w, h, w, 7); bytes += 12 * pixels; break;
      case pass::smear: smearframe(f.a.data(), f.out.data(), w, h, w, 13); bytes += 8 * pixels; break;
      case pass::flow:
        flowlookupframe(f.heights.data(), f.rows.data(), f.sines, f.texture.data(), f.out.data(), w, h, w, 5);
        bytes += 6 * pixels;
        break;
      case pass::convert32: convertpixels(f.a.data(), f.display.data(), int32_t(pixels), 32); bytes += 8 * pixels; break;
      case pass::convert16: convertpixels(f.a.data(), f.display.data(), int32_t(pixels), 16); bytes += 6 * pixels; break;
      case pass::doubling:
        xres = w / 2;
        yres = h / 2;
        doubleframe(f.a.data(), f.out.data());
        bytes += 5 * pixels;
        break;
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(bytes);
  state.counters["threads"] = threads;
}

void sizesandthreads(benchmark::internal::Benchmark* b) {
  for (const auto& size : {std::pair{320, 200}, std::pair{1920, 1080}, std::pair{3840, 2160}})
    for (const int64_t threads : {1, 4, 0}) b->Args({size.first, size.second, threads});
}

BENCHMARK(BM_pass<pass::crossfade>)->Name("BM_crossfade")->Apply(sizesandthreads)->UseRealTime();
BENCHMARK(BM_pass<pass::crossfadecount>)->Name("BM_crossfadecount")->Apply(sizesandthreads)->UseRealTime();
BENCHMARK(BM_pass<pass::fadesmear>)->Name("BM_fadesmear")->Apply(sizesandthreads)->UseRealTime();
BENCHMARK(BM_pass<pass::smearintozero>)->Name("BM_smearintozero")->Apply(sizesandthreads)->UseRealTime();
BENCHMARK(BM_pass<pass::addsat>)->Name("BM_addsat")->Apply(sizesandthreads)->UseRealTime();
BENCHMARK(BM_pass<pass::mulmask>)->Name("BM_mulmask")->Apply(sizesandthreads)->UseRealTime();
BENCHMARK(BM_pass<pass::overlay>)->Name("BM_overlay")->Apply(sizesandthreads)->UseRealTime();
BENCHMARK(BM_pass<pass::smear>)->Name("BM_smear")->Apply(sizesandthreads)->UseRealTime();
BENCHMARK(BM_pass<pass::flow>)->Name("BM_flowlookup")->Apply(sizesandthreads)->UseRealTime();
BENCHMARK(BM_pass<pass::convert32>)->Name("BM_convert32")->Apply(sizesandthreads)->UseRealTime();
BENCHMARK(BM_pass<pass::convert16>)->Name("BM_convert16")->Apply(sizesandthreads)->UseRealTime();
BENCHMARK(BM_pass<pass::doubling>)->Name("BM_doubling")->Apply(sizesandthreads)->UseRealTime();

}  // namespace
