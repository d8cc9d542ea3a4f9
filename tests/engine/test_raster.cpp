// Tests of the triangle walker and the four rasterizers: rejection, row and column ownership,
// clipping, chunking, texel wrap, shading rows, the glass blend, top bytes and buffer bounds.
#include "engine/raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <set>

#include "fx/tables.h"
#include "tests/engine/rastertest.h"

namespace {

using rasterfn = void (*)(uint32_t*, texture3d, const facesetup&);
struct member {
  const char* name;
  rasterfn draw;
};
const member members[] = {
    {"texface", texface}, {"shadeface", shadeface}, {"glassface", glassface}, {"envface", envface}};

struct rastertest : ::testing::Test {
  std::vector<uint32_t> tex = coordtexture();
  void SetUp() override {
    maketables();
    settexturesize3d(256);
  }
};

// Corners with depth 1, texture origin and a mid shade: only the geometry matters.
rastercorner at(float x, float y) { return {x, y, 1.0f, 0.0f, 0.0f, 128.0f * 65536.0f}; }

TEST_F(rastertest, degenerateAndOffscreenTrianglesDrawNothing) {
  const struct {
    const char* why;
    rastercorner c[3];
  } cases[] = {
      {"one column after ceil", {at(10.2f, 0), at(10.7f, 5), at(10.9f, 10)}},
      {"one row after ceil", {at(0, 3.2f), at(10, 3.5f), at(20, 3.9f)}},
      {"middle corner on the long edge (w = 0)", {at(0, 0), at(5, 5), at(10, 10)}},
      {"wholly above", {at(0, -10), at(20, -5), at(5, -1.5f)}},
      {"wholly below", {at(0, 48), at(20, 50), at(5, 60)}},
      {"wholly left", {at(-5, 0), at(-3, 10), at(-1.5f, 20)}},
      {"wholly right", {at(64, 0), at(70, 10), at(64.5f, 20)}},
      {"not a number", {at(NAN, 0), at(20, 10), at(5, 20)}},
      {"infinite", {at(0, 0), at(INFINITY, 10), at(5, 20)}},
      {"beyond 2^22 pixels", {at(0, 0), at(20, 10), at(5, 5e6f)}},
  };
  for (const auto& m : members) {
    for (const auto& c : cases) {
      rasterframe frame(64, 48);
      m.draw(frame.pixels(), tex.data(), makeface(c.c));
      EXPECT_EQ(frame.written(), 0) << m.name << ": " << c.why;
      EXPECT_TRUE(frame.guardsintact()) << m.name << ": " << c.why;
    }
  }
}

TEST_F(rastertest, rowsRunFromTheTopCeilingUpToTheBottomCeiling) {
  // Rows 10.0, 10.5, 12.0: row 10 (the top corner's own row, a point wide) and row 11; row 12
  // belongs to the triangle below.
  for (const auto& m : members) {
    rasterframe frame(64, 48);
    m.draw(frame.pixels(), tex.data(), makeface({at(2, 10.0f), at(40, 10.5f), at(2, 12.0f)}));
    std::set<int> rows;
    for (int y = 0; y < 48; y++)
      if (frame.rowspan(y).first >= 0) rows.insert(y);
    EXPECT_EQ(rows, (std::set<int>{11})) << m.name;
  }
}

TEST_F(rastertest, rowsAboveTheScreenAreWalkedNotDrawn) {
  // Rows -50, 0, 30 draw rows 0 .. 29 with the edge columns of the same triangle 60 rows lower.
  for (const auto& m : members) {
    rasterframe clipped(64, 100), whole(64, 100);
    m.draw(clipped.pixels(), tex.data(), makeface({at(10, -50), at(60, 0), at(5, 30)}));
    m.draw(whole.pixels(), tex.data(), makeface({at(10, 10), at(60, 60), at(5, 90)}));
    for (int y = 0; y < 100; y++) {
      if (y < 30) {
        EXPECT_EQ(clipped.rowspan(y), whole.rowspan(y + 60)) << m.name << " row " << y;
        EXPECT_GE(clipped.rowspan(y).first, 0) << m.name << " row " << y;
      } else {
        EXPECT_EQ(clipped.rowspan(y).first, -1) << m.name << " row " << y;
      }
    }
  }
}

TEST_F(rastertest, aCornerFarAboveTheScreenStillDrawsItsRowsOnIt) {
  // The top corner three million rows up (a point next to the near plane; the rows beyond the
  // nearest 65536 are passed in one stride): the long edge from it keeps its column, 10, exactly
  // as when walked row by row, and the rows down to where the right edge (60 at row 0, 5 at row
  // 30) passes it are drawn from there; nothing from row 30 on.
  for (const auto& m : members) {
    rasterframe far(64, 100);
    m.draw(far.pixels(), tex.data(), makeface({at(10, -3e6f), at(60, 0), at(5, 30)}));
    for (int y = 0; y < 100; y++) {
      if (y < 25) {
        EXPECT_EQ(far.rowspan(y).first, 10) << m.name << " row " << y;
      }
      if (y >= 28) {
        EXPECT_EQ(far.rowspan(y).first, -1) << m.name << " row " << y;
      }
    }
  }
}

TEST_F(rastertest, spanClippedAtColumnZeroStartsThereWithItsOwnValues) {
  // Row 10 runs from x = -3.4 (corner m) to x = 5.0 (a vertical right edge): columns 0 .. 4, and
  // the texel at column 0 is u(0), the left value advanced by 3.4 gradients. u = 10.5 + 8x texels.
  auto u = [](float x) { return (10.5f + 8.0f * x) * 65536.0f; };
  const rastercorner c[3] = {{5, 0, 1, u(5), 0, 0}, {-3.4f, 10, 1, u(-3.4f), 0, 0}, {5, 20, 1, u(5), 0, 0}};
  rasterframe frame(64, 48);
  envface(frame.pixels(), tex.data(), makeface(c));
  EXPECT_EQ(frame.rowspan(10), (std::pair<int, int>{0, 4}));
  for (int x = 0; x <= 4; x++) EXPECT_EQ(frame.at(x, 10) & 0xFF, 10u + 8u * x) << "column " << x;
}

TEST_F(rastertest, twentyPixelSpanIsAChunkOfSixteenAndOneOfFour) {
  // Long edge x = 0 (t, b), middle corner (40, 20) far away: row 10 spans columns 0 .. 19.
  // u/z is linear in the screen, so the exact u at column j is U(j) / q(j).
  const float zm = 30.0f, um = 3000.0f * 65536.0f;
  const rastercorner c[3] = {{0, 0, 1, 0, 0, 0}, {40, 20, zm, um, 0, 0}, {0, 40, 1, 0, 0, 0}};
  rasterframe frame(64, 48);
  texface(frame.pixels(), tex.data(), makeface(c));
  ASSERT_EQ(frame.rowspan(10), (std::pair<int, int>{0, 19}));
  // At row 10 the left edge is t..b (q = 1, U = 0) and column 40 would be the middle corner.
  auto exact = [&](int j) {
    const double t = j / 40.0, q = 1.0 + t * (1.0 / zm - 1.0), uq = t * (um / zm);
    return uq / q / 65536.0;
  };
  auto texelu = [&](int j) { return static_cast<int>(frame.at(j, 10) & 0xFF); };
  // Chunk starts are exact; inside a chunk u steps linearly between its exact ends.
  EXPECT_NEAR(texelu(0), exact(0), 1.0);
  EXPECT_NEAR(texelu(16), exact(16), 1.0);
  EXPECT_NEAR(texelu(8), (exact(0) + exact(16)) / 2, 1.0);
  EXPECT_NEAR(texelu(18), exact(16) + (exact(20) - exact(16)) / 2, 1.0);
  // One linear run over all 20 would land far from the exact value at 16.
  EXPECT_GT(std::fabs(exact(0) + (exact(20) - exact(0)) * 16 / 20 - exact(16)), 10.0);
  EXPECT_GT(std::fabs(exact(8) - (exact(0) + exact(16)) / 2), 5.0);  // and the chunk is linear
}

TEST_F(rastertest, textureCoordinatesWrapEvery256Texels) {
  const struct {
    float u, v;
    uint32_t column, row;
  } cases[] = {
      {-65536.0f, 0.0f, 255, 0},
      {256.0f * 65536.0f, 0.0f, 0, 0},
      {3.5f * 65536.0f, -2.0f * 65536.0f, 3, 254},
      {0.0f, 256.0f * 65536.0f + 7.25f * 65536.0f, 0, 7},
  };
  for (const auto& m : members) {
    for (const auto& c : cases) {
      rasterframe frame(64, 48);
      const rastercorner k[3] = {{2, 2, 1, c.u, c.v, 128 * 65536.0f},
                                 {30, 6, 1, c.u, c.v, 128 * 65536.0f},
                                 {8, 30, 1, c.u, c.v, 128 * 65536.0f}};
      m.draw(frame.pixels(), tex.data(), makeface(k));
      if (std::string(m.name) == "texface" || std::string(m.name) == "envface") {
        EXPECT_EQ(frame.at(10, 10), coordtop | (c.row << 8) | c.column) << m.name << " u " << c.u;
      } else {
        ASSERT_NE(frame.at(10, 10), rasterframe::untouched) << m.name;
      }
    }
  }
}

TEST_F(rastertest, texturesOfAnyPowerOfTwoSizeWrapAtTheirOwnSize) {
  // Texel (c, r) of a size x size texture holds r << 12 | c; a flat face (coordinates mid-texel)
  // fetches one texel everywhere, found by its own size's stride and wrapped at its own size.
  struct sized {
    int32_t size;
    float u, v;  // in texels of that texture
    uint32_t column, row;
  };
  const sized cases[] = {
      {1024, 700.5f, 900.25f, 700, 900},         {1024, -0.5f, 1031.5f, 1023, 7},
      {2048, 2047.5f, -2050.5f, 2047, 2045},      {16, 17.5f, -0.5f, 1, 15},
      {1, 5.5f, 9.5f, 0, 0},                      {4096, 4095.5f, 4097.5f, 4095, 1},
  };
  for (const sized& c : cases) {
    std::vector<uint32_t> texels(static_cast<size_t>(c.size) * c.size);
    for (int32_t r = 0; r < c.size; r++)
      for (int32_t col = 0; col < c.size; col++) texels[size_t(r) * c.size + col] = uint32_t(r) << 12 | uint32_t(col);
    ASSERT_TRUE(settexturesize3d(c.size));
    const uint32_t want = c.row << 12 | c.column;
    for (const auto& m : members) {
      rasterframe frame(64, 48, 0);
      const float s = 128 * 65536.0f;
      const rastercorner k[3] = {{2, 2, 1, c.u * 65536.0f, c.v * 65536.0f, s},
                                 {30, 6, 2, c.u * 65536.0f, c.v * 65536.0f, s},
                                 {8, 30, 3, c.u * 65536.0f, c.v * 65536.0f, s}};
      m.draw(frame.pixels(), texels.data(), makeface(k));
      const uint8_t* light = lighttable[128];
      const uint32_t lit = light[want & 255] | uint32_t(light[(want >> 8) & 255]) << 8 |
                           uint32_t(light[(want >> 16) & 255]) << 16;
      const std::string name = m.name;
      const uint32_t expected = name == "shadeface" ? lit : name == "glassface" ? (lit >> 1) & 0x7F7F7Fu : want;
      EXPECT_EQ(frame.at(10, 10), expected) << m.name << " size " << c.size << " u " << c.u;
      EXPECT_TRUE(frame.guardsintact()) << m.name << " size " << c.size;
    }
  }
  EXPECT_FALSE(settexturesize3d(0));
  EXPECT_FALSE(settexturesize3d(300));
  EXPECT_FALSE(settexturesize3d(8192));
  EXPECT_EQ(texshift3d, 12);  // a refused size changes nothing
  settexturesize3d(256);
}

TEST_F(rastertest, shadeSelectsTheLighttableRowAndWrapsAt256) {
  const uint32_t texel = 0x00804020u;
  std::vector<uint32_t> flat(256 * 256, texel | 0x11000000u);
  const struct {
    float s;
    int row;
  } cases[] = {
      {255.0f * 65536.0f, 255},
      {256.0f * 65536.0f, 0},
      {16777215.6f, 0},  // rounds to 256 x 65536 as a float already
      {128.0f * 65536.0f, 128},
      {64.4f * 65536.0f, 64},
  };
  for (const auto& c : cases) {
    rasterframe frame(64, 48);
    // Depth 1: s / z interpolated and multiplied back by z is s itself, bit for bit.
    const rastercorner k[3] = {{2, 2, 1, 0, 0, c.s}, {30, 6, 1, 0, 0, c.s}, {8, 30, 1, 0, 0, c.s}};
    const facesetup f = makeface(k);
    shadeface(frame.pixels(), flat.data(), f);
    const uint8_t* light = lighttable[c.row];
    const uint32_t expected = 0x11000000u | light[0x20] | (light[0x40] << 8) | (light[0x80] << 16);
    EXPECT_EQ(frame.at(10, 10), expected) << "shade " << c.s;
  }
}

TEST_F(rastertest, glassAveragesTheShadedTexelWithTheFrame) {
  struct {
    uint32_t below, texel;
    int row;
    uint32_t expected;
  } cases[] = {
      // Over black: half the shaded texel, rounded down; the texel's top byte.
      {0x00000000u, 0x33FF8001u, 255, 0x337F7F7Fu},
      {0x00000000u, 0x00FF8001u, 127, 0x00000000u},  // filled in below from lighttable row 127
      // Over white, shaded white: 127 + 127 = 254, never 255.
      {0x00FFFFFFu, 0x00FFFFFFu, 255, 0x00FEFEFEu},
      {0xAB102030u, 0x00000000u, 0, 0x00081018u},
  };
  cases[1].expected = static_cast<uint32_t>((lighttable[127][0xFF] >> 1) << 16 |
                                            (lighttable[127][0x80] >> 1) << 8 | (lighttable[127][1] >> 1));
  for (const auto& c : cases) {
    rasterframe frame(64, 48, c.below);
    std::vector<uint32_t> flat(256 * 256, c.texel);
    const float s = c.row * 65536.0f;
    const rastercorner k[3] = {{2, 2, 1, 0, 0, s}, {30, 6, 1, 0, 0, s}, {8, 30, 1, 0, 0, s}};
    glassface(frame.pixels(), flat.data(), makeface(k));
    EXPECT_EQ(frame.at(10, 10), c.expected) << std::hex << c.below << " " << c.texel;
  }
}

TEST_F(rastertest, writtenPixelsCarryTheTexelsTopByte) {
  const rastercorner k[3] = {{-5, -3, 2, 0, 0, 100 * 65536.0f},
                             {70, 10, 5, 300 * 65536.0f, 40 * 65536.0f, 200 * 65536.0f},
                             {20, 60, 1, 50 * 65536.0f, 500 * 65536.0f, 150 * 65536.0f}};
  for (const auto& m : members) {
    rasterframe frame(64, 48);
    m.draw(frame.pixels(), tex.data(), makeface(k));
    int drawn = 0;
    for (int i = 0; i < 64 * 48; i++) {
      const uint32_t p = frame.pixels()[i];
      if (p == rasterframe::untouched) continue;
      drawn++;
      ASSERT_EQ(p & 0xFF000000u, coordtop) << m.name << " pixel " << i;
    }
    EXPECT_GT(drawn, 500) << m.name;
  }
}

TEST_F(rastertest, nothingOutsideTheFrameIsTouchedWhateverTheCorners) {
  // Random triangles reaching far past every edge, with depths near zero and negative (1/z
  // extrapolated through zero inside spans), huge texture coordinates, and a few corners that are
  // not numbers at all. Runs clean under the sanitizers, float-cast-overflow included.
  std::mt19937 random(1234);
  std::uniform_real_distribution<float> position(-1500.0f, 1500.0f), depth(-2.0f, 40.0f),
      coordinate(-3e9f, 3e9f), shade(0.0f, 2e7f), pick(0.0f, 1.0f);
  const float specials[] = {NAN, INFINITY, -INFINITY, 1e30f, 1e-30f, 3e9f, -0.0f};
  rasterframe frame(64, 48);
  for (int n = 0; n < 3000; n++) {
    rastercorner k[3];
    for (auto& c : k) {
      c = {position(random) * (pick(random) < 0.5f ? 0.05f : 1.0f), position(random) * 0.05f,
           depth(random), coordinate(random), coordinate(random), shade(random)};
      if (pick(random) < 0.03f) c.z = specials[n % 7];
      if (pick(random) < 0.01f) c.x = specials[(n + 3) % 7];
    }
    members[n % 4].draw(frame.pixels(), tex.data(), makeface(k));
  }
  EXPECT_TRUE(frame.guardsintact());
  EXPECT_GT(frame.written(), 0);
}

}  // namespace

