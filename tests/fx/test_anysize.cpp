// Tests of the render mode's effects: at the design's 320 x 200 each is the exact effect bit for
// bit, and at other sizes it keeps to its rows, its band and its frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "fx/anysize.h"
#include "fx/effects.h"
#include "fx/tables.h"
#include "video/vmode.h"

namespace {

std::vector<uint32_t> randompixels(size_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint32_t> buffer(count);
  for (uint32_t& p : buffer) p = random();
  return buffer;
}

TEST(anysize, atTheDesignsSizeEachEffectIsTheExactOne) {
  xres = 320;
  yres = 200;
  const std::vector<uint32_t> source = randompixels(64000, 1);
  std::vector<uint32_t> picture = randompixels(64000, 2);
  for (size_t i = 0; i < picture.size(); i += 5) picture[i] &= 0xFFFF00FFu;  // keyed pixels
  const std::vector<uint32_t> start = randompixels(64000, 3);
  for (int32_t offset : {0, 1, 7, 19}) {
    SCOPED_TRACE(offset);
    std::vector<uint32_t> exact = start, sized = start;
    smear(source.data(), exact.data(), offset);
    // Two bands, as two threads would run them.
    smearsized(source.data(), sized.data(), 320, 200, offset, 1, 0, 77);
    smearsized(source.data(), sized.data(), 320, 200, offset, 1, 77, 200);
    EXPECT_EQ(sized, exact);
  }
  for (int32_t offset : {0, 100, -100, -256, 319, 320, -320}) {
    SCOPED_TRACE(offset);
    std::vector<uint32_t> exact = start, sized = start;
    overlaypic(picture.data(), exact.data(), offset);
    overlaysized(picture.data(), sized.data(), 320, 200, offset, 0, 200);
    EXPECT_EQ(sized, exact);
  }
}

TEST(anysize, aMaskAppliedInStepsIsTheMaskAppliedThatOften) {
  xres = 320;
  yres = 200;
  const std::vector<uint32_t> mask = randompixels(64000, 4);
  const std::vector<uint32_t> start = randompixels(64000, 5);
  static uint8_t table[65536];
  // The mask's blue bytes alone give the same bytes, applied again or through the table.
  std::vector<uint8_t> bytes(mask.size());
  for (size_t i = 0; i < mask.size(); i++) bytes[i] = uint8_t(mask[i]);
  const bool wide = fxuseavx2;
  for (int32_t steps : {0, 1, 3, 4}) {
    SCOPED_TRACE(steps);
    std::vector<uint32_t> exact = start, stepped = start;
    for (int32_t i = 0; i < steps; i++) mulmask(mask.data(), exact.data());
    maskpower(steps, table);
    mulmasksteps(mask.data(), stepped.data(), 0, 64000, table);
    EXPECT_EQ(stepped, exact);
    stepped = start;
    mulmasksteps(bytes.data(), stepped.data(), 0, 64000, table);
    EXPECT_EQ(stepped, exact);
    for (const bool avx2 : {false, wide}) {
      fxuseavx2 = avx2;
      std::vector<uint32_t> applied = start;
      mulmaskbytes(bytes.data(), applied.data(), 1500, steps);  // not a whole number of stretches
      mulmaskbytes(bytes.data() + 1500, applied.data() + 1500, 64000 - 1500, steps);
      EXPECT_EQ(applied, exact) << "avx2 " << avx2;
    }
  }
  fxuseavx2 = wide;
}

TEST(anysize, theSmearAndOverlayStayInTheirFrameAndRows) {
  // A 6 x 4 frame, neighbours 2 columns and 3 rows away: the clamped ones take the nearest pixel
  // inside, so a uniform picture stays uniform; the fourth byte is kept.
  std::vector<uint32_t> flat(24, 0x00406080u), out(24, 0xAB000000u);
  smearsized(flat.data(), out.data(), 6, 4, 2, 3, 0, 4);
  for (uint32_t p : out) EXPECT_EQ(p, 0xAB406080u);
  // Offset -4 on rows of 6: columns 5 only (0 < x - 4 < 6), from picture column 1.
  std::vector<uint32_t> picture(24), frame(24, 0);
  for (size_t i = 0; i < 24; i++) picture[i] = 0x00010101u * uint32_t(i + 1);
  overlaysized(picture.data(), frame.data(), 6, 4, -4, 1, 3);
  for (int32_t y = 0; y < 4; y++) {
    for (int32_t x = 0; x < 6; x++) {
      const uint32_t want = (y >= 1 && y < 3 && x == 5) ? picture[size_t(y * 6 + 1)] : 0u;
      EXPECT_EQ(frame[size_t(y * 6 + x)], want) << x << "," << y;
    }
  }
}

TEST(anysize, theFlowAtWholePhasesReadsTheDesignsTexelRow) {
  // A texture that changes with the row only: the texel row is (y - p) mod 256 exactly, whatever
  // the column; in 1024 texels that row is four rows further down per design row.
  constexpr int32_t w = 8, h = 2;
  std::vector<uint16_t> hei(w * h), yo(w * h);
  for (int32_t i = 0; i < w * h; i++) {
    hei[size_t(i)] = uint16_t((i * 29) << 8);
    yo[size_t(i)] = uint16_t((i * 11 + 3) << 8);
  }
  for (int32_t shift : {8, 10}) {
    SCOPED_TRACE(shift);
    const int32_t side = 1 << shift;
    std::vector<uint32_t> texture(size_t(side) * size_t(side));
    for (int32_t r = 0; r < side; r++)
      for (int32_t c = 0; c < side; c++) texture[size_t(r * side + c)] = uint32_t(r * 256 / side) * 0x010101u;
    std::vector<uint32_t> out(w * h);
    const uint32_t phase = 250u << 8;
    flowsized({hei.data(), yo.data(), w, h, texture.data(), shift, phase}, out.data(), 0, h);
    for (int32_t i = 0; i < w * h; i++) {
      const uint32_t row = (uint32_t(yo[size_t(i)] >> 8) - 250u) & 255u;
      EXPECT_EQ(out[size_t(i)], row * 0x010101u) << i;
    }
  }
}

// The scene passes done in one trip are the passes one after the other, byte for byte (the fourth
// byte too), on frames whose runs end inside a row and across rows, in bands of any size, with the
// wide and the narrow bodies.
TEST(anysize, theFusedPassesAreThePassesOneAfterTheOther) {
  constexpr int32_t w = 4200, h = 11;
  const size_t n = size_t(w) * h;
  const std::vector<uint32_t> source = randompixels(n, 1), add = randompixels(n, 2), start = randompixels(n, 3);
  const bool wide = fxuseavx2;
  maketables();
  std::vector<uint16_t> hei(n), yo(n);
  std::mt19937 random(4);
  for (size_t i = 0; i < n; i++) {
    hei[i] = uint16_t(i * 37 + random() % 700);
    yo[i] = uint16_t((i / w) * 611 + random() % 300);
  }
  std::vector<uint32_t> texture = randompixels(1024 * 1024, 5);
  std::vector<uint32_t> narrowsmear;  // the first result: every later one is the same
  for (const bool avx2 : {false, wide}) {
    fxuseavx2 = avx2;
    for (const int32_t bands : {1, 7}) {
      SCOPED_TRACE(testing::Message() << "avx2 " << avx2 << ", bands " << bands);
      std::vector<uint32_t> twopasses = start, onepass = start;
      for (int32_t b = 0; b < bands; b++) {
        const int32_t row0 = h * b / bands, row1 = h * (b + 1) / bands;
        smearsized(source.data(), twopasses.data(), w, h, -9, 2, row0, row1);
        smearaddsized(source.data(), add.data(), onepass.data(), w, h, -9, 2, row0, row1);
      }
      addsatframe(add.data(), twopasses.data(), w, h, w);
      EXPECT_EQ(onepass, twopasses);
      if (narrowsmear.empty()) narrowsmear = twopasses;
      EXPECT_EQ(twopasses, narrowsmear);
      for (const int32_t shift : {8, 10}) {
        for (const bool adding : {false, true}) {
          SCOPED_TRACE(testing::Message() << "texels 1 << " << shift << ", add " << adding);
          const flowsource flow{hei.data(), yo.data(), w, h, texture.data(), shift, 0x9876u};
          std::vector<uint32_t> looked(n), mixed(n, 0), fused = start;
          flowsized(flow, looked.data(), 0, h);
          crossfade(looked.data(), source.data(), mixed.data(), int32_t(n), 90);
          if (adding) addsatframe(add.data(), mixed.data(), w, h, w);
          for (int32_t b = 0; b < bands; b++) {
            flowmixsized(flow, source.data(), 90, adding ? add.data() : nullptr, fused.data(), h * b / bands,
                         h * (b + 1) / bands);
          }
          EXPECT_EQ(fused, mixed);
        }
      }
    }
  }
  fxuseavx2 = wide;
}

// A picture with see-through runs of every length from 0 to 40 at every alignment overlays its
// opaque pixels only, with the wide and the narrow bodies, read from the picture or from its runs
// (drawn in two bands).
TEST(anysize, theOverlayDrawsOnlyTheOpaquePixelsOfLongSeeThroughRuns) {
  const bool wide = fxuseavx2;
  constexpr int32_t w = 997, h = 5;
  std::vector<uint32_t> picture = randompixels(size_t(w) * h, 5);
  for (uint32_t& p : picture) p |= 0x00010101u;  // opaque
  std::mt19937 random(6);
  for (size_t i = 0; i < picture.size();) {
    const size_t run = random() % 41;
    for (size_t k = i; k < std::min(i + run, picture.size()); k++) picture[k] &= random() % 2 ? 0xFF00FFFFu : 0xFFFFFF00u;
    i += run + 1 + random() % 9;
  }
  const std::vector<uint32_t> start = randompixels(picture.size(), 7);
  std::vector<int32_t> rowstart(h + 1);
  std::vector<pixelrun> runs(size_t(findkeyruns(picture.data(), w, h, nullptr, nullptr)));
  EXPECT_EQ(findkeyruns(picture.data(), w, h, rowstart.data(), runs.data()), int64_t(runs.size()));
  const pixelruns index = {rowstart.data(), runs.data()};
  for (const int32_t offset : {0, 3, -11, 1 - w, w - 1, w, -w}) {
    std::vector<uint32_t> expected = start;
    for (int32_t y = 0; y < h; y++) {
      for (int32_t x = 0; x < w; x++) {
        const int32_t column = x + offset;
        const uint32_t p = column > 0 && column < w ? picture[size_t(y) * w + column] : 0;
        if ((p & 0xFFu) && (p & 0xFF00u) && (p & 0xFF0000u)) {
          expected[size_t(y) * w + x] = (start[size_t(y) * w + x] & 0xFF000000u) | (p & 0xFFFFFFu);
        }
      }
    }
    for (const bool avx2 : {false, wide}) {
      fxuseavx2 = avx2;
      std::vector<uint32_t> out = start;
      overlaysized(picture.data(), out.data(), w, h, offset, 0, h);
      EXPECT_EQ(out, expected) << "offset " << offset << ", avx2 " << avx2;
      out = start;
      overlayrunssized(picture.data(), index, out.data(), w, h, offset, 0, 2);
      overlayrunssized(picture.data(), index, out.data(), w, h, offset, 2, h);
      EXPECT_EQ(out, expected) << "runs, offset " << offset << ", avx2 " << avx2;
    }
  }
  fxuseavx2 = wide;
}

// The smear of a cross-fade made on the way through a ring is the cross-fade into a frame and the
// smear from it, byte for byte: runs inside and across rows, odd widths, reaches longer than a row
// or than the whole frame, in bands of any size, each with a ring of its own that it keeps inside.
TEST(anysize, theCrossFadingSmearIsTheCrossFadeThenTheSmear) {
  maketables();
  const bool wide = fxuseavx2;
  const struct {
    int32_t w, h, dx, dy;
  } cases[] = {{4200, 11, -9, 2}, {321, 200, 19, 1}, {640, 360, 171, 11}, {37, 29, 50, 3}, {5, 3, 1000, 9}};
  for (const auto& c : cases) {
    const size_t n = size_t(c.w) * c.h;
    const std::vector<uint32_t> a = randompixels(n, 1), b = randompixels(n, 2), start = randompixels(n, 3);
    std::vector<uint32_t> mixed(n), expected = start;
    crossfade(a.data(), b.data(), mixed.data(), int32_t(n), 160);
    smearsized(mixed.data(), expected.data(), c.w, c.h, c.dx, c.dy, 0, c.h);
    const size_t ring = size_t(crossfaderingpixels(c.w, c.h, c.dx, c.dy)), guard = 8;
    for (const bool avx2 : {false, wide}) {
      fxuseavx2 = avx2;
      for (const int32_t bands : {1, 3, 7}) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " dx " << c.dx << " dy " << c.dy << ", avx2 " << avx2
                                        << ", bands " << bands);
        std::vector<uint32_t> out = start, rings = randompixels((ring + guard) * size_t(bands), 4);
        const std::vector<uint32_t> before = rings;
        for (int32_t band = 0; band < bands; band++) {
          crossfadesmearsized(a.data(), b.data(), 160, rings.data() + (ring + guard) * size_t(band), out.data(), c.w,
                              c.h, c.dx, c.dy, c.h * band / bands, c.h * (band + 1) / bands);
        }
        EXPECT_EQ(out, expected);
        for (int32_t band = 0; band < bands; band++) {
          const auto at = (ring + guard) * size_t(band) + ring;
          EXPECT_TRUE(std::equal(rings.begin() + ptrdiff_t(at), rings.begin() + ptrdiff_t(at + guard),
                                 before.begin() + ptrdiff_t(at)));
        }
      }
    }
  }
  fxuseavx2 = wide;
}

