// The pictures' conversion to the encoder's 4:2:0 YUV.
#include <gtest/gtest.h>

#include <vector>

#include "record/encode.h"

namespace {

// BT.601 at video levels: black and white at 16 and 235, the primaries where that scale puts them.
TEST(rgbtoyuv420, coloursTakeTheirVideoLevels) {
  struct testcase {
    uint32_t rgb;
    uint8_t y, u, v;
  };
  const testcase cases[] = {
      {0x000000, 16, 128, 128}, {0xFFFFFF, 235, 128, 128}, {0x808080, 126, 128, 128},
      {0xFF0000, 82, 90, 240},  {0x00FF00, 144, 54, 34},   {0x0000FF, 41, 240, 110},
  };
  for (const testcase& c : cases) {
    SCOPED_TRACE(c.rgb);
    // The fourth byte is not a colour.
    const std::vector<uint32_t> picture(4, c.rgb | 0xAB000000u);
    std::vector<uint8_t> yuv(yuv420bytes(2, 2), 0);
    rgbtoyuv420(picture.data(), 2, 2, yuv.data());
    EXPECT_EQ(yuv, (std::vector<uint8_t>{c.y, c.y, c.y, c.y, c.u, c.v}));
  }
}

// Each chroma sample is the mean of its 2x2 pixels; in an odd last column or row the pixels
// there stand in for their missing neighbours. Every byte of the picture is written.
TEST(rgbtoyuv420, chromaIsTheMeanOfItsBlockUpToOddEdges) {
  constexpr uint32_t r = 0xFF0000, k = 0x000000;
  const std::vector<uint32_t> picture = {r, k, r,  //
                                         r, k, r,  //
                                         k, k, r};
  ASSERT_EQ(yuv420bytes(3, 3), 9u + 4u + 4u);
  std::vector<uint8_t> yuv(yuv420bytes(3, 3) + 1, 0x55);
  rgbtoyuv420(picture.data(), 3, 3, yuv.data());
  const std::vector<uint8_t> expected = {82, 16, 82, 82, 16, 82, 16, 16, 82,  // Y
                                         109, 90, 128, 90,                    // U: half red, red, black, red
                                         184, 240, 128, 240,                  // V
                                         0x55};                               // past the end: untouched
  EXPECT_EQ(yuv, expected);
}

}  // namespace