// A run of faces drawn together leaves the frame that one call per face leaves, in the same
// order: overlapping faces (so the order shows), two textures, glass over what the run drew
// before, in a band of the frame, for runs shorter than, as long as and longer than a batch.
TEST_F(rastertest, aRunOfFacesDrawsWhatOneCallPerFaceDraws) {
  using onefn = void (*)(uint32_t*, texture3d, const facesetup&, int32_t, int32_t);
  using runfn = void (*)(uint32_t*, const texture3d*, const facesetup*, int32_t, int32_t, int32_t);
  const struct {
    const char* name;
    onefn one;
    runfn run;
  } looks[] = {{"texfaces", texface, texfaces}, {"shadefaces", shadeface, shadefaces},
               {"glassfaces", glassface, glassfaces}};
  std::vector<uint32_t> other = coordtexture();
  for (uint32_t& t : other) t ^= 0x00FF00FFu;
  std::mt19937 random(5);
  std::uniform_real_distribution<float> column(-8.0f, 72.0f), row(-8.0f, 56.0f), size(-6.0f, 6.0f),
      depth(50.0f, 900.0f), texel(0.0f, 512.0f * 65536.0f), shade(0.0f, 255.0f * 65536.0f);
  for (const auto& look : looks) {
    for (int32_t count : {1, rasterbatch - 1, rasterbatch, rasterbatch + 1, 3 * rasterbatch + 5}) {
      std::vector<facesetup> faces(static_cast<size_t>(count));
      std::vector<texture3d> textures(static_cast<size_t>(count));
      for (int32_t k = 0; k < count; k++) {
        const float cx = column(random), cy = row(random);
        const float spread = k % 3 == 0 ? 8.0f : 1.0f;  // a few large faces among small ones
        rastercorner c[3];
        for (rastercorner& corner : c) {
          corner = {cx + spread * size(random), cy + spread * size(random), depth(random),
                    texel(random), texel(random), shade(random)};
        }
        faces[static_cast<size_t>(k)] = makeface(c);
        textures[static_cast<size_t>(k)] = k % 2 ? other.data() : tex.data();
      }
      rasterframe each(64, 48), together(64, 48);
      for (int i = 0; i < 64 * 48; i++) each.pixels()[i] = together.pixels()[i] = static_cast<uint32_t>(i) * 2654435761u;
      for (int32_t k = 0; k < count; k++) look.one(each.pixels(), textures[static_cast<size_t>(k)], faces[static_cast<size_t>(k)], 5, 41);
      look.run(together.pixels(), textures.data(), faces.data(), count, 5, 41);
      EXPECT_EQ(each.memory, together.memory) << look.name << ", " << count << " faces";
      EXPECT_TRUE(together.guardsintact()) << look.name;
    }
  }
}
