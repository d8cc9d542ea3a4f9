// Tests that drawfaces' sixteen-at-a-time (AVX-512) preparation of its point and face records
// writes the records of the plain loops, byte for byte, and so draws the same frames: random
// lists with points at depth 0, negative shades, infinite and NaN values, faces on corners off
// the list, entries that draw nothing, overlapping entry ranges, at several texture sizes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "engine/drawfaces.h"
#include "engine/drawwide.h"
#include "engine/store.h"
#include "fx/tables.h"
#include "tests/engine/enginefixture.h"
#include "tests/engine/rastertest.h"

namespace {

struct drawwide : engine3dtest {
  bool savedwide = drawusewide;
  int32_t savedshift = texshift3d;
  void SetUp() override {
    if (!drawusewide) GTEST_SKIP() << "no AVX-512 on this processor";
    engine3dtest::SetUp();
    maketables();
  }
  void TearDown() override {
    drawusewide = savedwide;
    texshift3d = savedshift;
    engine3dtest::TearDown();
  }
};

float value(std::mt19937& random, float low, float high) {
  switch (random() % 40) {
    case 0: return std::numeric_limits<float>::quiet_NaN();
    case 1: return std::numeric_limits<float>::infinity();
    case 2: return -std::numeric_limits<float>::infinity();
    case 3: return 0.0f;
    case 4: return -0.0f;
    default: return std::uniform_real_distribution<float>(low, high)(random);
  }
}

// A random render list of 160 x 100 pixels: points anywhere around the frame, faces mostly on
// them, entries of every mode with and without a texture over ranges that may overlap.
void makelist(uint32_t seed, const uint32_t* tex) {
  std::mt19937 random(seed);
  xres = 160;
  yres = 100;
  numpoints = 1 + int32_t(random() % 700);
  for (int32_t p = 0; p < numpoints; p++) {
    pointx[p] = value(random, -40.0f, 200.0f);
    pointy[p] = value(random, -40.0f, 140.0f);
    pointz[p] = value(random, 1.0f, 3000.0f);
    pointu[p] = value(random, -1e7f, 1e7f);
    pointv[p] = value(random, -1e7f, 1e7f);
    pointshade[p] = value(random, -4e6f, 1.7e7f);
    pointenvv[p] = value(random, 0.0f, 1.7e7f);
  }
  numfaces = 1 + int32_t(random() % 900);
  for (int32_t f = 0; f < numfaces; f++) {
    int32_t* corners[3] = {facea, faceb, facec};
    for (int32_t* c : corners) {  // one in fifty near or past the last point
      c[f] = random() % 50 == 0 ? numpoints + int32_t(random() % 3) - 1 : int32_t(random() % uint32_t(numpoints));
    }
    facedepth[f] = int32_t(random() % 1000);
    faceorder[f] = int32_t(random() % uint32_t(numfaces));
  }
  const uint8_t modes[] = {drawmodetex, drawmodeshade, drawmodeglass, drawmodeenv, drawmodedots, drawmodefill, 7};
  numdraws = 1 + int32_t(random() % 8);
  for (int32_t e = 0; e < numdraws; e++) {
    drawmode[e] = modes[random() % 7];
    drawtex[e] = random() % 5 == 0 ? nullptr : tex;
    drawparam[e] = 0;
    drawfirst[e] = int32_t(random() % uint32_t(numfaces + 10)) - 5;
    drawend[e] = drawfirst[e] + int32_t(random() % uint32_t(numfaces));
  }
}

template <typename T>
std::vector<uint8_t> bytesof(const T* data, int32_t count) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(data);
  return std::vector<uint8_t>(p, p + size_t(count) * sizeof(T));
}

TEST_F(drawwide, preparesThePlainLoopsRecords) {
  initlist3d(1000, 1000, 8);
  for (const int32_t shift : {8, 10, 5}) {
    for (uint32_t seed = 1; seed <= 12; seed++) {
      texshift3d = shift;
      std::vector<uint32_t> tex(size_t(1) << (2 * shift));
      for (size_t i = 0; i < tex.size(); i++) tex[i] = uint32_t(i * 2654435761u) & 0x00FFFFFFu;
      std::vector<uint8_t> points[2], faces[2], frames[2];
      for (int wide = 0; wide < 2; wide++) {
        drawusewide = wide == 1;
        makelist(seed, tex.data());
        // The whole of both lists: nothing is written past the points and faces there are.
        std::memset(static_cast<void*>(drawpoints), 0xAB, sizeof(drawpoint3d) * size_t(maxnumpoints));
        std::memset(static_cast<void*>(drawfacelist), 0xAB, sizeof(drawface3d) * size_t(maxnumfaces));
        rasterframe frame(160, 100);
        drawfaces(frame.pixels());
        points[wide] = bytesof(drawpoints, maxnumpoints);
        faces[wide] = bytesof(drawfacelist, maxnumfaces);
        frames[wide] = bytesof(frame.pixels(), 160 * 100);
      }
      EXPECT_TRUE(points[0] == points[1]) << "points, texture shift " << shift << " seed " << seed;
      EXPECT_TRUE(faces[0] == faces[1]) << "faces, texture shift " << shift << " seed " << seed;
      EXPECT_TRUE(frames[0] == frames[1]) << "frame, texture shift " << shift << " seed " << seed;
    }
  }
}

}  // namespace
