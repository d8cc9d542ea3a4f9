// A face drawn by the engine at four times the frame's size each way, the projection shifted as the
// render mode shifts it, and box-filtered back: every pixel its edges cross comes out as the part
// of it the face covers, within 1/8. The frame's pixel (x, y) is the square of side 1 around it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/drawfaces.h"
#include "engine/store.h"
#include "fx/supersample.h"
#include "fx/tables.h"
#include "tests/engine/enginefixture.h"
#include "video/vmode.h"

namespace {

struct aaedgetest : engine3dtest {};

// Inside triangle (a, b, c) in frame pixels, either winding.
bool inside(const float (&c)[3][2], double x, double y) {
  double s[3];
  for (int k = 0; k < 3; k++) {
    const float* p = c[k];
    const float* q = c[(k + 1) % 3];
    s[k] = (q[0] - p[0]) * (y - p[1]) - (q[1] - p[1]) * (x - p[0]);
  }
  return (s[0] >= 0 && s[1] >= 0 && s[2] >= 0) || (s[0] <= 0 && s[1] <= 0 && s[2] <= 0);
}

TEST_F(aaedgetest, aFaceDrawnAtFourTimesComesBackAsItsCoverageAlongItsEdges) {
  constexpr int w = 48, h = 40, n = 4, bw = w * n, bh = h * n;
  constexpr uint32_t grey = 0x00F0F0F0u;
  maketables();
  initlist3d(16, 16, 4);
  std::vector<uint32_t> texture(256 * 256, grey);
  // Corners in frame pixels (x right, row down), edges at odd slopes through the pixels.
  const float corner[3][2] = {{3.3f, 2.7f}, {44.6f, 11.2f}, {13.1f, 37.45f}};
  std::vector<uint32_t> big(static_cast<size_t>(bw) * bh, 0), frame(static_cast<size_t>(w) * h, 0);
  xres = bw;
  yres = bh;
  // Points as the projection puts them: times n about the centre, the centre moved by the shift.
  const float shift = 0.5f * (n - 1);
  for (int k = 0; k < 3; k++) {
    pointx[k] = corner[k][0] * n + shift;
    pointy[k] = static_cast<float>(bh) - corner[k][1] * n - shift;
    pointz[k] = 1.0f;
    pointu[k] = pointv[k] = 128.0f * 65536.0f;
    pointshade[k] = pointenvv[k] = 0.0f;
  }
  numpoints = 3;
  // Both windings, so whichever the engine takes for the front is drawn.
  facea[0] = 0, faceb[0] = 1, facec[0] = 2;
  facea[1] = 0, faceb[1] = 2, facec[1] = 1;
  for (int f = 0; f < 2; f++) facedepth[f] = 100, faceorder[f] = f;
  numfaces = 2;
  drawtex[0] = texture.data();
  drawparam[0] = 0;
  drawfirst[0] = 0;
  drawend[0] = 2;
  drawmode[0] = drawmodetex;
  numdraws = 1;
  drawfaces(big.data());
  xres = w;
  yres = h;
  boxdownsized(big.data(), frame.data(), w, n, 0, h);

  int edgepixels = 0;
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      // The covered part of the pixel, finely.
      constexpr int fine = 64;
      int in = 0;
      for (int j = 0; j < fine; j++)
        for (int i = 0; i < fine; i++) in += inside(corner, x - 0.5 + (i + 0.5) / fine, y - 0.5 + (j + 0.5) / fine);
      const double coverage = static_cast<double>(in) / (fine * fine);
      const uint32_t p = frame[static_cast<size_t>(y) * w + x];
      const double drawn = static_cast<double>(p & 0xFF) / 0xF0;
      if (coverage > 0.0 && coverage < 1.0) edgepixels++;
      EXPECT_NEAR(drawn, coverage, 0.125) << "pixel " << x << ", " << y;
      EXPECT_EQ(p & 0xFF, (p >> 8) & 0xFF);
    }
  EXPECT_GT(edgepixels, 100);
}

}  // namespace
