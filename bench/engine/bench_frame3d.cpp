// Benchmark of whole 3D frames: an orbit around eight lit, textured balls (about 5000 faces) with
// two glowing lights, drawn by drawframe3d at 320 x 200 and at 1280 x 800; reports frames a second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/frame3d.h"
#include "engine/normals.h"
#include "engine/showsetup.h"
#include "engine/store.h"
#include "fx/tables.h"
#include "video/vmode.h"

namespace {

// Times drawframe3d on a made-up scene, so no asset files are needed. The first call to scene()
// fills the engine's global object, light and track tables; both benchmarks then reuse them, and
// each sets the frame size and lens textures for itself before its timed loop. Inside the loop
// only the track frame advances, so the camera moves while the balls stay put. The render variant
// also changes the projection scale and texture size, which are global too, and puts them back
// when it ends.
constexpr int ballrings = 16, ballsegments = 20;  // 2 x 16 x 20 = 640 faces a ball
constexpr int numballs = 8;
constexpr int trackframes = 256;

// A ball of radius r at (cx, cy, cz), engine axes, texture wrapped once around it.
void makeball(int obj, float cx, float cy, float cz, float r) {
  // Both poles count as rings, so there is one more ring than there are bands: 17 x 20 = 340
  // points.
  const int npoints = (ballrings + 1) * ballsegments, nfaces = 2 * ballrings * ballsegments;
  allocobj(obj, nfaces + 2, npoints + 2);
  obj3d& o = objtab[obj];
  o.npoints = npoints;
  o.nfaces = nfaces;
  o.hasuv = 1;
  for (int i = 0; i <= ballrings; i++) {
    const float theta = 3.14159265f * static_cast<float>(i) / ballrings;
    for (int j = 0; j < ballsegments; j++) {
      const float phi = 6.2831853f * static_cast<float>(j) / ballsegments;
      const int p = i * ballsegments + j;
      o.x[p] = cx + r * std::sin(theta) * std::cos(phi);
      o.y[p] = cy + r * std::cos(theta);
      o.z[p] = cz + r * std::sin(theta) * std::sin(phi);
      // Texture coordinates carry 16 fraction bits, hence the 65536: one segment is 25.6 texels in
      // u and one ring is 16 in v.
      o.u[p] = static_cast<float>(j) * (512.0f / ballsegments) * 65536.0f;
      o.v[p] = static_cast<float>(i) * (256.0f / ballrings) * 65536.0f;
    }
  }
  int f = 0;
  for (int i = 0; i < ballrings; i++) {
    for (int j = 0; j < ballsegments; j++) {
      // The remainder joins the last segment to the first: at i = 0, j = 19 the corners are a =
      // 19, b = 0, c = 39, d = 20. At the poles a ring's points coincide, so one triangle of each
      // pair there has no area.
      const int a = i * ballsegments + j, b = i * ballsegments + (j + 1) % ballsegments;
      const int c = a + ballsegments, d = b + ballsegments;
      o.fa[f] = a; o.fb[f] = b; o.fc[f] = c; f++;
      o.fa[f] = b; o.fb[f] = d; o.fc[f] = c; f++;
    }
  }
}

struct benchscene {
  std::vector<uint32_t> textures[3];
  std::vector<uint32_t> glow = std::vector<uint32_t>(256 * 256);
  std::vector<uint32_t> frame;
  benchscene() {
    maketables();
    initlist3d(showmaxfaces, showmaxpoints, showmaxdraws);
    focal = showfocal;
    zoffset = showzoffset;
    for (int k = 0; k < 3; k++) {
      textures[k].resize(256 * 256);
      // Bits 4 and 12 of the index are the column and row divided by 16, giving a checkerboard of
      // 16-texel squares.
      for (uint32_t i = 0; i < 256 * 256; i++)
        textures[k][i] = (((i >> 4) ^ (i >> 12)) & 1) ? 0x00C0D0E0u >> k : 0x00203040u << k;
    }
    for (int y = 0; y < 256; y++)
      for (int x = 0; x < 256; x++) {
        const float d = std::hypot(x - 127.5f, y - 127.5f);
        // Fades linearly from the centre, 100 at distance 55, and reaches 0 at 110, inside the
        // picture's edge.
        const uint32_t g = d < 110.0f ? static_cast<uint32_t>(200.0f * (1.0f - d / 110.0f)) : 0u;
        glow[y * 256 + x] = g | (g << 8) | (g << 16);
      }
    for (int b = 0; b < numballs; b++) {
      const float angle = 6.2831853f * static_cast<float>(b) / numballs;
      // Neighbouring centres are at least 459 units apart, more than the 360 of a ball's diameter,
      // so the balls never touch.
      makeball(b, 600.0f * std::cos(angle), 100.0f * static_cast<float>(b % 3), 600.0f * std::sin(angle), 180.0f);
      calcnormals(b);
    }
    numobjs = numballs;
    lighttab[0] = light3d{};
    lighttab[0].x = 0; lighttab[0].y = 400; lighttab[0].z = 0; lighttab[0].flaresize = 2500.0f;
    // Copied after the first light is filled in, so the second shares its z and flare size.
    lighttab[1] = lighttab[0];
    lighttab[1].x = 700; lighttab[1].y = 200;
    numlights = 2;
    // An orbit at 1800 units, looking at the centre (channels in file axes: y and z swapped).
    alloctrack(0, trackframes + 1);
    // The end is included: entry 256 repeats the position of entry 0 and closes the orbit.
    for (int f = 0; f <= trackframes; f++) {
      const float a = 6.2831853f * static_cast<float>(f) / trackframes;
      const float value[7] = {1800.0f * std::cos(a), 1800.0f * std::sin(a), 500.0f, 0, 0, 0, 0};
      for (int ch = 0; ch < 7; ch++) tracktab[0].ch[ch][f] = value[ch];
    }
    numtracks = 1;
  }
};

benchscene& scene() {
  // Built on the first call and kept, so repeated runs of a benchmark don't allocate the objects
  // again.
  static benchscene s;
  return s;
}

void BM_frame3d(benchmark::State& state) {
  benchscene& s = scene();
  xres = static_cast<int32_t>(state.range(0));
  yres = static_cast<int32_t>(state.range(1));
  s.frame.assign(static_cast<size_t>(xres) * yres, 0u);
  const uint8_t modes[] = {drawmodeshade, drawmodeglass, drawmodeshade, drawmodetex};
  const texture3d textures[] = {s.textures[0].data(), s.textures[1].data(), s.textures[2].data()};
  lenstex1 = s.glow.data();
  lenstex2 = s.glow.data();
  int f = 0;
  int64_t faces = 0;
  for (auto _ : state) {
    drawframe3d(s.frame.data(), f, modes, textures, s.glow.data());
    faces += numfaces;
    f = (f + 1) % trackframes;
    benchmark::ClobberMemory();
  }
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
  state.counters["faces"] = static_cast<double>(faces) / static_cast<double>(state.iterations());
}

BENCHMARK(BM_frame3d)->Args({320, 200})->Args({1280, 800})->Unit(benchmark::kMillisecond);

// The render mode's frames: square pixels (the vertical field of view kept, the horizontal one
// widened with the frame) and textures of the size's power of two, 1024 at 1080 and 2048 at 2160.
void BM_frame3drender(benchmark::State& state) {
  benchscene& s = scene();
  xres = static_cast<int32_t>(state.range(0));
  yres = static_cast<int32_t>(state.range(1));
  const int32_t texels = static_cast<int32_t>(state.range(2));
  projxscale = static_cast<float>(yres);
  settexturesize3d(texels);
  std::vector<uint32_t> big[3];
  for (int k = 0; k < 3; k++) {
    big[k].resize(size_t(texels) * size_t(texels));
    // Multiplies before dividing to keep the integer result: at 1024 texels, row 5 reads source
    // row 5 x 256 / 1024 = 1, so each source texel fills a 4 x 4 block.
    for (size_t i = 0; i < big[k].size(); i++) big[k][i] = s.textures[k][(i / texels * 256 / texels) * 256 + (i % texels) * 256 / texels];
  }
  s.frame.assign(static_cast<size_t>(xres) * yres, 0u);
  const uint8_t modes[] = {drawmodeshade, drawmodeglass, drawmodeshade, drawmodetex};
  const texture3d textures[] = {big[0].data(), big[1].data(), big[2].data()};
  lenstex1 = s.glow.data();
  lenstex2 = s.glow.data();
  int f = 0;
  for (auto _ : state) {
    drawframe3d(s.frame.data(), f, modes, textures, s.glow.data());
    f = (f + 1) % trackframes;
    benchmark::ClobberMemory();
  }
  // BM_frame3d sets neither value and passes 256 x 256 textures, so a larger size left here would
  // not match them.
  projxscale = 0.0f;
  settexturesize3d(256);
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}

BENCHMARK(BM_frame3drender)->Args({1920, 1080, 1024})->Args({3840, 2160, 2048})->Unit(benchmark::kMillisecond);

}  // namespace
