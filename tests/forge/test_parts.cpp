// Tests of the forge's building blocks: the generator and noise, pixel packing and the BMP writer,
// the raw maps, mesh winding as the engine reads it, and the track spline.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/normals.h"
#include "engine/objfile.h"
#include "engine/store.h"
#include "forge/gen/canvas.h"
#include "forge/gen/fmath.h"
#include "forge/gen/mesh.h"
#include "forge/gen/noise.h"
#include "forge/gen/rawmaps.h"
#include "forge/gen/text.h"
#include "forge/gen/tracks.h"
#include "image/bmp.h"
#include "tests/support/runcapture.h"

namespace {

TEST(forgerandomtest, repeatsPerSeedAndStaysInRange) {
  forgerandom a = makerandom(42), b = makerandom(42), c = makerandom(43);
  int differ = 0;
  for (int i = 0; i < 1000; ++i) {
    uint32_t x = nextu32(a);
    EXPECT_EQ(x, nextu32(b));
    differ += x != nextu32(c);
    float f = nextfloat(a);
    (void)nextfloat(b);
    EXPECT_GE(f, 0.0f);
    EXPECT_LT(f, 1.0f);
  }
  EXPECT_GT(differ, 990);
}

TEST(noisetest, everyNoiseWrapsWithItsPeriod) {
  struct wrapcase {
    const char* name;
    float (*f)(float, float);
    float period;
  };
  const wrapcase cases[] = {
      {"gradnoise", [](float x, float y) { return gradnoise(x, y, 5, 1); }, 5},
      {"fbm", [](float x, float y) { return fbm(x, y, 3, 6, 2); }, 3},
      {"ridged", [](float x, float y) { return ridged(x, y, 4, 4, 3); }, 4},
      {"worley", [](float x, float y) { return worley(x, y, 6, 4).f1; }, 6},
  };
  for (const wrapcase& c : cases) {
    for (float x = 0.125f; x < c.period; x += 0.37f) {
      float y = 0.7f * x;
      EXPECT_NEAR(c.f(x, y), c.f(x + c.period, y), 1e-4f) << c.name << " at " << x;
      EXPECT_NEAR(c.f(x, y), c.f(x, y - c.period), 1e-4f) << c.name << " at " << x;
    }
  }
}

TEST(fmathtest, agreesWithTheLibraryToRounding) {
  // The forge's own functions against the C library over the ranges the pictures use.
  for (double x = -40.0; x <= 40.0; x += 0.0137) {
    EXPECT_NEAR(dsin(x), std::sin(x), 1e-14) << x;
    EXPECT_NEAR(dcos(x), std::cos(x), 1e-14) << x;
    EXPECT_NEAR(dexp(x), std::exp(x), std::exp(x) * 1e-14) << x;
    EXPECT_NEAR(datan2(x, 3.0 - x), std::atan2(x, 3.0 - x), 1e-14) << x;
    double p = std::fabs(x) + 1e-3;
    EXPECT_NEAR(dlog(p), std::log(p), 1e-14) << x;
    EXPECT_NEAR(dpow(p, 2.2), std::pow(p, 2.2), std::pow(p, 2.2) * 1e-13) << x;
  }
  EXPECT_EQ(datan2(0.0, -1.0), std::atan2(0.0, -1.0));
  EXPECT_EQ(dpow(0.0, 3.0), 0.0);
  EXPECT_EQ(dexp(-1000.0), 0.0);
}

TEST(canvastest, packsChannelsRoundedAndClamped) {
  struct packcase {
    rgb in;
    uint32_t out;
  };
  const packcase cases[] = {
      {{1.0f, 0.0f, 0.0f}, 0x00FF0000}, {{0.0f, 0.0f, 1.0f}, 0x000000FF}, {{2.0f, -1.0f, 0.5f}, 0x00FF0080},
      {{1.0f / 255.0f, 0.4f / 255.0f, 0.6f / 255.0f}, 0x00010001}, {{NAN, 0.0f, 0.0f}, 0x00000000},
  };
  for (const packcase& c : cases) EXPECT_EQ(packrgb(c.in), c.out) << std::hex << c.out;
}

TEST(canvastest, bmpReadsBackThroughTheDemoReaderToTheLastPixel) {
  // 8 x 2 pixels, all different, the top-right one (whose green and red are the file's last
  // pixel bytes) included.
  std::vector<uint32_t> pixels(16);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0x00102030u + static_cast<uint32_t>(i) * 0x00050301u;
  pixels[7] = 0x00ABCDEF;
  forgebytes bmp = bmpbytes(pixels, 8, 2);
  ASSERT_EQ(bmp.size(), 54u + 48u + 2u);
  std::string path = testfolder() + "/small.bmp";
  ASSERT_TRUE(savebytes(path.c_str(), bmp));
  std::vector<uint8_t> buffer(64, 0xEE);
  ASSERT_EQ(readbmp(path.c_str(), buffer.data(), buffer.size()), 0);
  std::vector<uint32_t> back(16);
  bmptopic(buffer.data(), back.data(), 8, 2);
  EXPECT_EQ(back, pixels);
}

TEST(texttest, setsInkInsideThePaddingAndFitsTheWidth) {
  ASSERT_TRUE(openfonts());
  alphamask m = textmask(fontbold, 40, "NORDLYS", 5);
  float inkmax = 0.0f, border = 0.0f;
  for (int y = 0; y < m.h; ++y)
    for (int x = 0; x < m.w; ++x) {
      float a = m.a[static_cast<size_t>(y) * m.w + x];
      inkmax = std::max(inkmax, a);
      if (x < 5 || y < 5 || x >= m.w - 5 || y >= m.h - 5) border = std::max(border, a);
    }
  EXPECT_GT(inkmax, 0.99f);
  EXPECT_EQ(border, 0.0f);  // the padding stays clear for outlines and glows
  EXPECT_GT(m.w, 3 * m.h);   // a word, not a letter
  alphamask fit = textmaskfit(fontbold, 200, "NORDLYS", 5, 300);
  EXPECT_LE(fit.w - 10, 300);
  EXPECT_GT(fit.w - 10, 250);
}

TEST(rawmaptest, bothMapsWrapSmoothlyAwayFromTheVanishingPoint) {
  // Neighbouring pixels differ by little once the difference is taken mod 256: the maps have no
  // seams (the angle's jump of a full turn is two whole turns of the texture).
  for (const auto& map : {makeheimap(), makeyomap()}) {
    ASSERT_EQ(map.size(), static_cast<size_t>(rawmapsize));
    int worst = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x + 1 < 320; ++x) {
        double dx = x - 196.0, dy = (y - 84.0) * 1.15;
        if (dx * dx + dy * dy < 60.0 * 60.0) continue;
        int d = (map[y * 320 + x + 1] - map[y * 320 + x] + 256) % 256;
        worst = std::max(worst, std::min(d, 256 - d));
      }
    EXPECT_LE(worst, 12);
  }
}