// A smear told which rows hold fourth bytes of 0 writes the bytes of one that reads them all, and
// leaves every row it wrote marked as it stands: rows marked, rows not marked, rows with fourth
// bytes set, in a frame with cached and one with streaming stores, for each of the three smears,
// the adding one also from the runs of an add picture mostly 0 (findaddruns).
TEST(anysize, aSmearThatKnowsItsZeroFourthBytesWritesTheSameBytes) {
  maketables();
  const bool wide = fxuseavx2;
  // The second frame is above fxstreamingbytes.
  const struct {
    int32_t w, h, dx, dy;
  } sizes[] = {{321, 200, 19, 1}, {2049, 1537, -171, 8}};
  enum smearkind { plain, adding, crossfading, addingruns };
  for (const auto& z : sizes) {
    const size_t n = size_t(z.w) * z.h;
    std::vector<uint32_t> source = randompixels(n, 1), add = randompixels(n, 2), start = randompixels(n, 3);
    // Fourth bytes of 0 but in every seventh row of the destination and every eleventh of add.
    for (size_t i = 0; i < n; i++) {
      if ((i / size_t(z.w)) % 7 != 0) start[i] &= 0x00FFFFFFu;
      if ((i / size_t(z.w)) % 11 != 0) add[i] &= 0x00FFFFFFu;
    }
    // Mostly 0: stretches of every length, whole rows, fourth bytes set in some rows.
    std::vector<uint32_t> sparse = add;
    std::mt19937 random(4);
    for (size_t i = 0; i < n;) {
      const size_t zeros = random() % 3 == 0 ? size_t(z.w) : random() % 97;
      std::fill(sparse.begin() + ptrdiff_t(i), sparse.begin() + ptrdiff_t(std::min(n, i + zeros)), 0u);
      i += zeros + 1 + random() % 23;
    }
    std::vector<int32_t> rowstart(size_t(z.h) + 1);
    std::vector<pixelrun> found(size_t(findaddruns(sparse.data(), z.w, z.h, nullptr, nullptr, nullptr)));
    std::vector<uint8_t> fourthzero(size_t(z.h));
    findaddruns(sparse.data(), z.w, z.h, rowstart.data(), found.data(), fourthzero.data());
    const pixelruns runs = {rowstart.data(), found.data(), fourthzero.data()};
    std::vector<uint8_t> truth(size_t(z.h));
    for (int32_t y = 0; y < z.h; y++) truth[size_t(y)] = y % 7 != 0;
    const size_t ringpixels = size_t(crossfaderingpixels(z.w, z.h, z.dx, z.dy));
    std::vector<uint32_t> rings(ringpixels * 3);
    for (const smearkind kind : {plain, adding, crossfading, addingruns}) {
      auto smear = [&](std::vector<uint32_t>& out, uint8_t* rows, int32_t bands) {
        for (int32_t band = 0; band < bands; band++) {
          const int32_t row0 = z.h * band / bands, row1 = z.h * (band + 1) / bands;
          if (kind == plain) smearsized(source.data(), out.data(), z.w, z.h, z.dx, z.dy, row0, row1, rows);
          if (kind == adding) smearaddsized(source.data(), add.data(), out.data(), z.w, z.h, z.dx, z.dy, row0, row1, rows);
          if (kind == addingruns) {
            // Expected: the same sparse picture added whole.
            smearaddsized(source.data(), sparse.data(), out.data(), z.w, z.h, z.dx, z.dy, row0, row1, rows,
                          rows == nullptr ? nullptr : &runs);
          }
          if (kind == crossfading) {
            crossfadesmearsized(source.data(), add.data(), 160, rings.data() + ringpixels * size_t(band), out.data(), z.w,
                                z.h, z.dx, z.dy, row0, row1, rows);
          }
        }
      };
      std::vector<uint32_t> expected = start;
      smear(expected, nullptr, 1);
      std::vector<uint8_t> after(size_t(z.h));
      for (int32_t y = 0; y < z.h; y++) {
        uint32_t any = 0;
        for (int32_t x = 0; x < z.w; x++) any |= expected[size_t(y) * z.w + x];
        after[size_t(y)] = (any >> 24) == 0;
      }
      for (const bool avx2 : {false, wide}) {
        fxuseavx2 = avx2;
        for (const bool known : {false, true}) {
          SCOPED_TRACE(testing::Message() << z.w << "x" << z.h << " smear " << kind << ", avx2 " << avx2
                                          << ", rows known " << known);
          std::vector<uint32_t> out = start;
          std::vector<uint8_t> rows = known ? truth : std::vector<uint8_t>(size_t(z.h), 0);
          smear(out, rows.data(), 3);
          EXPECT_TRUE(out == expected);
          EXPECT_EQ(rows, after);
        }
      }
    }
  }
  fxuseavx2 = wide;
}

}  // namespace
