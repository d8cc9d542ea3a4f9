// Benchmarks of the four rasterizers on a fixed set of triangles (small, medium, large, oblique)
// in a 320 x 200 frame; each reports the pixels it draws per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/drawfaces.h"
#include "engine/raster.h"
#include "fx/tables.h"
#include "video/vmode.h"

namespace {

using rasterfn = void (*)(uint32_t*, texture3d, const facesetup&);

struct benchcorner {
  float x, y, z;
};

// Texture coordinates follow the corners at about one texel a pixel; the oblique face recedes
// from depth 100 to 3000 across the screen.
facesetup benchface(const benchcorner (&c)[3]) {
  facesetup f{};
  for (int i = 0; i < 3; i++) {
    f.x[i] = c[i].x;
    f.y[i] = c[i].y;
    f.z[i] = c[i].z;
    f.u[i] = c[i].x * 65536.0f;
    f.v[i] = c[i].y * 65536.0f;
    f.s[i] = (96.0f + 40.0f * i) * 65536.0f;
  }
  return f;
}

const facesetup triangles[] = {
    benchface({{100.3f, 80.2f, 300}, {108.7f, 84.1f, 310}, {102.2f, 89.6f, 305}}),    // small, ~35 px
    benchface({{60.3f, 40.2f, 300}, {140.7f, 60.1f, 340}, {80.2f, 120.6f, 320}}),     // medium, ~3000 px
    benchface({{-20.3f, -10.2f, 300}, {330.7f, 20.1f, 400}, {40.2f, 215.6f, 350}}),  // large, clipped
    benchface({{0.5f, 0.5f, 100}, {319.5f, 90.5f, 3000}, {10.5f, 199.5f, 120}}),     // oblique
};
const char* const trianglenames[] = {"small", "medium", "large", "oblique"};

struct benchbuffers {
  std::vector<uint32_t> frame = std::vector<uint32_t>(320 * 200);
  std::vector<uint32_t> tex = std::vector<uint32_t>(256 * 256);
  benchbuffers() {
    maketables();
    xres = 320;
    yres = 200;
    for (uint32_t i = 0; i < tex.size(); i++) tex[i] = i * 2654435761u;
  }
};

benchbuffers& buffers() {
  static benchbuffers b;
  return b;
}

// Pixels a triangle covers, counted once by drawing it over a cleared frame.
int64_t coverage(rasterfn draw, const facesetup& f) {
  buffers();  // sets xres and yres
  std::vector<uint32_t> frame(320 * 200, 0xFFFFFFFFu);
  std::vector<uint32_t> tex(256 * 256, 0u);
  draw(frame.data(), tex.data(), f);
  int64_t n = 0;
  for (uint32_t p : frame) n += p != 0xFFFFFFFFu;
  return n;
}

void bench(benchmark::State& state, rasterfn draw) {
  benchbuffers& b = buffers();
  const facesetup& f = triangles[state.range(0)];
  const int64_t pixels = coverage(draw, f);
  for (auto _ : state) {
    draw(b.frame.data(), b.tex.data(), f);
    benchmark::ClobberMemory();
  }
  state.SetLabel(trianglenames[state.range(0)]);
  state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(pixels * state.iterations()),
                                                  benchmark::Counter::kIsRate);
  state.counters["pixels"] = static_cast<double>(pixels);
}

void BM_texface(benchmark::State& state) { bench(state, texface); }
void BM_shadeface(benchmark::State& state) { bench(state, shadeface); }
void BM_glassface(benchmark::State& state) { bench(state, glassface); }
void BM_envface(benchmark::State& state) { bench(state, envface); }

BENCHMARK(BM_texface)->DenseRange(0, 3);
BENCHMARK(BM_shadeface)->DenseRange(0, 3);
BENCHMARK(BM_glassface)->DenseRange(0, 3);
BENCHMARK(BM_envface)->DenseRange(0, 3);

}  // namespace
