// The WxH text form and the render mode's size rule: which texts read as a size, and which sizes
// the render mode draws, at the edges of the height range and of 4:3 and 21:9.
#include <gtest/gtest.h>

#include "video/rendersize.h"

namespace {

TEST(rendersize, textsReadAsSizesAndSizesTheRenderModeDraws) {
  struct sizecase {
    const char* text;
    bool parsed;    // parsesize takes it
    int32_t w, h;   // what it reads
    bool drawn;     // rendersizeok takes w x h
  };
  const sizecase cases[] = {
      {"1920x1080", true, 1920, 1080, true},
      {"1440X1080", true, 1440, 1080, true},     // 4:3 exactly, capital X
      {"2520x1080", true, 2520, 1080, true},     // 21:9 exactly
      {"1438x1080", true, 1438, 1080, false},    // narrower than 4:3
      {"2522x1080", true, 2522, 1080, false},    // wider than 21:9
      {"268x200", true, 268, 200, true},         // the lowest height
      {"266x198", true, 266, 198, false},        // below it
      {"10080x4320", true, 10080, 4320, true},   // the highest height at 21:9
      {"5764x4322", true, 5764, 4322, false},    // above it
      {"1921x1080", true, 1921, 1080, false},    // odd width
      {"1920x1081", true, 1920, 1081, false},    // odd height
      {"0x0", true, 0, 0, false},
      {"00320x0200", true, 320, 200, true},      // leading zeros are digits
      {"99999x99999", true, 99999, 99999, false},
      {"100000x1080", false, 0, 0, false},       // six digits
      {"1920", false, 0, 0, false},
      {"x1080", false, 0, 0, false},
      {"1920x", false, 0, 0, false},
      {"-1920x1080", false, 0, 0, false},
      {"+1920x1080", false, 0, 0, false},
      {"1920x-1080", false, 0, 0, false},
      {"1920x1080x", false, 0, 0, false},
      {"1920xx1080", false, 0, 0, false},
      {" 1920x1080", false, 0, 0, false},
      {"1920x1080 ", false, 0, 0, false},
      {"1920*1080", false, 0, 0, false},
      {"", false, 0, 0, false},
  };
  for (const sizecase& c : cases) {
    SCOPED_TRACE(c.text);
    int32_t w = 7, h = 7;
    ASSERT_EQ(parsesize(c.text, w, h), c.parsed);
    if (!c.parsed) {
      EXPECT_EQ(w, 7);  // a refused text leaves the size alone
      EXPECT_EQ(h, 7);
      continue;
    }
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(rendersizeok(w, h), c.drawn);
  }
  // Sizes no text gives: negative ones, and widths whose 3 x W or 9 x W overflow 32 bits.
  EXPECT_FALSE(rendersizeok(-1920, -1080));
  EXPECT_FALSE(rendersizeok(2147483646, 4320));
  EXPECT_FALSE(rendersizeok(-2147483646, 4320));
}

}  // namespace
