// Tests of the light flares: addsprite's rectangle and saturation, addlight3d's entry, and the
// lens-flare chains of visible, covered and off-screen lights.
#include "engine/flares.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/drawfaces.h"
#include "engine/sort.h"
#include "engine/store.h"
#include "fx/tables.h"
#include "tests/engine/enginefixture.h"
#include "tests/engine/rastertest.h"

namespace {

// A light record with its position, flare size and glow texture, the per-frame state zero.
light3d makelight(float x, float y, float z, float size, texture3d tex = nullptr) {
  light3d l{};
  l.x = x;
  l.y = y;
  l.z = z;
  l.flaresize = size;
  l.flaretex = tex;
  return l;
}

struct flaretest : engine3dtest {
  void SetUp() override {
    engine3dtest::SetUp();
    maketables();
    initlist3d(64, 64, 8);
  }
};

// Bounding box of the pixels that differ from the fill; {-1..} when none.
struct box {
  int left = -1, top = -1, right = -1, bottom = -1;
  bool operator==(const box&) const = default;
};
box changed(rasterframe& frame, uint32_t fill) {
  box b;
  for (int y = 0; y < frame.h; y++)
    for (int x = 0; x < frame.w; x++) {
      if (frame.at(x, y) == fill) continue;
      if (b.left < 0 || x < b.left) b.left = x;
      if (b.top < 0) b.top = y;
      if (x > b.right) b.right = x;
      b.bottom = y;
    }
  return b;
}

TEST_F(flaretest, spriteCoversItsRectangleClippedToTheScreen) {
  std::vector<uint32_t> tex(256 * 256, 0x00202020u);
  const struct {
    const char* what;
    float x, y, w, h;
    box expected;
  } cases[] = {
      // Columns -39 .. 59 and rows -5 .. 44, only the part on the screen written.
      {"100 x 50 at (10.3, 20.0)", 10.3f, 20.0f, 100.0f, 50.0f, {0, 0, 59, 44}},
      // Reaching the right edge: columns up to xres - 2 only.
      {"past the right edge", 300.0f, 100.0f, 40.0f, 10.0f, {280, 95, 318, 104}},
      {"ending exactly at the edge", 310.0f, 100.0f, 20.0f, 2.0f, {300, 99, 318, 100}},
      {"zero width", 100.0f, 100.0f, 0.0f, 10.0f, {}},
      {"zero height", 100.0f, 100.0f, 10.0f, -0.0f, {}},
      {"negative width", 100.0f, 100.0f, -10.0f, 10.0f, {}},
      {"negative height", 100.0f, 100.0f, 10.0f, -10.0f, {}},
      {"narrower than a pixel", 100.2f, 100.0f, 0.4f, 10.0f, {}},
      {"not a number", NAN, 100.0f, 10.0f, 10.0f, {}},
      {"infinitely wide", 100.0f, 100.0f, INFINITY, 10.0f, {}},
      {"far off the left", -1e7f, 100.0f, 100.0f, 10.0f, {}},
  };
  for (const auto& c : cases) {
    rasterframe frame(320, 200, 0u);
    addsprite(tex.data(), frame.pixels(), c.x, c.y, c.w, c.h);
    EXPECT_EQ(changed(frame, 0u), c.expected) << c.what;
    EXPECT_TRUE(frame.guardsintact()) << c.what;
  }
}

TEST_F(flaretest, spriteAddsEachChannelSaturatingAndClearsTheTopByte) {
  std::vector<uint32_t> tex(256 * 256, 0x00302010u);
  rasterframe frame(320, 200, 0x77F0F8FCu);
  addsprite(tex.data(), frame.pixels(), 50.0f, 50.0f, 20.0f, 20.0f);
  EXPECT_EQ(frame.at(50, 50), 0x00FFFFFFu);
  frame.at(51, 50) = 0x77102030u;
  addsprite(tex.data(), frame.pixels(), 50.0f, 50.0f, 20.0f, 20.0f);
  EXPECT_EQ(frame.at(51, 50), 0x00404040u);
}

TEST_F(flaretest, spriteSpreadsTheWholeTextureOverTheRectangle) {
  // A 256 x 128 sprite at the origin corner: one texel per pixel across, two rows per pixel down.
  const std::vector<uint32_t> tex = coordtexture();
  rasterframe frame(320, 200, 0u);
  addsprite(tex.data(), frame.pixels(), 128.0f, 64.0f, 256.0f, 128.0f);
  for (int x : {0, 1, 100, 255}) EXPECT_EQ(frame.at(x, 0), static_cast<uint32_t>(x)) << x;
  for (int y : {1, 50, 127}) EXPECT_EQ(frame.at(0, y), static_cast<uint32_t>(2 * y) << 8) << y;
}

TEST_F(flaretest, imagesOfAnyPowerOfTwoSideSpreadWholeOverTheRectangle) {
  // The same 256 x 128 sprite: T / 256 texels a pixel across, T / 128 rows a pixel down.
  for (const int32_t texels : {1, 2, 256, 512, 2048}) {
    SCOPED_TRACE(texels);
    ASSERT_TRUE(setspritesize3d(texels));
    std::vector<uint32_t> tex(size_t(texels) * size_t(texels));
    for (int32_t r = 0; r < texels; r++)
      for (int32_t c = 0; c < texels; c++) tex[size_t(r) * size_t(texels) + size_t(c)] = uint32_t(r) << 12 | uint32_t(c);
    rasterframe frame(320, 200, 0u);
    addsprite(tex.data(), frame.pixels(), 128.0f, 64.0f, 256.0f, 128.0f);
    for (int x : {0, 1, 100, 255}) EXPECT_EQ(frame.at(x, 0), uint32_t(x * texels / 256)) << x;
    for (int y : {1, 50, 127}) EXPECT_EQ(frame.at(0, y), uint32_t(y * texels / 128) << 12) << y;
    EXPECT_TRUE(frame.guardsintact());
  }
  // Sizes that are not a power of two up to 4096 are refused and change nothing.
  for (const int32_t texels : {0, -256, 300, 8192}) EXPECT_FALSE(setspritesize3d(texels)) << texels;
  EXPECT_EQ(spriteshift3d, 11);
}

TEST_F(flaretest, addlightAppendsAOneFaceEntryWithTheGlowSize) {
  // Identity camera, 320 x 200, focal 1: the light at (10, 5, 100) lands at (184, 110).
  const uint32_t glow = 0;
  numlights = 1;
  lighttab[0] = makelight(10.0f, 5.0f, 100.0f, 2500.0f, &glow);
  numpoints = 3;
  numfaces = 2;
  numdraws = 1;
  addlight3d(0, 0.0f, 0.0f, 0.0f);
  ASSERT_EQ(numpoints, 5);
  ASSERT_EQ(numfaces, 3);
  ASSERT_EQ(numdraws, 2);
  EXPECT_FLOAT_EQ(pointx[3], 184.0f);
  EXPECT_FLOAT_EQ(pointy[3], 110.0f);
  EXPECT_FLOAT_EQ(pointz[3], 1500.0f);  // 625 x 240 / 100
  EXPECT_EQ(pointx[4], 0.0f);
  EXPECT_EQ(pointy[4], 0.0f);
  EXPECT_FLOAT_EQ(pointz[4], 1250.0f);  // 625 x 200 / 100
  EXPECT_EQ(facea[2], 3);
  EXPECT_EQ(faceb[2], 4);
  EXPECT_EQ(facec[2], 3);
  EXPECT_EQ(facedepth[2], 100);
  EXPECT_EQ(faceorder[2], 2);
  EXPECT_EQ(drawmode[1], drawmodelight);
  EXPECT_EQ(drawtex[1], &glow);
  EXPECT_EQ(drawfirst[1], 2);
  EXPECT_EQ(drawend[1], 3);
  EXPECT_FLOAT_EQ(lighttab[0].lightsx, 184.0f);
  EXPECT_FLOAT_EQ(lighttab[0].lightry, 1250.0f);
}

TEST_F(flaretest, lightsFarBehindOrInTheCameraPlaneGetNoEntry) {
  numlights = 1;
  for (float z : {-2000000.0f, 0.0f, 1e-30f}) {
    numpoints = numfaces = numdraws = 0;
    lighttab[0] = makelight(10.0f, 5.0f, z, 2500.0f);
    lighttab[0].lightpixx = 5;
    addlight3d(0, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(numfaces, 0) << z;
    EXPECT_EQ(lighttab[0].lightpixx, -1) << z;  // and so no lens images this frame
  }
  // Just behind the camera: an entry whose negative sizes draw nothing.
  lighttab[0] = makelight(10.0f, 5.0f, -50.0f, 2500.0f);
  addlight3d(0, 0.0f, 0.0f, 0.0f);
  EXPECT_EQ(numfaces, 1);
  EXPECT_LT(pointz[0], 0.0f);
}

// One scene of lights and an optional covering face, drawn the way a 3D frame draws.
// Glow texture red, first lens image green, the others blue, so each shows where it landed.
struct flarescene : flaretest {
  std::vector<uint32_t> glow = std::vector<uint32_t>(256 * 256, 0x00400000u);
  std::vector<uint32_t> lens1 = std::vector<uint32_t>(256 * 256, 0x00004000u);
  std::vector<uint32_t> lens2 = std::vector<uint32_t>(256 * 256, 0x00000040u);
  std::vector<uint32_t> black = std::vector<uint32_t>(256 * 256, 0u);
  void SetUp() override {
    flaretest::SetUp();
    focal = 1.0f;
    zoffset = 0.0f;
    lenstex1 = lens1.data();
    lenstex2 = lens2.data();
  }
  void light(float x, float y, float z, float size = 400.0f) {
    lighttab[numlights++] = makelight(x, y, z, size, glow.data());
  }
  // A black textured face over the whole screen at the given depth key.
  void coveringface(int depth) {
    const int n = numpoints;
    const float corners[3][2] = {{-100, -100}, {600, -100}, {100, 500}};
    for (int i = 0; i < 3; i++) {
      pointx[n + i] = corners[i][0];
      pointy[n + i] = corners[i][1];
      pointz[n + i] = static_cast<float>(depth);
      pointu[n + i] = pointv[n + i] = 0.0f;
    }
    numpoints += 3;
    facea[numfaces] = n;
    faceb[numfaces] = n + 1;
    facec[numfaces] = n + 2;
    facedepth[numfaces] = depth;
    faceorder[numfaces] = numfaces;
    drawtex[numdraws] = black.data();
    drawfirst[numdraws] = numfaces;
    drawend[numdraws] = numfaces + 1;
    drawmode[numdraws] = drawmodetex;
    numfaces++;
    numdraws++;
  }
  void draw(rasterframe& frame) {
    for (int j = 0; j < numlights; j++) addlight3d(j, 0.0f, 0.0f, 0.0f);
    sortlist3d();
    drawfaces(frame.pixels());
    drawflares(frame.pixels());
  }
};

TEST_F(flarescene, aVisibleLightThrowsAllFourLensImages) {
  // Light at screen (164.8, 98) (drawing rows), glow 24 x 20: mirror M = (155.2, 102), and the
  // chain P(t) = centre + t (M - centre): P(2) = (150.4, 104), P(1/7) = (159.3, 100.3),
  // P(8) = (121.6, 116).
  light(2.0f, 1.0f, 100.0f, 40.0f);
  rasterframe frame(320, 200, 0u);
  draw(frame);
  EXPECT_EQ(frame.at(165, 98) & 0xFF0000u, 0x400000u);  // its glow
  EXPECT_EQ(frame.at(155, 102) & 0x00FF00u, 0x004000u);  // lens 1 at M, 12 x 10
  EXPECT_EQ(frame.at(145, 104) & 0x0000FFu, 0x000040u);  // P(2) alone, 24 x 20
  EXPECT_EQ(frame.at(159, 100) & 0x0000FFu, 0x000080u);  // P(2) and P(1/7), 6 x 5
  EXPECT_EQ(frame.at(122, 116) & 0x0000FFu, 0x000040u);  // P(8), 3 x 2.5
  EXPECT_EQ(frame.at(121, 114) & 0x0000FFu, 0u);
}

TEST_F(flarescene, aLightAtTheCentreHasItsImagesOnItself) {
  light(0.0f, 0.0f, 100.0f, 40.0f);
  rasterframe frame(320, 200, 0u);
  draw(frame);
  EXPECT_EQ(frame.at(160, 100) & 0x00FF00u, 0x004000u);  // lens 1
  EXPECT_EQ(frame.at(160, 100) & 0x0000FFu, 0x0000C0u);  // the other three, all on the centre
}

TEST_F(flarescene, aNearerFaceOverTheCentreHidesTheLensImages) {
  light(2.0f, 1.0f, 100.0f, 40.0f);
  coveringface(50);
  rasterframe frame(320, 200, 0u);
  draw(frame);
  EXPECT_EQ(changed(frame, 0u), box{});  // the face (black) covers the glow; no lens images
}

TEST_F(flarescene, aFartherFaceLeavesTheLightVisible) {
  light(2.0f, 1.0f, 100.0f, 40.0f);
  coveringface(500);
  rasterframe frame(320, 200, 0u);
  draw(frame);
  EXPECT_EQ(frame.at(155, 102) & 0x00FF00u, 0x004000u);
}

TEST_F(flarescene, aLaterGlowOverTheCentreHidesTheEarlierLight) {
  light(10.0f, 5.0f, 200.0f);   // farther: drawn and marked first, at (172, 95)
  light(12.0f, 6.0f, 100.0f);   // nearer, its glow over the first's centre
  rasterframe frame(320, 200, 0u);
  draw(frame);
  // The first light's lens 1 would sit at its mirror (148, 105), inside the second's, which is
  // centred on (131.2, 112): one green layer there, not two.
  EXPECT_EQ(frame.at(131, 112) & 0x00FF00u, 0x004000u);
  EXPECT_EQ(frame.at(148, 105) & 0x00FF00u, 0x004000u);
}

TEST_F(flarescene, aLightOffTheScreenThrowsNoLensImages) {
  light(100.0f, 5.0f, 100.0f);  // column 400
  rasterframe frame(320, 200, 0u);
  draw(frame);
  const box b = changed(frame, 0u);
  EXPECT_GE(b.left, 0);  // its glow reaches in from the right
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) ASSERT_EQ(frame.at(x, y) & 0x00FFFFu, 0u);
}

}  // namespace
