// Tests of rescalepic: the darkening of uniform pictures, sampling at scale 1 and 2, the edges of
// an enlargement, and reads that stay inside the source.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "image/rescale.h"

namespace {

uint32_t channel(uint32_t pixel, int shift) { return (pixel >> shift) & 255; }

// The four-pixel blend of one destination pixel, per channel, weights 255 - w and w, >> 16.
uint32_t blend(uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, uint32_t wx, uint32_t wy) {
  uint32_t result = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t top = channel(p00, shift) * (255 - wx) + channel(p01, shift) * wx;
    const uint32_t bottom = channel(p10, shift) * (255 - wx) + channel(p11, shift) * wx;
    result |= (((top * (255 - wy) + bottom * wy) >> 16) & 255) << shift;
  }
  return result;
}

std::vector<uint32_t> randompicture(int32_t w, int32_t h, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint32_t> picture(size_t(w) * h);
  for (uint32_t& p : picture) p = random();  // fourth bytes set: they must not reach the result
  return picture;
}

TEST(rescalepic, uniformPicturesComeOutSlightlyDarkerAtEverySize) {
  struct sizecase {
    int32_t sw, sh, dw, dh;
  };
  const sizecase sizes[] = {
      {320, 200, 320, 200}, {320, 200, 640, 400}, {320, 240, 640, 480},
      {320, 200, 160, 100}, {256, 256, 320, 200}, {320, 200, 1024, 768}, {3, 2, 7, 5},
  };
  const uint32_t uniform[][2] = {{0xFFFFFFFF, 0x00FDFDFD}, {0x00808080, 0x007F7F7F}, {0x00010101, 0}};
  for (const sizecase& s : sizes) {
    for (const auto& colour : uniform) {
      SCOPED_TRACE(::testing::Message() << s.sw << "x" << s.sh << " to " << s.dw << "x" << s.dh);
      const std::vector<uint32_t> source(size_t(s.sw) * s.sh, colour[0]);
      std::vector<uint32_t> out(size_t(s.dw) * s.dh + 1, 0x12345678);
      rescalepic(source.data(), out.data(), s.sw, s.sh, s.dw, s.dh);
      for (size_t k = 0; k + 1 < out.size(); k++) ASSERT_EQ(out[k], colour[1]) << "pixel " << k;
      EXPECT_EQ(out.back(), 0x12345678u);  // dw * dh pixels, no more
    }
  }
}

TEST(rescalepic, scaleOneSamplesEachPixelAlone) {
  const std::vector<uint32_t> source = randompicture(320, 200, 1);
  std::vector<uint32_t> out(320 * 200);
  rescalepic(source.data(), out.data(), 320, 200, 320, 200);
  for (size_t k = 0; k < out.size(); k++) {
    ASSERT_EQ(out[k], blend(source[k], 0, 0, 0, 0, 0)) << "pixel " << k;
  }
}

TEST(rescalepic, scaleTwoBlendsNeighboursWithWeights127And128) {
  // 320 x 240 to 640 x 480: step 128. Even columns and rows sit on a source pixel; odd ones blend
  // the next pixel in memory (at the last column: the next row's first) and the row below.
  const std::vector<uint32_t> source = randompicture(320, 240, 2);
  std::vector<uint32_t> out(640 * 480);
  rescalepic(source.data(), out.data(), 320, 240, 640, 480);
  for (int32_t y = 0; y < 478; y++) {  // the last two rows reach past the source: tested below
    for (int32_t x = 0; x < 640; x++) {
      const size_t i = size_t(y / 2) * 320 + x / 2;
      if (i + 321 >= source.size()) continue;
      const uint32_t expected =
          blend(source[i], source[i + 1], source[i + 320], source[i + 321], (x & 1) * 128, (y & 1) * 128);
      ASSERT_EQ(out[size_t(y) * 640 + x], expected) << "row " << y << " column " << x;
    }
  }
  // Row 0, column 639: source column 319 blended with the first pixel of source row 1.
  EXPECT_EQ(out[639], blend(source[319], source[320], source[639], source[640], 128, 0));
}

TEST(rescalepic, enlargingPastTheLastRowRepeatsIt) {
  // 2 x 2 to 4 x 4, step 128: destination rows 2 and 3 sample source row 1 and the row "below" it,
  // which is row 1 again; the last pixel's right-hand neighbour is that pixel.
  const std::vector<uint32_t> source = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00808080};
  std::vector<uint32_t> out(16);
  rescalepic(source.data(), out.data(), 2, 2, 4, 4);
  const uint32_t a = source[0], b = source[1], c = source[2], d = source[3];
  const uint32_t expected[16] = {
      blend(a, a, a, a, 0, 0), blend(a, b, c, d, 128, 0),   blend(b, b, b, b, 0, 0),
      blend(b, c, d, d, 128, 0),  // next in memory: row 1's first pixel
      blend(a, a, c, c, 0, 128), blend(a, b, c, d, 128, 128), blend(b, b, d, d, 0, 128),
      blend(b, c, d, d, 128, 128),
      blend(c, c, c, c, 0, 0),   blend(c, d, c, d, 128, 0),   blend(d, d, d, d, 0, 0),
      blend(d, d, d, d, 128, 0),  // the very last pixel stands in for its right-hand neighbour
      blend(c, c, c, c, 0, 128), blend(c, d, c, d, 128, 128), blend(d, d, d, d, 0, 128),
      blend(d, d, d, d, 128, 128),
  };
  for (int k = 0; k < 16; k++) EXPECT_EQ(out[k], expected[k]) << "pixel " << k;
}

TEST(rescalepic, readsNothingOutsideTheSource) {
  // Exactly sized sources: under ASan a read one past the end fails here.
  const int32_t sizes[][4] = {{320, 240, 640, 480}, {320, 200, 333, 777}, {1, 1, 9, 9}, {5, 1, 17, 3},
                              {256, 256, 255, 255}};
  for (const auto& s : sizes) {
    const std::vector<uint32_t> source = randompicture(s[0], s[1], 3);
    std::vector<uint32_t> out(size_t(s[2]) * s[3]);
    rescalepic(source.data(), out.data(), s[0], s[1], s[2], s[3]);
    for (uint32_t p : out) ASSERT_EQ(p >> 24, 0u);
  }
}

TEST(rescalepic, impossibleSizesWriteNothing) {
  const std::vector<uint32_t> source(16, 0x00FFFFFF);
  std::vector<uint32_t> out(16, 7);
  rescalepic(source.data(), out.data(), 4, 4, 0, 4);
  rescalepic(source.data(), out.data(), 4, 4, 4, -1);
  rescalepic(source.data(), out.data(), 0, 4, 4, 4);
  EXPECT_EQ(out, std::vector<uint32_t>(16, 7));
}

}  // namespace
