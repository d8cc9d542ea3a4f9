// Tests of the passes at any frame size and in row bands: every pass, at the show's 320 x 200 and
// at other sizes with and without padding between rows, equals the plain per-pixel formula at 1, 2,
// 7 and 16 threads (the smear reading across band edges from the source, never from its output).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "fx/effects.h"
#include "fx/tables.h"
#include "host/workers.h"

namespace {

uint32_t channel(uint32_t pixel, int shift) { return (pixel >> shift) & 255; }

// The same seed gives the same buffer on each run, so a failure repeats. With somezero a second
// draw per pixel clears bits 8 to 15 in about one pixel in four; plain random pixels have a zero
// channel only about once in 85, too seldom to exercise the keyed-out case well.
std::vector<uint32_t> randompixels(size_t count, uint32_t seed, bool somezero = false) {
  std::mt19937 random(seed);
  std::vector<uint32_t> buffer(count);
  for (uint32_t& p : buffer) {
    p = random();
    if (somezero && random() % 4 == 0) p &= 0xFFFF00FFu;  // a zero channel: transparent
  }
  return buffer;
}

// Sizes are in pixels. stride is the distance from one row's start to the next and must be at
// least w; the stride - w pixels between rows are padding.
struct framesize {
  int32_t w, h, stride;
};

// The formulas read multable directly, so maketables must run before the first test. Stopping the
// workers in TearDown also covers a test that an ASSERT ends early.
struct passbands : ::testing::Test {
  static void SetUpTestSuite() { maketables(); }
  void TearDown() override { stopworkers(); }
};

TEST_F(passbands, everyPassEqualsItsFormulaAtEveryThreadCountAndSize) {
  // Frames of 65,536 pixels or more are split (the show's 320 x 200 passes run in one band).
  const framesize sizes[] = {{320, 200, 320}, {1500, 700, 1500}, {1100, 300, 1200}, {100, 37, 128}, {7, 3, 9}};
  for (const framesize& z : sizes) {
    // The last row has no padding behind it: 7 x 3 at stride 9 gives 2 * 9 + 7 = 25 pixels, not
    // 27. A pass that handles whole strides would run off the buffer there.
    const size_t n = static_cast<size_t>(z.h - 1) * z.stride + z.w;
    const std::vector<uint32_t> a = randompixels(n, 1), b = randompixels(n, 2), d0 = randompixels(n, 3),
                                pic = randompixels(n, 4, true);
    // These two planes are packed at z.w per row, unlike the pixel buffers, so they need their own
    // index below.
    std::vector<uint8_t> heights(size_t(z.w) * z.h), rows(size_t(z.w) * z.h);
    std::mt19937 random(5);
    for (size_t i = 0; i < heights.size(); i++) heights[i] = uint8_t(random()), rows[i] = uint8_t(random());
    float sines[256];
    for (int k = 0; k < 256; k++) sines[k] = 100.0f + 100.0f * float(k % 17) / 17.0f;
    const std::vector<uint32_t> texture = randompixels(256 * 256, 6);
    const int32_t weight = 77, smearoffset = 13, overlayoffset = -29;
    // Larger than any byte, so h - phase wraps below zero for every height; the unsigned mask
    // keeps it in range, as (10 - 300) & 255 = 222.
    const uint32_t phase = 300;

    // The formulas, pixel by pixel, on the pixels of the rows (padding keeps d0's values).
    std::vector<uint32_t> fade = d0, sat = d0, masked = d0, smeared = d0, over = d0, flow = d0;
    for (int32_t y = 0; y < z.h; y++) {
      for (int32_t x = 0; x < z.w; x++) {
        const size_t k = size_t(y) * z.stride + x;
        // f starts at 0 because the crossfade clears the fourth byte, while the mask and the smear
        // keep the destination's.
        uint32_t f = 0, s = 0, m = d0[k] & 0xFF000000u, sm = d0[k] & 0xFF000000u;
        for (int shift = 0; shift < 32; shift += 8) {
          const uint32_t sum = channel(a[k], shift) + channel(d0[k], shift);
          s |= std::min(sum, 255u) << shift;
          // Only the saturating add covers the fourth byte.
          if (shift == 24) break;
          f |= uint32_t(multable[weight][channel(a[k], shift)] + multable[255 - weight][channel(b[k], shift)]) << shift;
          m |= ((channel(d0[k], shift) * (a[k] & 255)) >> 8) << shift;
          // Held by buffer index, not by row: a neighbour past a row's end is padding or a pixel
          // of the next row, so padding values in the source count.
          auto at = [&](int64_t i) { return a[size_t(std::clamp<int64_t>(i, 0, int64_t(n) - 1))]; };
          const int64_t kk = int64_t(k);
          sm |= ((channel(at(kk + smearoffset), shift) + channel(at(kk - z.stride), shift) +
                  channel(at(kk + z.stride), shift) + channel(at(kk - smearoffset), shift)) >> 2) << shift;
        }
        fade[k] = f, sat[k] = s, masked[k] = m, smeared[k] = sm;
        const int32_t column = x + overlayoffset;
        // Picture column 0 is not drawn either: at offset -29 the first column written is x = 30,
        // from picture column 1. The 7-pixel-wide frame gets nothing.
        if (column > 0 && column < z.w) {
          const uint32_t p = pic[size_t(y) * z.stride + column];
          if (channel(p, 0) && channel(p, 8) && channel(p, 16)) over[k] = (d0[k] & 0xFF000000u) | (p & 0xFFFFFFu);
        }
        const size_t i = size_t(y) * z.w + x;
        const uint32_t h = heights[i];
        // The sum is truncated, then wrapped. Height 200 reads sines[156] = 117.6, and 317.6
        // becomes 317 & 255 = 61.
        const uint32_t u = uint32_t(float(h) + sines[(h - phase) & 255]) & 255u;
        flow[k] = texture[((rows[i] - phase) & 255u) * 256 + u];
      }
    }

    for (const int32_t threads : {1, 2, 7, 16}) {
      startworkers(threads);
      SCOPED_TRACE(std::to_string(z.w) + "x" + std::to_string(z.h) + " stride " + std::to_string(z.stride) +
                   ", " + std::to_string(threads) + " threads");
      // Each pass starts again from d0, since several read their destination; comparing whole
      // buffers also proves the padding untouched.
      std::vector<uint32_t> out = d0;
      crossfadeframe(a.data(), b.data(), out.data(), z.w, z.h, z.stride, weight);
      EXPECT_EQ(out, fade) << "crossfade";
      out = d0;
      addsatframe(a.data(), out.data(), z.w, z.h, z.stride);
      EXPECT_EQ(out, sat) << "addsat";
      out = d0;
      mulmaskframe(a.data(), out.data(), z.w, z.h, z.stride);
      EXPECT_EQ(out, masked) << "mulmask";
      out = d0;
      smearframe(a.data(), out.data(), z.w, z.h, z.stride, smearoffset);
      EXPECT_EQ(out, smeared) << "smear";
      out = d0;
      overlayframe(pic.data(), out.data(), z.w, z.h, z.stride, overlayoffset);
      EXPECT_EQ(out, over) << "overlay";
      out = d0;
      flowlookupframe(heights.data(), rows.data(), sines, texture.data(), out.data(), z.w, z.h, z.stride, phase);
      EXPECT_EQ(out, flow) << "flow lookup";
      out = d0;
      fillframe(out.data(), z.w, z.h, z.stride, 0x00123456u);
      for (int32_t y = 0; y < z.h; y++)
        for (int32_t x = 0; x < z.w; x++) ASSERT_EQ(out[size_t(y) * z.stride + x], 0x00123456u) << "fill";
      for (size_t k = 0; k < n; k++)
        if (int32_t(k % size_t(z.stride)) >= z.w) {
          ASSERT_EQ(out[k], d0[k]) << "fill keeps the padding";
        }
      // The count form has no stride, so it matches only where rows are contiguous.
      if (z.stride == z.w) {
        out = d0;
        crossfade(a.data(), b.data(), out.data(), z.w * z.h, weight);
        EXPECT_EQ(out, fade) << "crossfade by count";
      }
    }
  }
}

// Frames of fxstreamingbytes and more are cross-faded with streaming stores: the same bytes as the
// cached stores of a smaller frame, wherever the destination starts, the pixels around it kept.
TEST_F(passbands, crossfadeOfALargeFrameStreamsTheSameBytes) {
  // The threshold is in bytes, four to a pixel.
  const int32_t threshold = int32_t(fxstreamingbytes / 4);
  const int32_t counts[] = {threshold - 1, threshold, threshold + 13};
  const size_t guard = 16;
  const std::vector<uint32_t> a = randompixels(size_t(threshold) + 64, 7), b = randompixels(size_t(threshold) + 64, 8);
  // Room for the largest count at the largest shift, with kept pixels on both sides: 16 + 5 +
  // threshold + 13 still leaves 62 behind.
  const std::vector<uint32_t> d0 = randompixels(size_t(threshold) + 64 + 2 * guard, 9);
  const int32_t weight = 201;
  for (const int32_t count : counts) {
    // The reference is crossfadepixels called directly, so this checks that two paths agree; the
    // table formula is checked in the test above.
    std::vector<uint32_t> expected(d0.begin() + guard, d0.begin() + guard + count);
    crossfadepixels(a.data(), b.data(), expected.data(), count, weight);
    for (const int32_t threads : {1, 7}) {
      startworkers(threads);
      // Shifts of 0, 4 and 20 bytes give different alignments, so at least one start is off a
      // 16-byte boundary.
      for (const size_t shift : {size_t(0), size_t(1), size_t(5)}) {
        SCOPED_TRACE(std::to_string(count) + " pixels, " + std::to_string(threads) + " threads, shifted " +
                     std::to_string(shift));
        std::vector<uint32_t> out = d0;
        uint32_t* destination = out.data() + guard + shift;
        crossfade(a.data(), b.data(), destination, count, weight);
        ASSERT_TRUE(std::equal(expected.begin(), expected.end(), destination));
        ASSERT_TRUE(std::equal(out.begin(), out.begin() + ptrdiff_t(guard + shift), d0.begin()));
        ASSERT_TRUE(std::equal(destination + count, out.data() + out.size(), d0.begin() + ptrdiff_t(guard + shift) + count));
      }
    }
  }
}

}  // namespace
