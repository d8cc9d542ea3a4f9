// An independent check of the rasterizers' interpolation: random triangles projected from camera
// space, every drawn pixel compared with the texel that double-precision interpolation (perspective
// correct for texface, affine for envface) gives at the same sample position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/raster.h"
#include "tests/engine/rastertest.h"

namespace {

using rasterfn = void (*)(uint32_t*, texture3d, const facesetup&);

struct triangle3d {
  facesetup face;
  double sx[3], sy[3];  // the same corners in double
};

// A triangle around a point 60 .. 400 units ahead, up to half its distance across and 30 % of it
// deep (corner depths differ up to 1.9 times), projected like the engine (240 and 200 pixels per
// unit of x / z and y / z, rows growing downward) and textured in world space at 0.25 to 2 texels a
// pixel, inside 0 .. 255 texels.
triangle3d randomtriangle(std::mt19937& random) {
  std::uniform_real_distribution<float> centre(60.0f, 400.0f), spread(-1.0f, 1.0f), density(0.25f, 2.0f);
  triangle3d t{};
  const float d = centre(random), pixelsperunit = 240.0f / d, k = density(random) / pixelsperunit;
  const float cx = spread(random) * d * 0.3f, cy = spread(random) * d * 0.3f;
  for (int i = 0; i < 3; i++) {
    const float x = cx + spread(random) * d * 0.25f, y = cy + spread(random) * d * 0.25f;
    const float z = d + spread(random) * d * 0.3f;
    t.face.x[i] = 160.0f + 240.0f * x / z;
    t.face.y[i] = 100.0f - 200.0f * y / z;
    t.face.z[i] = z;
    // Clamped inside the texture so that the comparison never straddles a wrap.
    t.face.u[i] = std::clamp(128.0f + k * (x - cx), 1.0f, 254.0f) * 65536.0f;
    t.face.v[i] = std::clamp(128.0f + k * (y - cy), 1.0f, 254.0f) * 65536.0f;
    t.face.s[i] = 128.0f * 65536.0f;
    t.sx[i] = t.face.x[i];
    t.sy[i] = t.face.y[i];
  }
  return t;
}

// Texel distance on the 256-wide ring.
int ringdistance(int a, int b) {
  const int d = std::abs(a - b) & 255;
  return d > 128 ? 256 - d : d;
}

struct comparison {
  long pixels = 0;       // drawn
  long off = 0;          // more than one texel from the reference in u or v
  long outside = 0;      // drawn, but not inside the triangle (by more than a pixel's tolerance)
  long starts = 0;       // drawn at the first pixel of a 16-pixel chunk, where u, v are exact
  long startsoff = 0;    // of those, more than one texel off
};

comparison compare(rasterfn draw, bool perspective, int triangles) {
  std::mt19937 random(20261218);
  const std::vector<uint32_t> tex = coordtexture();
  comparison result;
  for (int n = 0; n < triangles; n++) {
    const triangle3d t = randomtriangle(random);
    rasterframe frame(320, 200);
    draw(frame.pixels(), tex.data(), t.face);
    const double det = (t.sx[1] - t.sx[0]) * (t.sy[2] - t.sy[0]) - (t.sx[2] - t.sx[0]) * (t.sy[1] - t.sy[0]);
    if (std::fabs(det) < 1.0) continue;  // slivers: nothing meaningful to compare
    // Only the triangle's bounding box is searched; anything drawn outside it counts as outside.
    const int left = std::max(0, static_cast<int>(std::floor(*std::min_element(t.sx, t.sx + 3))));
    const int right = std::min(319, static_cast<int>(std::ceil(*std::max_element(t.sx, t.sx + 3))));
    const int top = std::max(0, static_cast<int>(std::floor(*std::min_element(t.sy, t.sy + 3))));
    const int bottom = std::min(199, static_cast<int>(std::ceil(*std::max_element(t.sy, t.sy + 3))));
    long inbox = 0;
    for (int py = top; py <= bottom; py++) {
      int spanstart = -1;
      for (int px = left; px <= right; px++) {
        const uint32_t got = frame.at(px, py);
        if (got == rasterframe::untouched) continue;
        if (spanstart < 0) spanstart = px;
        inbox++;
        result.pixels++;
        // Barycentric weights of the sample position (px, py).
        const double b1 = ((px - t.sx[0]) * (t.sy[2] - t.sy[0]) - (t.sx[2] - t.sx[0]) * (py - t.sy[0])) / det;
        const double b2 = ((t.sx[1] - t.sx[0]) * (py - t.sy[0]) - (px - t.sx[0]) * (t.sy[1] - t.sy[0])) / det;
        const double b[3] = {1.0 - b1 - b2, b1, b2};
        if (b[0] < -0.05 || b[1] < -0.05 || b[2] < -0.05) result.outside++;
        double w[3];
        double sum = 0.0;
        for (int i = 0; i < 3; i++) {
          w[i] = perspective ? b[i] / t.face.z[i] : b[i];
          sum += w[i];
        }
        double u = 0.0, v = 0.0;
        for (int i = 0; i < 3; i++) {
          u += w[i] / sum * t.face.u[i];
          v += w[i] / sum * t.face.v[i];
        }
        const int refu = static_cast<int>(std::floor(u / 65536.0)) & 255;
        const int refv = static_cast<int>(std::floor(v / 65536.0)) & 255;
        const bool off = ringdistance(refu, got & 0xFF) > 1 || ringdistance(refv, (got >> 8) & 0xFF) > 1;
        const bool start = (px - spanstart) % 16 == 0;
        result.off += off;
        result.starts += start;
        result.startsoff += start && off;
      }
    }
    result.outside += frame.written() - inbox;
  }
  return result;
}

TEST(texelaccuracy, texfaceAgreesWithExactPerspectiveInterpolation) {
  const comparison c = compare(texface, true, 150);
  ASSERT_GT(c.pixels, 100000);
  EXPECT_EQ(c.outside, 0);
  // Exact at every chunk start; in between, chunks of 16 pixels are linear between exact ends,
  // which strays past one texel for under 2 % of pixels (measured: 0.96 %).
  EXPECT_LT(static_cast<double>(c.startsoff) / c.starts, 0.001) << c.startsoff << " of " << c.starts;
  EXPECT_LT(static_cast<double>(c.off) / c.pixels, 0.02) << c.off << " of " << c.pixels;
}

TEST(texelaccuracy, envfaceAgreesWithAffineInterpolation) {
  const comparison c = compare(envface, false, 150);
  ASSERT_GT(c.pixels, 100000);
  EXPECT_EQ(c.outside, 0);
  EXPECT_LT(static_cast<double>(c.off) / c.pixels, 0.001) << c.off << " of " << c.pixels;
}

}  // namespace
