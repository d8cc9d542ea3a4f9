// Tests that addobj3d's sixteen-at-a-time (AVX-512) projection and face test build the render
// list of the plain loops, byte for byte: random objects crossing the near plane, points at depth
// 0, infinite and NaN coordinates, windings both ways, every point mode, and lists too small
// for what is added.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "engine/objfile.h"
#include "engine/store.h"
#include "engine/transform.h"
#include "engine/transformwide.h"
#include "tests/engine/enginefixture.h"

namespace {

struct transformwide : engine3dtest {
  bool savedwide = transformusewide;
  void SetUp() override {
    if (!transformusewide) GTEST_SKIP() << "no AVX-512 on this processor";
    engine3dtest::SetUp();
  }
  void TearDown() override {
    transformusewide = savedwide;
    engine3dtest::TearDown();
  }
};

// The render list as bytes: the counts, then every point, face and draw-entry array up to them.
// Every NaN point value is taken as one: which operand's sign and payload a NaN sum or product
// carries is the compiler's choice of operand order, and nothing drawn depends on it (a face on a
// NaN corner is culled, a NaN coordinate converts to the same integer whatever its sign).
std::vector<uint8_t> listbytes() {
  std::vector<uint8_t> bytes;
  auto put = [&](const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
  };
  put(&numpoints, 4), put(&numfaces, 4), put(&numdraws, 4);
  for (const float* a : {pointx, pointy, pointz, pointshade, pointenvv, pointu, pointv}) {
    for (int32_t i = 0; i < numpoints; i++) {
      const float value = std::isnan(a[i]) ? std::numeric_limits<float>::quiet_NaN() : a[i];
      put(&value, 4);
    }
  }
  for (const int32_t* a : {facea, faceb, facec, facedepth, faceorder}) put(a, size_t(numfaces) * 4);
  for (const int32_t* a : {drawfirst, drawend, drawparam}) put(a, size_t(numdraws) * 4);
  put(drawmode, size_t(numdraws));
  return bytes;
}

// A coordinate of a random object: mostly ordinary, now and then one the tests must survive.
float coordinate(std::mt19937& random, float low, float high) {
  const uint32_t pick = random() % 64;
  if (pick == 0) return std::numeric_limits<float>::quiet_NaN();
  if (pick == 1) return std::numeric_limits<float>::infinity();
  if (pick == 2) return -std::numeric_limits<float>::infinity();
  if (pick == 3) return 1e30f;
  if (pick == 4) return 0.0f;
  return std::uniform_real_distribution<float>(low, high)(random);
}

// Objects 0 .. count - 1: points across the near plane (some at depth 0, which projects as 1.0)
// in every other object, all beyond it but for a few infinite and NaN depths in the others (so
// that whole steps of sixteen faces need no clipping); faces on random corners, repeated too.
void makeobjects(uint32_t seed, int count) {
  std::mt19937 random(seed);
  for (int obj = 0; obj < count; obj++) {
    const int points = 1 + int(random() % 300), faces = int(random() % 600);
    const bool crossing = obj % 2 == 1;
    std::vector<testpoint3d> p(static_cast<size_t>(points));
    for (testpoint3d& q : p) {
      q.x = coordinate(random, -800.0f, 800.0f);
      q.y = coordinate(random, -600.0f, 600.0f);
      if (crossing) {
        q.z = random() % 16 == 0 ? -float(obj) * 100.0f : coordinate(random, -300.0f, 3000.0f);
      } else {
        const uint32_t pick = random() % 256;
        q.z = pick == 0   ? std::numeric_limits<float>::quiet_NaN()
              : pick == 1 ? std::numeric_limits<float>::infinity()
              : pick == 2 ? 1e30f
                          : std::uniform_real_distribution<float>(100.0f, 3000.0f)(random);
      }
      q.u = coordinate(random, -1e7f, 1e7f);
      q.v = coordinate(random, -1e7f, 1e7f);
      q.nx = coordinate(random, -8257536.0f, 8257536.0f);
      q.ny = coordinate(random, -8257536.0f, 8257536.0f);
      q.nz = coordinate(random, -8257536.0f, 8257536.0f);
    }
    p[0].x = 0.0f, p[0].y = 0.0f, p[0].z = 400.0f;  // on the first light: distance 0
    std::vector<std::array<int32_t, 3>> f(static_cast<size_t>(faces));
    for (auto& corners : f)
      for (int32_t& c : corners) c = int32_t(random() % uint32_t(points));
    setobject3d(obj, p, f);
  }
}

struct listcase {
  uint8_t mode;
  uint8_t front, back;
  int32_t maxfaces, maxpoints;  // the list's capacity
  bool camera;                  // a turned camera, an offset and a focal factor
};

// The list one frame of the case builds with the plain loops (wide false) or the wide ones.
std::vector<uint8_t> buildlist(const listcase& c, uint32_t seed, bool wide) {
  transformusewide = wide;
  resetstore3d();
  xres = 320;
  yres = 200;
  initlist3d(c.maxfaces, c.maxpoints, 260);
  if (c.camera) {
    const float turn = 0.3f + float(seed % 7) * 0.4f;
    cammatrix[0][0] = std::cos(turn), cammatrix[2][0] = -std::sin(turn);
    cammatrix[0][2] = std::sin(turn), cammatrix[2][2] = std::cos(turn);
    zoffset = 250.0f;
    focal = 1.5f;
  } else {
    zoffset = 0.0f;
  }
  drawfront = c.front;
  drawback = c.back;
  makeobjects(seed, 6);
  addlight(0, 0, 400, 10000);
  addlight(-300, 200, 900, 10000);
  clearlist3d();
  for (int obj = 0; obj < numobjs; obj++) addobj3d(obj, 10.0f, -20.0f, float(obj) * 100.0f, c.mode, nullptr);
  return listbytes();
}

TEST_F(transformwide, buildsThePlainLoopsList) {
  const listcase cases[] = {
      {drawmodetex, 1, 0, 20000, 20000, false},
      {drawmodetex, 1, 0, 20000, 20000, true},
      {drawmodetex, 0, 1, 20000, 20000, true},
      {drawmodetex, 1, 1, 20000, 20000, false},
      {drawmodetex, 2, 0, 20000, 20000, false},   // neither winding: nothing drawn
      {drawmodeshade, 1, 0, 20000, 20000, true},
      {drawmodeglass, 1, 0, 20000, 20000, true},  // both windings for the call
      {drawmodeenv, 1, 0, 20000, 20000, true},
      {drawmodedots, 0, 1, 20000, 20000, false},
      {drawmodefill, 1, 0, 20000, 20000, true},
      {99, 1, 0, 20000, 20000, true},             // no points: every face on a bad corner
      {drawmodetex, 1, 1, 700, 20000, true},      // the faces overflow the list
      {drawmodetex, 1, 1, 20000, 500, true},      // the points overflow it
  };
  for (const listcase& c : cases) {
    for (uint32_t seed = 1; seed <= 6; seed++) {
      if (c.mode == 99) {  // every corner is bad: both stop at the same face
        const fatalresult plain = runfatal([&] { buildlist(c, seed, false); });
        const fatalresult wide = runfatal([&] { buildlist(c, seed, true); });
        EXPECT_EQ(plain.status, 1);
        EXPECT_EQ(plain.lines, wide.lines);
        continue;
      }
      const std::vector<uint8_t> plain = buildlist(c, seed, false);
      const std::vector<uint8_t> wide = buildlist(c, seed, true);
      EXPECT_TRUE(plain == wide) << "mode " << int(c.mode) << " front " << int(c.front) << " back "
                                 << int(c.back) << " capacity " << c.maxfaces << "/" << c.maxpoints
                                 << " seed " << seed;
    }
  }
}

}  // namespace
