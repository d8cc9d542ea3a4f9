// Tests that a whole frame (clearlist3d to drawflares, drawn by a pool of threads) allocates
// nothing: every operator new of the program is counted, and so is every engine allocation.
#include <cstdlib>
#include <new>

#include "engine/camera.h"
#include "engine/drawfaces.h"
#include "engine/flares.h"
#include "engine/objfile.h"
#include "engine/sort.h"
#include "engine/store.h"
#include "engine/transform.h"
#include "host/workers.h"
#include "tests/engine/enginefixture.h"

static long newcalls = 0;

void* operator new(std::size_t size) {
  newcalls += 1;
  if (void* block = std::malloc(size > 0 ? size : 1)) {
    return block;
  }
  throw std::bad_alloc();
}

void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, std::size_t) noexcept { std::free(block); }

using frameheaptest = engine3dtest;

TEST_F(frameheaptest, frameOfAPopulatedSceneAllocatesNothing) {
  initlist3d(40000, 40000, 260);
  // A grid of 20 x 20 points in three objects, lit by three lights, seen by a moving camera.
  for (int obj = 0; obj < 3; obj++) {
    std::vector<testpoint3d> points;
    std::vector<std::array<int32_t, 3>> faces;
    for (int r = 0; r < 20; r++) {
      for (int c = 0; c < 20; c++) {
        points.push_back({c * 40.0f - 400, r * 40.0f - 400, 50.0f + obj * 100 + r * 10, 0, 0, 0, 0, -8257536});
        if (r > 0 && c > 0) {
          const int p = r * 20 + c;
          faces.push_back({p - 21, p - 20, p});
          faces.push_back({p - 21, p, p - 1});
        }
      }
    }
    setobject3d(obj, points, faces);
  }
  for (int j = 0; j < 3; j++) addlight(j * 100.0f, 0, 300, 10000);
  alloctrack(0, 3);
  for (int f = 0; f < 3; f++) {
    tracktab[0].ch[0][f] = f * 10.0f;
    tracktab[0].ch[4][f] = 1000.0f;
  }
  // The whole frame, drawing in bands over a pool of four threads included.
  startworkers(4);
  xres = 320;
  yres = 200;
  std::vector<uint32_t> target(320 * 200), texture(256 * 256, 0x00406080u);
  lenstex1 = lenstex2 = texture.data();
  for (int j = 0; j < numlights; j++) lighttab[j].flaretex = texture.data();
  const long newbefore = newcalls;
  const int64_t enginebefore = allocations3d();
  int faces = 0;
  for (int frame = 0; frame < 3; frame++) {
    clearlist3d();
    setcamera(0, frame);
    for (int obj = 0; obj < numobjs; obj++) {
      addobj3d(obj, -tracktab[0].ch[0][frame], -tracktab[0].ch[2][frame], -tracktab[0].ch[1][frame],
               obj == 1 ? drawmodeglass : drawmodeshade, texture.data());
    }
    for (int j = 0; j < numlights; j++) addlight3d(j, -tracktab[0].ch[0][frame], -tracktab[0].ch[2][frame], -tracktab[0].ch[1][frame]);
    sortlist3d();
    drawfaces(target.data());
    drawflares(target.data());
    faces += numfaces;
  }
  EXPECT_EQ(newcalls, newbefore);
  EXPECT_EQ(allocations3d(), enginebefore);
  EXPECT_GT(faces, 1000);  // the frames did real work, clipping included
  stopworkers();
  ::operator delete(::operator new(4));  // and the counter does see an allocation
  EXPECT_EQ(newcalls, newbefore + 1);
}
