// Benchmarks addobj3d: points and faces per second of a 10000-point grid, unlit, lit by 10 lights,
// and with a third of it crossing the near plane.
#include <benchmark/benchmark.h>


#include "engine/objfile.h"
#include "engine/showsetup.h"
#include "engine/store.h"
#include "engine/transform.h"
#include "video/vmode.h"

// A 100 x 100 grid of points facing the camera, 2 x 99 x 99 faces, its rows from depth `nearest` on.
static void makegrid(float nearest) {
  resetstore3d();
  xres = 320;
  yres = 200;
  focal = showfocal;
  zoffset = showzoffset;
  initlist3d(showmaxfaces, showmaxpoints, showmaxdraws);
  constexpr int side = 100;
  allocobj(0, 2 * (side - 1) * (side - 1) + 2, side * side + 2);
  obj3d& o = objtab[0];
  o.npoints = side * side;
  o.nfaces = 0;
  for (int r = 0; r < side; r++) {
    for (int c = 0; c < side; c++) {
      const int p = r * side + c;
      o.x[p] = (c - side / 2) * 20.0f;
      o.y[p] = (r - side / 2) * 20.0f;
      o.z[p] = nearest + r * 10.0f;
      o.u[p] = c * 65536.0f;
      o.v[p] = r * 65536.0f;
      o.nx[p] = 0.0f;
      o.ny[p] = 0.0f;
      o.nz[p] = -8257536.0f;
      if (r > 0 && c > 0) {
        o.fa[o.nfaces] = p - side - 1, o.fb[o.nfaces] = p - side, o.fc[o.nfaces] = p;
        o.nfaces++;
        o.fa[o.nfaces] = p - side - 1, o.fb[o.nfaces] = p, o.fc[o.nfaces] = p - 1;
        o.nfaces++;
      }
    }
  }
  numobjs = 1;
}

static void runaddobj(benchmark::State& state, int mode, int lights, float nearest) {
  makegrid(nearest);
  for (int j = 0; j < lights; j++) {
    addlight(j * 100.0f - 500.0f, 50.0f, 200.0f + j * 300.0f, 10000);
  }
  drawback = 1;  // keep both windings: every face reaches the list
  int faces = 0;
  for (auto _ : state) {
    clearlist3d();
    addobj3d(0, 0, 0, 0, mode, nullptr);
    faces = numfaces;
    benchmark::DoNotOptimize(pointx[numpoints - 1]);
  }
  state.counters["points/s"] = benchmark::Counter(double(objtab[0].npoints), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["faces/s"] = benchmark::Counter(double(faces), benchmark::Counter::kIsIterationInvariantRate);
  resetstore3d();
}

static void BM_addobj3d_unlit(benchmark::State& state) { runaddobj(state, drawmodetex, 0, 200.0f); }
static void BM_addobj3d_lit10(benchmark::State& state) { runaddobj(state, drawmodeshade, 10, 200.0f); }
static void BM_addobj3d_env(benchmark::State& state) { runaddobj(state, drawmodeenv, 0, 200.0f); }
static void BM_addobj3d_clipped(benchmark::State& state) { runaddobj(state, drawmodetex, 0, -200.0f); }

BENCHMARK(BM_addobj3d_unlit);
BENCHMARK(BM_addobj3d_lit10);
BENCHMARK(BM_addobj3d_env);
BENCHMARK(BM_addobj3d_clipped);
