// Tests of the compositing effects: the listed cases of each, and every wide path against the
// plain table-driven formula over random buffers and all the table entries it stands in for.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "fx/effects.h"
#include "fx/tables.h"
#include "video/vmode.h"

namespace {

constexpr int32_t width = 320;
constexpr int32_t pixels = 64000;

uint32_t channel(uint32_t pixel, int shift) { return (pixel >> shift) & 255; }

std::vector<uint32_t> randompixels(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint32_t> buffer(count);
  for (uint32_t& p : buffer) p = random();
  return buffer;
}

bool processorhasavx2() {
#if defined(__x86_64__) || defined(__i386__)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

// Runs each test once on the SSE2 bodies and once on the AVX2 bodies (where the processor has
// them); sets the render size for one test and puts the previous one back.
class effects : public ::testing::TestWithParam<bool> {
 protected:
  static void SetUpTestSuite() { maketables(); }
  void SetUp() override {
    if (GetParam() && !processorhasavx2()) GTEST_SKIP() << "no AVX2 on this processor";
    savedwide = fxuseavx2;
    fxuseavx2 = GetParam();
    savedxres = xres;
    savedyres = yres;
  }
  void TearDown() override {
    fxuseavx2 = savedwide;
    xres = savedxres;
    yres = savedyres;
  }
  bool savedwide = false;
  void setrendersize(int32_t w, int32_t h) {
    xres = w;
    yres = h;
  }
  int32_t savedxres = 0, savedyres = 0;
};

// ---- crossfade

uint32_t crossfadeformula(uint32_t a, uint32_t b, int weight) {
  uint32_t result = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    result |= uint32_t(multable[weight][channel(a, shift)] + multable[255 - weight][channel(b, shift)])
              << shift;
  }
  return result;
}

struct crossfadecase {
  uint32_t a, b;
  int weight;
  uint32_t expected;
};

TEST_P(effects, crossfadeListedCases) {
  const crossfadecase cases[] = {
      {0xFFFFFFFF, 0x00FFFFFF, 128, 0x00FDFDFD},  // 127 + 126; the fourth byte becomes 0
      {0x00FFFFFF, 0x00FFFFFF, 0, 0x00FEFEFE},    // 0 + 254
      {0x00FFFFFF, 0x00FFFFFF, 255, 0x00FEFEFE},  // 254 + 0
      {0x00000000, 0x00000000, 90, 0x00000000},
      {0x00FF8001, 0x00000000, 255, 0x00FE7F00},  // weight 255 over black: c - 1
  };
  for (const crossfadecase& c : cases) {
    SCOPED_TRACE(c.weight);
    // Five pixels: four through the wide body, one through the plain loop.
    std::vector<uint32_t> a(5, c.a), b(5, c.b), out(5, 0xDEADBEEF);
    crossfade(a.data(), b.data(), out.data(), 5, c.weight);
    for (uint32_t p : out) EXPECT_EQ(p, c.expected);
  }
}

TEST_P(effects, crossfadeMatchesTheTableForEveryWeightAndValue) {
  // Pixel i carries channel values i, 255 - i and 7i (mod 256): every value on every channel.
  constexpr int32_t count = 259;  // not a multiple of 4: the plain tail runs too
  std::vector<uint32_t> a(count), b = randompixels(count, 1), out(count);
  for (int32_t i = 0; i < count; i++) {
    a[i] = uint32_t(i & 255) | uint32_t((255 - i) & 255) << 8 | uint32_t((7 * i) & 255) << 16 | 0xA5000000;
  }
  for (int weight = 0; weight < 256; weight++) {
    crossfade(a.data(), b.data(), out.data(), count, weight);
    for (int32_t i = 0; i < count; i++) {
      ASSERT_EQ(out[i], crossfadeformula(a[i], b[i], weight)) << "weight " << weight << " pixel " << i;
    }
    crossfade(b.data(), a.data(), out.data(), count, weight);
    for (int32_t i = 0; i < count; i++) ASSERT_EQ(out[i], crossfadeformula(b[i], a[i], weight));
  }
}

TEST_P(effects, crossfadeWritesNothingForNoPixelsAndHoldsTheWeight) {
  std::vector<uint32_t> a(8, 0x00FFFFFF), b(8, 0), out(8, 0x12345678);
  crossfade(a.data(), b.data(), out.data(), 0, 128);
  crossfade(a.data(), b.data(), out.data(), -5, 128);
  for (uint32_t p : out) EXPECT_EQ(p, 0x12345678u);
  crossfade(a.data(), b.data(), out.data(), 8, 300);  // held to 255
  for (uint32_t p : out) EXPECT_EQ(p, 0x00FEFEFEu);
  crossfade(a.data(), b.data(), out.data(), 8, -3);  // held to 0
  for (uint32_t p : out) EXPECT_EQ(p, 0u);
}

// ---- smear

// The formula with each neighbour held to the nearest pixel inside, by index.
uint32_t smearformula(const std::vector<uint32_t>& source, int64_t k, int64_t offset) {
  auto at = [&](int64_t index) { return source[std::clamp<int64_t>(index, 0, pixels - 1)]; };
  const uint32_t terms[4] = {at(k + offset), at(k - width), at(k + width), at(k - offset)};
  uint32_t result = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t sum = 0;
    for (uint32_t t : terms) sum += channel(t, shift);
    result |= (sum >> 2) << shift;
  }
  return result;
}