// Reads one mesh through the engine's readers at loadscale 1 and returns how many of its vertex
// normals point away from its centre.
int outwardnormals(const mesh& m) {
  forgebytes file;
  putobjsignature(file);
  putobject(file, m.name, m.points, m.faces, m.hasuv ? 1 : 0);
  std::string path = testfolder() + "/one.32d";
  EXPECT_TRUE(savebytes(path.c_str(), file));
  resetstore3d();
  loadscale = 1.0f;
  capturedrun run = runcapturing([&] {
    readobjfile(path.c_str());
    calcnormals(0);
  });
  EXPECT_FALSE(run.exited) << run.out;
  vec3 c = meshcentre(m);
  int out = 0;
  const obj3d& o = objtab[0];
  for (int i = 0; i < o.npoints; ++i) {
    // A point on no face (the seam's copy of a pole) has no normal and counts as outward.
    if (o.nx[i] == 0.0f && o.ny[i] == 0.0f && o.nz[i] == 0.0f) {
      ++out;
      continue;
    }
    // Engine axes swap file y and z.
    float dx = o.x[i] - c.x, dy = o.y[i] - c.z, dz = o.z[i] - c.y;
    out += dx * o.nx[i] + dy * o.ny[i] + dz * o.nz[i] > 0.0f;
  }
  resetstore3d();
  return out;
}

TEST(meshtest, surfacesAreWoundOutwardForTheEngine) {
  const mesh shapes[] = {
      spheremesh("ball", {10, -20, 30}, {40, 25, 30}, 16, 10, 1.0f),
      torusmesh("ring", {0, 0, 0}, frameabout({0.3f, 0.2f, 1.0f}), 100, 20, 32, 8, 0.0f),
      capsulemesh("limb", {0, 0, 0}, 12, {30, 10, 80}, 8, 10, 3, 1.0f),
  };
  for (const mesh& m : shapes) {
    // Vertex normals the engine computes point away from the centre (for the torus: most do,
    // the points of the inner ring point toward the axis).
    int n = static_cast<int>(m.points.size());
    int out = outwardnormals(m);
    EXPECT_GE(out * 10, n * (m.name == "ring" ? 6 : 10)) << m.name;
    // The same mesh wound the other way round is seen inside out.
    mesh flipped = m;
    for (objface& f : flipped.faces) std::swap(f.b, f.c);
    EXPECT_LE(outwardnormals(flipped) * 10, n * 5) << m.name;
  }
}

TEST(meshtest, polesLeaveNoZeroAreaFaces) {
  mesh m = spheremesh("ball", {0, 0, 0}, {10, 10, 10}, 8, 6, 0.0f);
  // 8 x 6 cells, two triangles each, less the 8 collapsed ones at each pole.
  EXPECT_EQ(m.faces.size(), 8u * 6u * 2u - 16u);
}

TEST(tracktest, splinePassesItsKeysAndLoopsSeamlessly) {
  const vec3 keys[] = {{100, 0, 0}, {0, 100, 10}, {-100, 0, 20}, {0, -100, 10}};
  EXPECT_NEAR(splinepoint(keys, 1.0f, false).y, 100.0f, 1e-3f);
  EXPECT_NEAR(splinepoint(keys, 3.0f, false).y, -100.0f, 1e-3f);
  EXPECT_NEAR(splinepoint(keys, 4.0f, true).x, 100.0f, 1e-3f);  // a loop returns to key 0
  std::vector<trackframe> t = splinetrack(keys, keys, 400, true, 3.0f, 1);
  ASSERT_EQ(t.size(), 400u);
  EXPECT_NEAR(t.front().camx, 100.0f, 1e-3f);
  EXPECT_NEAR(t.front().roll, 0.0f, 1e-5f);
  std::vector<trackframe> open = splinetrack(keys, keys, 100, false, 0.0f, 0);
  EXPECT_NEAR(open.back().camy, -100.0f, 0.5f);  // an open track ends on its last key
  // Too few keys for a curve: no track rather than a division by zero.
  EXPECT_TRUE(splinetrack(std::span(keys, 1), std::span(keys, 1), 10, false, 0.0f, 0).empty());
  EXPECT_TRUE(splinetrack(std::span(keys, 2), std::span(keys, 2), 10, true, 0.0f, 0).empty());
}

}  // namespace
