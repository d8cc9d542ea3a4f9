// The peer benchmark: the show's object sets drawn by our engine and by Mesa's software OpenGL
// (OSMesa, llvmpipe) with the same camera, projection, culling, nearest texels and, for OpenGL,
// its depth test in place of our depth sort; textured (mode 4), without lights, cleared every
// frame. BM_nordlys/set/width/height/threads and BM_osmesa/set/width/height draw the same frames;
// the ratio of their times is the figure. Mesa's threads come from its environment:
//
//   LP_NUM_THREADS=1 build/bench/bench_peer_osmesa --benchmark_filter='/320/200/'   # one thread
//   build/bench/bench_peer_osmesa                                                   # all threads
//
// Run from build/ (the asset set in data/).
#include <GL/gl.h>
#include <GL/osmesa.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/engine/benchsets.h"
#include "engine/camera.h"
#include "engine/frame3d.h"
#include "fx/effects.h"
#include "host/workers.h"
#include "video/vmode.h"

namespace {

const char* const setnames[numshowobjsets] = {"bally", "yo", "str", "yoman"};
constexpr float farplane = 1.0e6f;

benchset loaded;
std::vector<uint32_t> frame;

// The same set for both sides, without its lights (OpenGL has no glow sprites here).
bool useset(int32_t set) {
  if (!loadbenchset(set, loaded)) return false;
  numlights = 0;
  return true;
}

// One context and its colour buffer, kept for the size last asked for.
struct glpeer {
  OSMesaContext context = nullptr;
  std::vector<uint32_t> pixels;
  int32_t w = 0, h = 0, set = -1;
  GLuint textures[2] = {};
  std::vector<std::vector<float>> positions, texcoords;
  std::vector<std::vector<GLuint>> indices;

  bool prepare(int32_t set, int32_t width, int32_t height) {
    if (!context) {
      context = OSMesaCreateContextExt(OSMESA_BGRA, 24, 0, 0, nullptr);
      if (!context) return false;
    }
    if (width != w || height != h) {
      pixels.assign(size_t(width) * height, 0u);
      if (!OSMesaMakeCurrent(context, pixels.data(), GL_UNSIGNED_BYTE, width, height)) return false;
      w = width;
      h = height;
      glViewport(0, 0, w, h);
    }
    if (set != this->set) {
      if (textures[0]) glDeleteTextures(2, textures);
      glGenTextures(2, textures);
      for (int k = 0; k < 2; k++) {
        glBindTexture(GL_TEXTURE_2D, textures[k]);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 256, 256, 0, GL_BGRA, GL_UNSIGNED_BYTE, loaded.tex[k].data());
      }
      // World positions as the engine holds them; texture coordinates in texels x 65536 over 256.
      positions.assign(size_t(numobjs), {});
      texcoords.assign(size_t(numobjs), {});
      indices.assign(size_t(numobjs), {});
      for (int32_t i = 0; i < numobjs; i++) {
        const obj3d& o = objtab[i];
        for (int32_t p = 0; p < o.npoints; p++) {
          positions[size_t(i)].insert(positions[size_t(i)].end(), {o.x[p], o.y[p], o.z[p]});
          texcoords[size_t(i)].insert(texcoords[size_t(i)].end(), {o.u[p] / 16777216.0f, o.v[p] / 16777216.0f});
        }
        for (int32_t f = 0; f < o.nfaces; f++)
          indices[size_t(i)].insert(indices[size_t(i)].end(), {GLuint(o.fa[f]), GLuint(o.fb[f]), GLuint(o.fc[f])});
      }
      this->set = set;
    }
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    // The engine keeps faces whose screen winding (y up) is clockwise.
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glClearColor(0, 0, 0, 0);
    return true;
  }