TEST_P(effects, smearMatchesTheFormulaWithHeldEdges) {
  // A source of exactly 64,000 pixels: under ASan any read outside it fails the test.
  const std::vector<uint32_t> source = randompixels(pixels, 2);
  const std::vector<uint32_t> before = randompixels(pixels, 3);
  for (int32_t offset : {0, 1, 3, 19, 320, 321, 999, 63999, 64000, 100000, -7}) {
    SCOPED_TRACE(offset);
    std::vector<uint32_t> out = before;
    smear(source.data(), out.data(), offset);
    for (int32_t k = 0; k < pixels; k++) {
      const uint32_t expected = (before[k] & 0xFF000000) | smearformula(source, k, offset);
      ASSERT_EQ(out[k], expected) << "pixel " << k;
    }
  }
}

TEST_P(effects, smearAtTheEdgesTakesTheNearestPixelInside) {
  // Only the first and the last pixel are bright. At offset 5 every neighbour before index 0 is
  // pixel 0 and every one past 63,999 is pixel 63,999.
  std::vector<uint32_t> source(pixels, 0), out(pixels, 0);
  source[0] = 0x00FCFCFC;
  source[pixels - 1] = 0x00808080;
  smear(source.data(), out.data(), 5);
  struct expectation {
    int32_t k;
    uint32_t value;
  };
  const expectation cases[] = {
      {0, 0x007E7E7E},           // up and left held at pixel 0: (252 + 252) / 4
      {5, 0x007E7E7E},           // left is pixel 0 itself, up held at it
      {6, 0x003F3F3F},           // up held at pixel 0 only
      {320, 0x003F3F3F},         // up is pixel 0
      {321, 0},                  // nothing bright in reach
      {pixels - 1, 0x00404040},  // right and down held at the last pixel: (128 + 128) / 4
      {pixels - 6, 0x00404040},  // right is the last pixel, down held at it
      {pixels - 321, 0x00202020},
  };
  for (const expectation& c : cases) EXPECT_EQ(out[c.k], c.value) << "pixel " << c.k;
}

TEST_P(effects, smearOfAUniformPictureAtOffsetZeroKeepsItsColour) {
  const std::vector<uint32_t> source(pixels, 0x00336699);
  std::vector<uint32_t> out(pixels, 0xFF000000);
  smear(source.data(), out.data(), 0);
  for (int32_t k = 0; k < pixels; k++) ASSERT_EQ(out[k], 0xFF336699u) << k;  // fourth byte kept
}

TEST_P(effects, smearAndOverlayTouchOnlyTheFirst64000PixelsOfALargerFrame) {
  setrendersize(640, 480);
  constexpr size_t framesize = 640 * 480;
  std::vector<uint32_t> source(framesize, 0x00FFFFFF), frame(framesize, 0x00123456);
  smear(source.data(), frame.data(), 7);
  overlaypic(source.data(), frame.data(), 0);
  for (size_t k = pixels; k < framesize; k++) ASSERT_EQ(frame[k], 0x00123456u) << k;
  EXPECT_EQ(frame[pixels - 1], 0x00FFFFFFu);
}

// ---- addsat

uint32_t addsatformula(uint32_t s, uint32_t d) {
  uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    result |= std::min<uint32_t>(255, channel(s, shift) + channel(d, shift)) << shift;
  }
  return result;
}

struct pixelpair {
  uint32_t source, destination, expected;
};

