// The supersampled 3D frame's passes: what no face covers comes back exactly, and an edge drawn at
// four times the size comes back as its coverage.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "fx/supersample.h"

namespace {

TEST(supersample, aSpreadFrameFiltersBackToItself) {
  const int32_t w = 37, h = 11;
  std::vector<uint32_t> frame(size_t(w) * h), back(frame.size());
  for (size_t i = 0; i < frame.size(); i++) frame[i] = uint32_t(i * 2654435761u);
  for (int32_t n = 2; n <= 4; n++) {
    std::vector<uint32_t> big(frame.size() * size_t(n * n));
    spreadsized(frame.data(), big.data(), w, n, 0, h);
    // In two bands, as over the pool.
    boxdownsized(big.data(), back.data(), w, n, 0, 5);
    boxdownsized(big.data(), back.data(), w, n, 5, h);
    EXPECT_EQ(back, frame) << n;
  }
}

// A white half-plane on black, sampled at pixel centres of a 4x frame, then filtered: every pixel
// along the edge is within 1/8 of the part of it the half-plane covers.
TEST(supersample, anEdgeAtFourTimesComesBackAsItsCoverage) {
  const int32_t w = 64, h = 48, n = 4;
  const double slope = 0.37, offset = 3.3;  // covered where y < slope * x + offset
  std::vector<uint32_t> big(size_t(w) * h * n * n), frame(size_t(w) * h);
  for (int32_t y = 0; y < h * n; y++)
    for (int32_t x = 0; x < w * n; x++) {
      const double cx = (x + 0.5) / n, cy = (y + 0.5) / n;
      big[size_t(y) * w * n + x] = cy < slope * cx + offset ? 0x00FFFFFFu : 0u;
    }
  boxdownsized(big.data(), frame.data(), w, n, 0, h);
  for (int32_t y = 0; y < h; y++)
    for (int32_t x = 0; x < w; x++) {
      // The covered area of the pixel, finely.
      int inside = 0;
      for (int j = 0; j < 64; j++)
        for (int i = 0; i < 64; i++) inside += (y + (j + 0.5) / 64) < slope * (x + (i + 0.5) / 64) + offset;
      const double coverage = inside / 4096.0, got = (frame[size_t(y) * w + x] & 0xFF) / 255.0;
      EXPECT_NEAR(got, coverage, 0.125) << x << ", " << y;
    }
}

}  // namespace
