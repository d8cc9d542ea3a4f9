// Tests of the tiled texture layout: a tiled texture draws the bytes of the row-major one for
// random faces of every look, at texture sizes from one texel to 2048, in the plain and the wide
// loops; its blocks are cache lines and its tiles pages; and a size that is no power of two is
// refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <vector>

#include "engine/raster.h"
#include "engine/store.h"
#include "fx/tables.h"
#include "tests/engine/rastertest.h"
#include "video/vmode.h"

namespace {

using rasterfn = void (*)(uint32_t*, texture3d, const facesetup&);

struct texlayout : ::testing::Test {
  bool savedwide = rasteruseavx2;
  int32_t savedx = xres, savedy = yres;
  void SetUp() override { maketables(); }
  void TearDown() override {
    rasteruseavx2 = savedwide;
    xres = savedx;
    yres = savedy;
    settexturesize3d(256);
    settexturelayout3d(texlayout3d::rowmajor);
  }
};

// The frame a face leaves over a patterned frame (glass reads it), the texture read in layout.
std::vector<uint32_t> drawn(rasterfn draw, bool wide, texlayout3d layout, const std::vector<uint32_t>& tex,
                            const facesetup& face, int w, int h) {
  rasterframe frame(w, h);
  for (int i = 0; i < w * h; i++) frame.pixels()[i] = static_cast<uint32_t>(i) * 2246822519u;
  rasteruseavx2 = wide;
  settexturelayout3d(layout);
  draw(frame.pixels(), tex.data(), face);
  EXPECT_TRUE(frame.guardsintact());
  return frame.memory;
}

// Corners over the frame and past it, near and far, texture coordinates wrapping many times (the
// minified faces that leap across tiles) or a few (magnified ones, texels shared by pixels).
facesetup randomface(std::mt19937& random, int w, int h, float texels) {
  std::uniform_real_distribution<float> reach(0.5f, 40.0f);
  const float span = texels * reach(random) * 65536.0f;
  return ::randomface(random, w, h, -span, span);
}

TEST_F(texlayout, tiledTexturesDrawTheBytesOfRowMajorOnes) {
  const struct {
    const char* name;
    rasterfn draw;
  } looks[] = {{"tex", texface}, {"shade", shadeface}, {"glass", glassface}, {"env", envface}};
  // Sides under a block, under a tile, the show's, and the render mode's at 1080 and 2160 rows.
  const struct {
    int w, h, texels;
  } sizes[] = {{64, 48, 1}, {64, 48, 2}, {160, 100, 16}, {320, 200, 256}, {640, 360, 1024}, {1920, 120, 2048}};
  std::mt19937 random(20261219);
  for (const auto& size : sizes) {
    ASSERT_TRUE(settexturesize3d(size.texels));
    std::vector<uint32_t> rowmajor(static_cast<size_t>(size.texels) * size.texels), tiled(rowmajor.size());
    for (uint32_t& t : rowmajor) t = static_cast<uint32_t>(random());
    ASSERT_TRUE(tiletexture3d(rowmajor.data(), tiled.data(), size.texels));
    for (const auto& look : looks) {
      for (const bool wide : {false, rasteruseavx2}) {
        for (int k = 0; k < 6; k++) {
          const facesetup face = randomface(random, size.w, size.h, static_cast<float>(size.texels));
          ASSERT_EQ(drawn(look.draw, wide, texlayout3d::rowmajor, rowmajor, face, size.w, size.h),
                    drawn(look.draw, wide, texlayout3d::tiled, tiled, face, size.w, size.h))
              << look.name << (wide ? " wide" : " plain") << ", " << size.texels << " texels, face " << k;
        }
      }
    }
  }
}

TEST_F(texlayout, blocksAreCacheLinesAndTilesArePages) {
  // Texel (c, r) holds its own element in the row-major layout; the tiled copy says where it went.
  for (const int32_t texels : {64, 1024}) {
    std::vector<uint32_t> rowmajor(static_cast<size_t>(texels) * texels), tiled(rowmajor.size(), 0xFFFFFFFFu);
    for (size_t i = 0; i < rowmajor.size(); i++) rowmajor[i] = static_cast<uint32_t>(i);
    ASSERT_TRUE(tiletexture3d(rowmajor.data(), tiled.data(), texels));
    std::set<uint32_t> placed;
    for (size_t element = 0; element < tiled.size(); element++) {
      const uint32_t c = tiled[element] % texels, r = tiled[element] / texels;
      ASSERT_TRUE(placed.insert(tiled[element]).second) << "texel " << c << ", " << r << " twice";
      // 16 elements (64 bytes) a 4 x 4 block, 1024 elements (4 KB) a 32 x 32 tile, each starting
      // at its top left texel.
      const size_t blockfirst = element & ~size_t{15}, tilefirst = element & ~size_t{1023};
      EXPECT_EQ(tiled[blockfirst] / texels, r & ~3u);
      EXPECT_EQ(tiled[blockfirst] % texels, c & ~3u);
      EXPECT_EQ(tiled[tilefirst] / texels, r & ~31u);
      EXPECT_EQ(tiled[tilefirst] % texels, c & ~31u);
    }
    EXPECT_EQ(placed.size(), tiled.size());
  }
}

TEST_F(texlayout, aSideThatIsNoPowerOfTwoIsRefused) {
  std::vector<uint32_t> from(300 * 300, 7u), to(300 * 300, 0u);
  for (const int32_t texels : {0, -4, 300, 8192}) {
    EXPECT_FALSE(tiletexture3d(from.data(), to.data(), texels)) << texels;
  }
  EXPECT_EQ(to, std::vector<uint32_t>(300 * 300, 0u));  // nothing written
}

}  // namespace