TEST_P(effects, addsatSaturatesEachByteOnItsOwn) {
  const pixelpair cases[] = {
      {0x00F01010, 0x00201010, 0x00FF2020},  // red 0x110 saturates, blue and green add
      {0x000000F0, 0x00000020, 0x000000FF},  // a saturated blue leaves the rest at their sums
      {0x80000000, 0x90000001, 0xFF000001},  // the fourth byte adds and saturates too
      {0x01020304, 0x10203040, 0x11223344},
  };
  setrendersize(5, 1);
  for (const pixelpair& c : cases) {
    std::vector<uint32_t> source(5, c.source), out(5, c.destination);
    addsat(source.data(), out.data());
    for (uint32_t p : out) EXPECT_EQ(p, c.expected) << std::hex << c.source;
  }
}

TEST_P(effects, addsatMatchesTheFormulaAndAddsABufferOntoItself) {
  setrendersize(321, 7);  // 2,247 pixels: the plain tail runs too
  const size_t count = 321 * 7;
  const std::vector<uint32_t> source = randompixels(count + 1, 4), before = randompixels(count + 1, 5);
  std::vector<uint32_t> out = before;
  addsat(source.data(), out.data());
  for (size_t i = 0; i < count; i++) ASSERT_EQ(out[i], addsatformula(source[i], before[i])) << i;
  EXPECT_EQ(out[count], before[count]);  // stops at xres * yres

  // Every byte pair: byte i of the source against byte j of the destination.
  setrendersize(256, 64);
  std::vector<uint32_t> all(256 * 64), onto(256 * 64);
  for (uint32_t n = 0; n < 256 * 64; n++) {
    all[n] = (n & 255) * 0x01010101u;
    onto[n] = (n >> 8) * 0x01010101u | uint32_t((n >> 8) + 192) << 24;
  }
  std::vector<uint32_t> summed = onto;
  addsat(all.data(), summed.data());
  for (size_t n = 0; n < all.size(); n++) ASSERT_EQ(summed[n], addsatformula(all[n], onto[n])) << n;

  std::vector<uint32_t> self = before;
  setrendersize(321, 7);
  addsat(self.data(), self.data());
  for (size_t i = 0; i < count; i++) {
    for (int shift = 0; shift < 32; shift += 8) {
      const uint32_t b = channel(before[i], shift);
      ASSERT_EQ(channel(self[i], shift), b < 128 ? 2 * b : 255u) << i;
    }
  }
}

// ---- mulmask

uint32_t mulmaskformula(uint32_t mask, uint32_t d) {
  const uint32_t m = mask & 255;
  uint32_t result = d & 0xFF000000;
  for (int shift = 0; shift < 24; shift += 8) result |= ((channel(d, shift) * m) >> 8) << shift;
  return result;
}

TEST_P(effects, mulmaskScalesByTheMaskBlueByteAndKeepsTheFourth) {
  const pixelpair cases[] = {
      {0x00000080, 0x7FFF8001, 0x7F7F4000},  // blue 128 halves, rounding down
      {0xFFFFFF00, 0x7FFF8001, 0x7F000000},  // blue 0 blacks; the mask's other bytes unread
      {0x000000FF, 0x00FF0201, 0x00FE0100},  // 255: c -> c - 1
  };
  setrendersize(3, 2);
  for (const pixelpair& c : cases) {
    std::vector<uint32_t> mask(6, c.source), out(6, c.destination);
    mulmask(mask.data(), out.data());
    for (uint32_t p : out) EXPECT_EQ(p, c.expected) << std::hex << c.source;
  }
}

TEST_P(effects, mulmaskMatchesTheFormulaForEveryMaskAndValue) {
  // Pixel n: mask value n >> 8, channel values n, 255 - n and 3n (mod 256); one spare pixel after.
  setrendersize(256, 256);
  const size_t count = 65536;
  std::vector<uint32_t> mask(count), before(count + 3);
  std::mt19937 random(6);
  for (uint32_t n = 0; n < count; n++) {
    mask[n] = (n >> 8) | (random() & 0xFFFFFF00);
    before[n] = (n & 255) | ((255 - n) & 255) << 8 | ((3 * n) & 255) << 16 | (random() & 0xFF000000);
  }
  std::vector<uint32_t> out = before;
  mulmask(mask.data(), out.data());
  for (size_t n = 0; n < count; n++) ASSERT_EQ(out[n], mulmaskformula(mask[n], before[n])) << n;

  setrendersize(7, 3);  // 21 pixels: wide body and plain tail
  out = before;
  mulmask(mask.data() + 1000, out.data());
  for (size_t n = 0; n < 21; n++) ASSERT_EQ(out[n], mulmaskformula(mask[1000 + n], before[n])) << n;
  EXPECT_EQ(out[21], before[21]);
}

