// Benchmarks of the four rasterizers on a fixed set of triangles (small, medium, large, oblique)
// in a 320 x 200 frame; each reports the pixels it draws per second. BM_largeface draws the
// perspective looks over most of a 3840 x 2160 frame from a 2048-texel texture, the texture's rows
// along the screen's rows or turned across them, by the plain and by the eight-pixel loops.
// BM_tinyfaces draws runs of faces a pixel or two wide, as a show frame at 320 x 200 has
// thousands of, through the plain and the sixteen-face (AVX-512) set-up.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/drawfaces.h"
#include "engine/raster.h"
#include "engine/store.h"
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

// Args: look (0 tex, 1 shade, 2 glass), texture turned (0, 1), eight-pixel loops (0, 1).
void BM_largeface(benchmark::State& state) {
  const rasterfn looks[] = {texface, shadeface, glassface};
  const rasterfn draw = looks[state.range(0)];
  const bool turned = state.range(1) != 0;
  const bool wide = state.range(2) != 0;
  if (wide && !rasteruseavx2) {
    state.SkipWithError("no AVX2 on this processor");
    return;
  }
  maketables();
  const int32_t savedx = xres, savedy = yres, savedshift = texshift3d;
  const bool savedwide = rasteruseavx2;
  xres = 3840;
  yres = 2160;
  settexturesize3d(2048);
  rasteruseavx2 = wide;
  std::vector<uint32_t> frame(size_t(xres) * yres, 0x00406080u);
  std::vector<uint32_t> tex(size_t(2048) * 2048);
  for (uint32_t i = 0; i < tex.size(); i++) tex[i] = i * 2654435761u;
  // About 0.7 texels a pixel, receding slightly, the shade climbing across the face.
  const float corners[3][3] = {{100.5f, 80.5f, 300}, {3700.5f, 300.5f, 360}, {600.5f, 2100.5f, 330}};
  facesetup f{};
  for (int i = 0; i < 3; i++) {
    f.x[i] = corners[i][0];
    f.y[i] = corners[i][1];
    f.z[i] = corners[i][2];
    const float along = corners[i][0] * 0.7f * 65536.0f, across = corners[i][1] * 0.7f * 65536.0f;
    f.u[i] = turned ? across : along;
    f.v[i] = turned ? along : across;
    f.s[i] = (40.0f + 60.0f * i) * 65536.0f;
  }
  for (auto _ : state) {
    draw(frame.data(), tex.data(), f);
    benchmark::ClobberMemory();
  }
  std::fill(frame.begin(), frame.end(), 0xFFFFFFFFu);
  draw(frame.data(), tex.data(), f);
  int64_t covered = 0;
  for (uint32_t p : frame) covered += p != 0xFFFFFFFFu;
  state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(covered * state.iterations()),
                                                  benchmark::Counter::kIsRate);
  rasteruseavx2 = savedwide;
  settexturesize3d(1 << savedshift);
  xres = savedx;
  yres = savedy;
}

// Arg: sixteen-face set-up (0, 1). 4096 faces of about a pixel and a half at random over the
// frame and the texture, drawn by texfaces in runs of rasterbatch as drawfaces hands them over.
void BM_tinyfaces(benchmark::State& state) {
  const bool wide = state.range(0) != 0;
  if (wide && !rasteruseavx512) {
    state.SkipWithError("no AVX-512 on this processor");
    return;
  }
  benchbuffers& b = buffers();
  const bool savedwide = rasteruseavx512;
  rasteruseavx512 = wide;
  std::mt19937 random(1);
  std::uniform_real_distribution<float> column(0.0f, 320.0f), row(0.0f, 200.0f), corner(-1.2f, 1.2f),
      depth(200.0f, 2000.0f), texel(0.0f, 256.0f * 65536.0f);
  std::vector<facesetup> faces(4096);
  for (facesetup& f : faces) {
    const float x = column(random), y = row(random), u = texel(random), v = texel(random);
    for (int i = 0; i < 3; i++) {
      f.x[i] = x + corner(random);
      f.y[i] = y + corner(random);
      f.z[i] = depth(random);
      f.u[i] = u + 65536.0f * corner(random);
      f.v[i] = v + 65536.0f * corner(random);
      f.s[i] = 100.0f * 65536.0f;
    }
  }
  const std::vector<texture3d> tex(rasterbatch, b.tex.data());
  for (auto _ : state) {
    for (size_t first = 0; first < faces.size(); first += rasterbatch) {
      texfaces(b.frame.data(), tex.data(), faces.data() + first, rasterbatch, 0, yres);
    }
    benchmark::ClobberMemory();
  }
  state.counters["faces/s"] = benchmark::Counter(static_cast<double>(faces.size() * state.iterations()),
                                                 benchmark::Counter::kIsRate);
  rasteruseavx512 = savedwide;
}

BENCHMARK(BM_largeface)
    ->ArgsProduct({{0, 1, 2}, {0, 1}, {0, 1}})
    ->ArgNames({"look", "turned", "wide"})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_texface)->DenseRange(0, 3);
BENCHMARK(BM_shadeface)->DenseRange(0, 3);
BENCHMARK(BM_glassface)->DenseRange(0, 3);
BENCHMARK(BM_envface)->DenseRange(0, 3);
BENCHMARK(BM_tinyfaces)->DenseRange(0, 1)->ArgName("wide");

}  // namespace