  // The engine's camera and projection as one matrix: view = (right, up, forward) . (p - camera),
  // screen x = 1.5 focal right / forward and y = 2 focal up / forward in normalised coordinates.
  void draw(int32_t f) {
    setcamera(0, f);
    float cx, cy, cz;
    cameraposition3d(f, cx, cy, cz);
    float view[3][4];
    for (int r = 0; r < 3; r++) {
      const float a = cammatrix[0][r], b = cammatrix[1][r], c = cammatrix[2][r];
      view[r][0] = a, view[r][1] = b, view[r][2] = c;
      view[r][3] = -(a * cx + b * cy + c * cz);
    }
    const float sx = 1.5f * focal, sy = 2.0f * focal;
    const float za = (farplane + nearz) / (farplane - nearz), zb = -2.0f * farplane * nearz / (farplane - nearz);
    float m[16] = {};  // column-major
    for (int col = 0; col < 4; col++) {
      m[col * 4 + 0] = sx * view[0][col];
      m[col * 4 + 1] = sy * view[1][col];
      m[col * 4 + 2] = za * view[2][col] + (col == 3 ? zb : 0.0f);
      m[col * 4 + 3] = view[2][col];
    }
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(m);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (int32_t i = 0; i < numobjs; i++) {
      glBindTexture(GL_TEXTURE_2D, textures[i % 2]);
      glVertexPointer(3, GL_FLOAT, 0, positions[size_t(i)].data());
      glTexCoordPointer(2, GL_FLOAT, 0, texcoords[size_t(i)].data());
      glDrawElements(GL_TRIANGLES, GLsizei(indices[size_t(i)].size()), GL_UNSIGNED_INT, indices[size_t(i)].data());
    }
    glFinish();
  }
};

glpeer peer;

int64_t drawnpixels(const std::vector<uint32_t>& pixels) {
  int64_t n = 0;
  for (uint32_t p : pixels) n += (p & 0x00FFFFFFu) != 0;
  return n;
}

void BM_nordlys(benchmark::State& state) {
  const int32_t set = int32_t(state.range(0));
  if (!useset(set)) return state.SkipWithError("the asset set is missing");
  xres = int32_t(state.range(1));
  yres = int32_t(state.range(2));
  const int32_t threads = startworkers(state.range(3) > 0 ? int32_t(state.range(3)) : machinethreads());
  frame.assign(size_t(xres) * yres, 0u);
  const uint8_t modes[1] = {drawmodetex};
  int32_t f = 0;
  int64_t faces = 0;
  for (auto _ : state) {
    fillframe(frame.data(), xres, yres, xres, 0);
    drawframe3d(frame.data(), f, modes, loaded.textures(), nullptr);
    faces += numfaces;
    f = (f + 7) % (loaded.frames > 0 ? loaded.frames : 1);
    benchmark::ClobberMemory();
  }
  state.counters["faces"] = double(faces) / double(state.iterations() > 0 ? state.iterations() : 1);
  state.SetLabel(setnames[set]);
  state.counters["threads"] = threads;
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  // The share of the frame drawn at the track's first frame, to hold against OpenGL's.
  fillframe(frame.data(), xres, yres, xres, 0);
  drawframe3d(frame.data(), 0, modes, loaded.textures(), nullptr);
  state.counters["coverage"] = double(drawnpixels(frame)) / double(frame.size());
}

void BM_osmesa(benchmark::State& state) {
  const int32_t set = int32_t(state.range(0));
  if (!useset(set)) return state.SkipWithError("the asset set is missing");
  xres = int32_t(state.range(1));
  yres = int32_t(state.range(2));
  if (!peer.prepare(set, xres, yres)) return state.SkipWithError("no OSMesa context");
  int32_t f = 0;
  for (auto _ : state) {
    peer.draw(f);
    f = (f + 7) % (loaded.frames > 0 ? loaded.frames : 1);
  }
  peer.draw(0);
  const char* lp = std::getenv("LP_NUM_THREADS");
  state.SetLabel(std::string(setnames[set]) + " " + reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  state.counters["threads"] = lp && *lp ? std::atof(lp) : double(machinethreads());
  state.counters["frames/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["coverage"] = double(drawnpixels(peer.pixels)) / double(peer.pixels.size());
}

void oursizes(benchmark::internal::Benchmark* b) {
  for (int64_t set = 0; set < numshowobjsets; set++)
    for (const auto& size : {std::pair{320, 200}, std::pair{3840, 2160}})
      for (const int64_t threads : {1, 0}) b->Args({set, size.first, size.second, threads});
}
void peersizes(benchmark::internal::Benchmark* b) {
  for (int64_t set = 0; set < numshowobjsets; set++)
    for (const auto& size : {std::pair{320, 200}, std::pair{3840, 2160}}) b->Args({set, size.first, size.second});
}

BENCHMARK(BM_nordlys)->Apply(oursizes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_osmesa)->Apply(peersizes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