// ---- overlaypic

void overlayformula(const std::vector<uint32_t>& picture, std::vector<uint32_t>& destination,
                    int32_t offset) {
  for (int32_t y = 0; y < 200; y++) {
    for (int32_t x = 0; x < width; x++) {
      if (x + offset <= 0 || x + offset >= width) continue;
      const uint32_t p = picture[y * width + x + offset];
      if (channel(p, 0) && channel(p, 8) && channel(p, 16)) {
        destination[y * width + x] = (destination[y * width + x] & 0xFF000000) | (p & 0x00FFFFFF);
      }
    }
  }
}

TEST_P(effects, overlayKeysOutEveryPixelWithAZeroChannel) {
  struct keycase {
    uint32_t pixel;
    bool drawn;
  };
  const keycase cases[] = {
      {0x00FF0000, false}, {0x0000FF00, false}, {0x000000FF, false}, {0x00000001, false},
      {0x00000000, false}, {0x00FFFF00, false}, {0x00010101, true},  {0xFF808080, true},
  };
  for (const keycase& c : cases) {
    std::vector<uint32_t> picture(pixels, c.pixel), out(pixels, 0xAB123456);
    overlaypic(picture.data(), out.data(), 0);
    const uint32_t expected = c.drawn ? 0xAB000000 | (c.pixel & 0x00FFFFFF) : 0xAB123456;
    EXPECT_EQ(out[5 * width + 7], expected) << std::hex << c.pixel;
  }
}

TEST_P(effects, overlayOffsetsSelectTheColumnsDrawn) {
  struct offsetcase {
    int32_t offset;
    int32_t firstcolumn, lastcolumn;  // destination columns written; first > last: none
  };
  const offsetcase cases[] = {
      {0, 1, 319}, {100, 0, 219}, {-100, 101, 319}, {256, 0, 63}, {-256, 257, 319},
      {1, 0, 318}, {319, 0, 0},   {-319, 320, 319}, {320, 1, 0},  {-320, 1, 0},
      {1000, 1, 0}, {-1000, 1, 0},
  };
  // Picture pixel (y, column) = 0x00YYCC01 with CC = column + 1: every pixel opaque, each column
  // distinct, so a written pixel names the picture column it came from.
  std::vector<uint32_t> picture(pixels);
  for (int32_t y = 0; y < 200; y++) {
    for (int32_t x = 0; x < width; x++) {
      picture[y * width + x] = uint32_t(y + 1) << 16 | uint32_t(x % 255 + 1) << 8 | 1;
    }
  }
  for (const offsetcase& c : cases) {
    SCOPED_TRACE(c.offset);
    std::vector<uint32_t> out(pixels, 0);
    overlaypic(picture.data(), out.data(), c.offset);
    for (int32_t y = 0; y < 200; y++) {
      for (int32_t x = 0; x < width; x++) {
        const bool written = x >= c.firstcolumn && x <= c.lastcolumn;
        const uint32_t expected = written ? picture[y * width + x + c.offset] : 0;
        ASSERT_EQ(out[y * width + x], expected) << "row " << y << " column " << x;
      }
    }
  }
}

TEST_P(effects, overlayMatchesTheFormulaOnARandomPicture) {
  // Channels drawn from {0, 1, 2, 255}: about four in ten pixels have a zero channel.
  std::mt19937 random(7);
  const uint8_t values[4] = {0, 1, 2, 255};
  std::vector<uint32_t> picture(pixels);
  for (uint32_t& p : picture) {
    p = values[random() & 3] | values[random() & 3] << 8 | values[random() & 3] << 16 | (random() << 24);
  }
  const std::vector<uint32_t> before = randompixels(pixels, 8);
  for (int32_t offset : {0, 3, -3, 100, -100, 317, -318}) {
    SCOPED_TRACE(offset);
    std::vector<uint32_t> out = before, expected = before;
    overlaypic(picture.data(), out.data(), offset);
    overlayformula(picture, expected, offset);
    ASSERT_EQ(out, expected);
  }
}

INSTANTIATE_TEST_SUITE_P(bodies, effects, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "avx2" : "sse2";
                         });

}  // namespace
