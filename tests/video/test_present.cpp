// Tests of presentation: every conversion bit-exact on a table of pixels, the 24-bit bounds,
// doubling, showframe's paths through the doubling buffer, and what the display then shows.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "pc/display.h"
#include "host/host.h"
#include "pc/memory.h"
#include "host/workers.h"
#include "tests/video/videofixture.h"
#include "video/present.h"
#include "video/video.h"
#include "video/vmode.h"

namespace {

// One source pixel and what it must become at 8, 15 and 16 bits. For 0x123456 the components are
// 18, 52 and 86: grey is 156 >> 2 = 39, 15 bits pack 2, 6, 10 into 0x08CA, and 16 bits pack 2, 13,
// 10 into 0x11AA. The 24 and 32-bit results follow from the pixel itself, so they have no field.
struct pixelcase {
  uint32_t pixel;
  uint8_t grey;
  uint16_t rgb15;
  uint16_t rgb16;
};

// The extremes, the primaries and the worked examples; the fourth byte never matters except at 32.
constexpr std::array<pixelcase, 13> pixels{{
    {0x00FFFFFF, 191, 0x7FFF, 0xFFFF},
    {0x00808080, 96, 0x4210, 0x8410},
    {0x00123456, 39, 0x08CA, 0x11AA},
    {0x00FF0000, 63, 0x7C00, 0xF800},
    {0x0000FF00, 63, 0x03E0, 0x07E0},
    {0x000000FF, 63, 0x001F, 0x001F},
    {0x00000000, 0, 0x0000, 0x0000},
    {0x00070307, 4, 0x0000, 0x0000},    // below every field's first step
    {0x00080808, 6, 0x0421, 0x0841},    // the first step of every 5-bit field
    {0x00000400, 1, 0x0000, 0x0020},    // the first step of the 6-bit green
    {0xFF123456, 39, 0x08CA, 0x11AA},   // fourth byte set
    {0xAB000000, 0, 0x0000, 0x0000},
    {0x80FFFFFF, 191, 0x7FFF, 0xFFFF},
}};

TEST(conversion, everyFormatIsBitExactOnThePixelTable) {
  std::array<uint32_t, pixels.size()> src;
  for (size_t i = 0; i < pixels.size(); ++i) src[i] = pixels[i].pixel;
  const int32_t n = int32_t(src.size());
  std::array<uint8_t, pixels.size()> grey;
  std::array<uint16_t, pixels.size()> rgb15, rgb16;
  std::array<uint8_t, pixels.size() * 3> rgb24;
  std::array<uint32_t, pixels.size()> rgb32;
  convertgrey(src.data(), grey.data(), n);
  convert15(src.data(), rgb15.data(), n);
  convert16(src.data(), rgb16.data(), n);
  convert24(src.data(), rgb24.data(), n);
  convert32(src.data(), rgb32.data(), n);
  for (size_t i = 0; i < pixels.size(); ++i) {
    const pixelcase& c = pixels[i];
    SCOPED_TRACE(testing::Message() << std::hex << "pixel 0x" << c.pixel);
    EXPECT_EQ(grey[i], c.grey);
    EXPECT_EQ(rgb15[i], c.rgb15);
    EXPECT_EQ(rgb16[i], c.rgb16);
    // In memory the 24-bit format runs blue, green, red, the low byte of the pixel first.
    EXPECT_EQ(rgb24[3 * i], uint8_t(c.pixel));
    EXPECT_EQ(rgb24[3 * i + 1], uint8_t(c.pixel >> 8));
    EXPECT_EQ(rgb24[3 * i + 2], uint8_t(c.pixel >> 16));
    EXPECT_EQ(rgb32[i], c.pixel);  // carried through unchanged, fourth byte too
  }
}

// The wide paths (16 and 8 pixels a step) against the formulas, pixel by pixel, over counts that
// leave every possible tail.
TEST(conversion, widePathsMatchTheFormulaOnEveryPixel) {
  // The 15 extra pixels make room for the tails: 1039 leaves 15 after steps of 16 and 7 after
  // steps of 8, 1032 leaves 8 and 0, 1024 leaves none, and 17 leaves one.
  std::vector<uint32_t> src(1024 + 15);
  uint32_t state = 12345;
  // A fixed seed and wrapping unsigned arithmetic give the same pixels on every run, so a failing
  // index can be reproduced.
  for (uint32_t& p : src) p = state = state * 1103515245u + 12345u;
  // Spreads the table's pixels through the noise, the last at 12 * 37 = 444. Since 37 is odd, the
  // 13 entries fall on 13 different positions within a 16-pixel step.
  for (const pixelcase& c : pixels) src[size_t(&c - pixels.data()) * 37] = c.pixel;
  for (int32_t n : {1024 + 15, 1024 + 8, 1024, 17}) {
    std::vector<uint8_t> grey(static_cast<size_t>(n)), rgb24(static_cast<size_t>(3 * n));
    std::vector<uint16_t> rgb15(static_cast<size_t>(n)), rgb16(static_cast<size_t>(n));
    convertgrey(src.data(), grey.data(), n);
    convert15(src.data(), rgb15.data(), n);
    convert16(src.data(), rgb16.data(), n);
    convert24(src.data(), rgb24.data(), n);
    for (int32_t i = 0; i < n; ++i) {
      uint32_t p = src[size_t(i)], r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
      // Three components are summed but divided by four, so grey ends at 765 >> 2 = 191, not 255.
      ASSERT_EQ(grey[size_t(i)], (r + g + b) >> 2) << i;
      ASSERT_EQ(rgb15[size_t(i)], ((r >> 3) << 10) + ((g >> 3) << 5) + (b >> 3)) << i;
      ASSERT_EQ(rgb16[size_t(i)], ((r >> 3) << 11) + ((g >> 2) << 5) + (b >> 3)) << i;
      ASSERT_EQ(rgb24[size_t(3 * i)], b) << i;
      ASSERT_EQ(rgb24[size_t(3 * i + 1)], g) << i;
      ASSERT_EQ(rgb24[size_t(3 * i + 2)], r) << i;
    }
  }
}

// Every pixel count from 2 up, around the 4-pixel step: first pixel at 0..2, last at 3n-3..3n-1,
// not a byte beyond.
TEST(conversion, twentyFourBitsWritesExactlyThreeBytesAPixel) {
  // Counts rise in twos, so each one is either a multiple of 4 or leaves two pixels after the
  // 4-pixel steps.
  for (int32_t n = 2; n <= 40; n += 2) {
    std::vector<uint32_t> src(static_cast<size_t>(n));
    // Pixel i holds 3(i+1), 2(i+1) and i+1 from the low byte up. The largest is 120, so no byte
    // carries into the next, and neither the 0xEE fourth byte nor the 0xCC filler can pass for a
    // colour.
    for (int32_t i = 0; i < n; ++i) src[size_t(i)] = 0xEE000000u | uint32_t(i + 1) * 0x010203u;
    std::vector<uint8_t> dst(size_t(3 * n + 8), 0xCC);
    convert24(src.data(), dst.data(), n);
    for (int32_t i = 0; i < n; ++i) {
      ASSERT_EQ(dst[size_t(3 * i)], uint8_t(src[size_t(i)])) << n;
      ASSERT_EQ(dst[size_t(3 * i + 1)], uint8_t(src[size_t(i)] >> 8)) << n;
      ASSERT_EQ(dst[size_t(3 * i + 2)], uint8_t(src[size_t(i)] >> 16)) << n;
    }
    // Eight filler bytes follow the output; storing the last pixel as a whole 32-bit word would
    // change the one at 3n.
    for (size_t k = size_t(3 * n); k < dst.size(); ++k) ASSERT_EQ(dst[k], 0xCC) << n;
  }
}

TEST(conversion, bandsOverThePoolGiveTheBytesOfOneThread) {
  // 1280 x 960 and an odd count; every depth, and the doubling by row bands.
  std::vector<uint32_t> frame(1280 * 960);
  uint32_t seed = 99;
  for (uint32_t& p : frame) p = seed = seed * 1664525u + 1013904223u;
  // Neither count divides evenly by 7, and 4097 does not by 2 or 16 either, so the bands cannot
  // all be equal.
  for (const int32_t n : {1280 * 960, 4097}) {
    for (const int32_t depth : {8, 15, 16, 24, 32}) {
      // Sized for the widest depth plus 16 bytes and filled with a marker. The whole buffer is
      // compared below, so a band that strays past the output in just one of the runs shows up as
      // well.
      std::vector<uint8_t> one(size_t(n) * 4 + 16, 0xAB);
      startworkers(1);
      convertpixels(frame.data(), one.data(), n, depth);
      for (const int32_t threads : {2, 7, 16}) {
        startworkers(threads);
        std::vector<uint8_t> many(one.size(), 0xAB);
        convertpixels(frame.data(), many.data(), n, depth);
        EXPECT_EQ(many, one) << n << " pixels, depth " << depth << ", " << threads << " threads";
      }
    }
  }
  // doubleframe takes the picture size from these globals, while doublepixels is given it, so they
  // must be set to the same 640 x 480 before the two can be compared.
  xres = 640;
  yres = 480;
  std::vector<uint32_t> doubled(2560 * 1920), reference(doubled.size());
  doublepixels(frame.data(), reference.data(), 640, 480);
  // Runs on the 16 threads left from the last loop. The result fills 1280 x 960 pixels, a quarter
  // of each buffer; the rest must stay zero in both.
  doubleframe(frame.data(), doubled.data());
  EXPECT_EQ(doubled, reference);
  // The pool and the two sizes outlive this test, so the threads are stopped and the size is put
  // back to 320 x 200 for the tests that follow.
  stopworkers();
  xres = 320;
  yres = 200;
}

// The source is wider than it is high, so a mix-up of width and height cannot pass. Its first row,
// 1 2 3, must come out as 1 1 2 2 3 3 twice before the second row begins.
TEST(doubling, eachPixelBecomesATwoByTwoBlock) {
  const uint32_t src[6] = {1, 2, 3, 4, 5, 6};  // 3 x 2
  uint32_t dst[24] = {};
  doublepixels(src, dst, 3, 2);
  const uint32_t expect[24] = {1, 1, 2, 2, 3, 3, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 4, 4, 5, 5, 6, 6};
  for (int i = 0; i < 24; ++i) EXPECT_EQ(dst[i], expect[i]) << i;
}

using presentation = videofixture;

std::vector<uint32_t> testframe(int32_t w, int32_t h) {
  std::vector<uint32_t> f(size_t(w) * size_t(h));
  // The shift binds tighter than the or, so the scrambled index fills the low 24 bits and the top
  // byte stays 0x5A, which shows whether a path carries the fourth byte along.
  for (size_t i = 0; i < f.size(); ++i) f[i] = 0x5A000000u | uint32_t(i * 2654435761u) >> 8;
  return f;
}

TEST_F(presentation, doublingAtThirtyTwoBitsGoesStraightToTheFramebuffer) {
  // A set-up that fails through pcexit comes back as exited and fails this test, instead of ending
  // the whole test program.
  ASSERT_FALSE(runcapturing([&] { initvideo(writecfg(0x121, 640, 480, 32, 1).c_str()); }).exited);
  std::vector<uint32_t> frame = testframe(320, 240);
  // No test pixel can equal this marker, as their top byte is 0x5A, so the check at the end proves
  // that the buffer was bypassed.
  std::fill(doublingbuffer, doublingbuffer + 640 * 480, 0xDEADBEEFu);
  showframe(frame.data());
  // framebuffer is an address in the emulated PC; pcresolve turns it into a host pointer for the
  // given number of bytes.
  const uint32_t* fb = reinterpret_cast<const uint32_t*>(pcresolve(framebuffer, 640 * 480 * 4));
  ASSERT_NE(fb, nullptr);
  for (int r = 0; r < 480; ++r) {
    // Halving both coordinates finds the source pixel: row 5, column 7 on the screen comes from
    // row 2, column 3, index 2 * 320 + 3 = 643.
    for (int c = 0; c < 640; ++c) ASSERT_EQ(fb[r * 640 + c], frame[size_t((r / 2) * 320 + c / 2)]) << r << "," << c;
  }
  for (int i = 0; i < 640 * 480; ++i) ASSERT_EQ(doublingbuffer[i], 0xDEADBEEFu);
  closevideo();
}

TEST_F(presentation, doublingAtOtherDepthsConvertsTheDoubledPicture) {
  ASSERT_FALSE(runcapturing([&] { initvideo(writecfg(0x111, 640, 480, 16, 1).c_str()); }).exited);
  std::vector<uint32_t> frame = testframe(320, 240);
  showframe(frame.data());
  const uint16_t* fb = reinterpret_cast<const uint16_t*>(pcresolve(framebuffer, 640 * 480 * 2));
  ASSERT_NE(fb, nullptr);
  uint16_t one = 0;
  for (int r = 0; r < 480; ++r) {
    for (int c = 0; c < 640; ++c) {
      uint32_t p = frame[size_t((r / 2) * 320 + c / 2)];
      // At 16 bits the doubled picture must pass through the buffer, still as full 32-bit pixels,
      // and is converted from there.
      ASSERT_EQ(doublingbuffer[r * 640 + c], p);
      // convert16 serves as the reference here, because the conversion tests check it against the
      // formula on its own.
      convert16(&p, &one, 1);
      ASSERT_EQ(fb[r * 640 + c], one);
    }
  }
  closevideo();
}

TEST_F(presentation, vgaWithDoublingFillsTheWindowWithGreyBlocks) {
  ASSERT_FALSE(runcapturing([&] { initvideo(writecfg(0x13, 320, 200, 8, 1).c_str()); }).exited);
  // The configured 320x200 is the screen; with doubling, xres and yres hold the size to render,
  // half of it each way.
  ASSERT_EQ(xres, 160);
  ASSERT_EQ(yres, 100);
  std::vector<uint32_t> frame = testframe(160, 100);
  showframe(frame.data());
  // In mode 0x13 the picture is looked for in the VGA window, not at framebuffer.
  const uint8_t* vga = pcresolve(pcvgawindow, pcvgawindowsize);
  uint8_t grey = 0;
  for (int r = 0; r < 200; ++r) {
    for (int c = 0; c < 320; ++c) {
      convertgrey(&frame[size_t((r / 2) * 160 + c / 2)], &grey, 1);
      ASSERT_EQ(vga[r * 320 + c], grey) << r << "," << c;
    }
  }
  closevideo();
}

TEST_F(presentation, depthOutsideTheFiveWritesNothing) {
  // The video state is set by hand instead of through initvideo, so that convertframe meets each
  // odd depth directly. The megabyte mapped exceeds the 921600 bytes of a 640x480 picture at 24
  // bits.
  framebuffer = pcmapphysical(pcvideophysical, 1 << 20);
  mode = 0x111;
  screenxres = xres = 640;
  screenyres = yres = 480;
  // Values below, between and above the supported depths, and a negative one.
  for (int32_t depth : {0, 4, 12, 33, -8}) {
    bpp = depth;
    std::vector<uint32_t> frame = testframe(640, 480);
    convertframe(frame.data());
    const uint8_t* fb = pcresolve(framebuffer, 1 << 20);
    for (int i = 0; i < 1 << 20; ++i) ASSERT_EQ(fb[i], 0) << depth;
    ASSERT_EQ(pcresolve(pcvgawindow, 1)[0], 0);
  }
}

// The unmapped framebuffer of a failed set-up is never written through.
TEST_F(presentation, nullFramebufferIsNotWritten) {
  mode = 0x111;
  bpp = 16;
  screenxres = xres = 640;
  screenyres = yres = 480;
  std::vector<uint32_t> frame = testframe(640, 480);
  showframe(frame.data());  // framebuffer 0 would be the interrupt table, not display memory
  // Covers the 614400 bytes a 16-bit picture would take from address 0, four at a time.
  for (uint32_t a = 0; a < 640 * 480 * 2; a += 4) ASSERT_EQ(pcpeek32(a), 0u) << a;
  EXPECT_EQ(pcpeek32(0), 0u);
}

// Kept at file level so that keeppicture, a plain function with no captures, can fill them. shown
// holds the latest picture, slots one entry for each presentation.
std::vector<uint32_t> shown;
std::vector<uint64_t> slots;
void keeppicture(const uint32_t* rgb, int32_t w, int32_t h, uint64_t slot) {
  shown.assign(rgb, rgb + size_t(w) * size_t(h));
  slots.push_back(slot);
}

// After palette: grey g shows as DAC entry g, i.e. (g * 63 / 192) * 255 / 63 per component:
// white is grey 191, entry 62, shown 250; red is grey 63, entry 20, shown 80.
TEST_F(presentation, theDisplayShowsEachFormatAsRgbOncePerSlot) {
  struct showcase {
    int32_t mode, w, h, depth;
    uint32_t white, red;  // how 0xFFFFFF and 0xFF0000 come out
  };
  const showcase cases[] = {
      {0x13, 320, 200, 8, 0xFAFAFA, 0x505050},   {0x100, 640, 400, 8, 0xFAFAFA, 0x505050},
      {0x10D, 320, 200, 15, 0xFFFFFF, 0xFF0000}, {0x10E, 320, 200, 16, 0xFFFFFF, 0xFF0000},
      {0x10F, 320, 200, 24, 0xFFFFFF, 0xFF0000}, {0x120, 320, 200, 32, 0xFFFFFF, 0xFF0000},
  };
  hostonpresent(keeppicture);
  for (const showcase& c : cases) {
    resetvmode();
    // Cleared before initvideo, so the count of two below also means that the set-up itself
    // presented nothing.
    slots.clear();
    ASSERT_FALSE(runcapturing([&] { initvideo(writecfg(c.mode, c.w, c.h, c.depth, 0).c_str()); }).exited);
    std::vector<uint32_t> frame(size_t(c.w * c.h), 0xFFFFFFu);
    // One red pixel beside white ones shows both the channel order and that neighbouring pixels
    // stay apart.
    frame[1] = 0xFF0000;
    showframe(frame.data());
    showframe(frame.data());
    ASSERT_EQ(shown.size(), size_t(c.w * c.h)) << c.mode;
    EXPECT_EQ(shown[0], c.white) << c.mode;
    EXPECT_EQ(shown[1], c.red) << c.mode;
    ASSERT_EQ(slots.size(), 2u);
    // Two frames shown in a row must take consecutive slots, with none shared or skipped.
    EXPECT_EQ(slots[1], slots[0] + 1);
    closevideo();
  }
}

}  // namespace
