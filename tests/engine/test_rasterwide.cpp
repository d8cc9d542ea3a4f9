// Tests that the eight-pixel (AVX2) perspective spans and sprite rows write the bytes of the plain
// loops: random faces of every perspective look at the show's and at large texture sizes, spans
// short and thousands of pixels long, every light row, glass over a patterned frame, and glows
// clipped at every edge. And that the sixteen-face (AVX-512) set-up of a run draws what the
// plain set-up draws, for tiny, large, degenerate and unbounded faces, and that the small faces
// it walks sixteen at a time draw what the plain walk draws.
#include <gtest/gtest.h>

#include <cstdint>
#include <cmath>
#include <iterator>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "engine/flares.h"
#include "engine/raster.h"
#include "engine/store.h"
#include "fx/tables.h"
#include "tests/engine/rastertest.h"
#include "video/vmode.h"

namespace {

using rasterfn = void (*)(uint32_t*, texture3d, const facesetup&);

struct rasterwide : ::testing::Test {
  bool savedwide = rasteruseavx2, savedsetup = rasteruseavx512;
  int32_t savedx = xres, savedy = yres, savedshift = texshift3d;
  void SetUp() override {
    if (!rasteruseavx2) GTEST_SKIP() << "no AVX2 on this processor";
    maketables();
  }
  void TearDown() override {
    rasteruseavx2 = savedwide;
    rasteruseavx512 = savedsetup;
    xres = savedx;
    yres = savedy;
    texshift3d = savedshift;
    settexturelayout3d(texlayout3d::rowmajor);
  }
};

std::vector<uint32_t> noisetexture(int32_t texels, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<uint32_t> tex(static_cast<size_t>(texels) * texels);
  for (uint32_t& t : tex) t = static_cast<uint32_t>(random());
  return tex;
}

// The frame the face leaves over a patterned frame, drawn by the plain or the wide loops.
std::vector<uint32_t> drawn(rasterfn draw, bool wide, const std::vector<uint32_t>& tex,
                            const facesetup& face, int w, int h) {
  rasterframe frame(w, h);
  for (int i = 0; i < w * h; i++) frame.pixels()[i] = static_cast<uint32_t>(i) * 2246822519u;
  rasteruseavx2 = wide;
  draw(frame.pixels(), tex.data(), face);
  EXPECT_TRUE(frame.guardsintact());
  return frame.memory;
}

// Texture coordinates over their whole range and past it, where they wrap.
facesetup randomface(std::mt19937& random, int w, int h) {
  return ::randomface(random, w, h, -300.0f * 65536.0f, 600.0f * 65536.0f);
}

TEST_F(rasterwide, randomFacesOfEveryLookMatchThePlainLoops) {
  const struct {
    const char* name;
    rasterfn draw;
  } looks[] = {{"tex", texface}, {"shade", shadeface}, {"glass", glassface}};
  const struct {
    int w, h, texels;
  } sizes[] = {{320, 200, 256}, {1280, 720, 1024}, {3840, 240, 2048}};
  std::mt19937 random(20261218);
  for (const auto& size : sizes) {
    ASSERT_TRUE(settexturesize3d(size.texels));
    const std::vector<uint32_t> tex = noisetexture(size.texels, size.texels);
    for (const auto& look : looks) {
      for (int k = 0; k < 8; k++) {
        const facesetup face = randomface(random, size.w, size.h);
        ASSERT_EQ(drawn(look.draw, false, tex, face, size.w, size.h),
                  drawn(look.draw, true, tex, face, size.w, size.h))
            << look.name << " at " << size.w << "x" << size.h << ", face " << k;
      }
    }
  }
}

TEST_F(rasterwide, everyLightRowAndChannelValueIsTheTables) {
  // Texel (c, r) holds c in every channel; the shade climbs through all 256 rows and past them
  // down the face, so every row meets every channel value.
  std::vector<uint32_t> tex(256 * 256);
  for (uint32_t r = 0; r < 256; r++)
    for (uint32_t c = 0; c < 256; c++) tex[r * 256 + c] = (r << 24) | c * 0x010101u;
  texshift3d = 8;
  const facesetup face = makeface({{0.0f, 0.0f, 100.0f, 0.0f, 0.0f, 0.0f},
                                   {300.0f, 0.0f, 100.0f, 256.0f * 65536.0f, 0.0f, 0.0f},
                                   {0.0f, 199.0f, 100.0f, 0.0f, 0.0f, 300.0f * 65536.0f}});
  for (rasterfn draw : {rasterfn{shadeface}, rasterfn{glassface}}) {
    EXPECT_EQ(drawn(draw, false, tex, face, 320, 200), drawn(draw, true, tex, face, 320, 200));
  }
}

TEST_F(rasterwide, spanLengthsAroundTheChunksAndBatchesMatch) {
  // One-row-high slivers of 1 to 40 pixels and up past eight chunks (128) and more, each starting
  // at a column of its own.
  texshift3d = 8;
  const std::vector<uint32_t> tex = noisetexture(256, 7);
  for (int length : {1, 2, 7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 32, 33, 40, 127, 128, 129, 144, 513, 1500}) {
    for (float left : {0.0f, 3.25f, 17.5f}) {
      const facesetup face = makeface({{left, 10.0f, 200.0f, 0.0f, 0.0f, 0.0f},
                                       {left + length, 10.0f, 900.0f, 5000.0f * 65536.0f, 0.0f, 0.0f},
                                       {left, 10.9f, 200.0f, 0.0f, 999.0f * 65536.0f, 200.0f * 65536.0f}});
      for (rasterfn draw : {rasterfn{texface}, rasterfn{shadeface}, rasterfn{glassface}}) {
        ASSERT_EQ(drawn(draw, false, tex, face, 1600, 20), drawn(draw, true, tex, face, 1600, 20))
            << "length " << length << " from " << left;
      }
    }
  }
}

TEST_F(rasterwide, aRunOfOverlappingFacesOfOneTextureDrawsWhatOneCallPerFaceDraws) {
  // The wide loops queue a run's chunks ahead of drawing them, across its faces: glass and every
  // look over the same pixels, spans of one chunk and longer ones, must still draw in face order.
  using onefn = void (*)(uint32_t*, texture3d, const facesetup&, int32_t, int32_t);
  using runfn = void (*)(uint32_t*, const texture3d*, const facesetup*, int32_t, int32_t, int32_t);
  const struct {
    const char* name;
    onefn one;
    runfn run;
  } looks[] = {{"tex", texface, texfaces}, {"shade", shadeface, shadefaces}, {"glass", glassface, glassfaces}};
  std::mt19937 random(20261219);
  for (const int32_t texels : {256, 1024}) {
    ASSERT_TRUE(settexturesize3d(texels));
    const std::vector<uint32_t> tex = noisetexture(texels, 11);
    for (const auto& look : looks) {
      std::vector<facesetup> faces;
      for (int k = 0; k < 40; k++) faces.push_back(randomface(random, k % 4 == 0 ? 200 : 40, k % 4 == 0 ? 120 : 30));
      const std::vector<texture3d> textures(faces.size(), tex.data());
      rasterframe each(200, 120), together(200, 120);
      for (int i = 0; i < 200 * 120; i++) each.pixels()[i] = together.pixels()[i] = static_cast<uint32_t>(i) * 2654435761u;
      for (const facesetup& face : faces) look.one(each.pixels(), tex.data(), face, 0, 120);
      look.run(together.pixels(), textures.data(), faces.data(), static_cast<int32_t>(faces.size()), 0, 120);
      EXPECT_EQ(each.memory, together.memory) << look.name << ", " << texels << " texels";
    }
  }
}

TEST_F(rasterwide, runsSetUpSixteenFacesAtOnceDrawWhatThePlainSetUpDraws) {
  if (!rasteruseavx512) GTEST_SKIP() << "no AVX-512 on this processor";
  // Most faces a pixel or two wide, as the show's are at 320 x 200, some a chunk wide, among
  // whole-frame ones; corners on pixel centres, on shared rows and columns, at zero, past the
  // coordinate limit and not finite;
  // depths of zero and infinity; runs of every length up to eight batches (past a batch of
  // gathered spans), in a band.
  using runfn = void (*)(uint32_t*, const texture3d*, const facesetup*, int32_t, int32_t, int32_t);
  const struct {
    const char* name;
    runfn run;
  } looks[] = {{"tex", texfaces}, {"shade", shadefaces}, {"glass", glassfaces}};
  const float specials[] = {0.0f, -0.0f, 0.5f, -0.5f, 3.0f, 47.0f, 80.0f, 79.999f, 4194303.5f, 4194304.0f,
                            -4194304.0f, 1e30f, std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()};
  std::mt19937 random(20270102);
  std::uniform_int_distribution<int> percent(0, 99), special(0, std::size(specials) - 1), length(1, 8 * rasterbatch);
  for (const int32_t texels : {256, 1024}) {
    ASSERT_TRUE(settexturesize3d(texels));
    const std::vector<uint32_t> tex = noisetexture(texels, 13), other = noisetexture(texels, 14);
    for (const auto& look : looks) {
      for (int run = 0; run < 90; run++) {
        std::vector<facesetup> faces(static_cast<size_t>(length(random)));
        std::vector<texture3d> textures;
        for (facesetup& f : faces) {
          f = randomface(random, 80, 48);
          // Spans of a pixel or two, spans of up to a chunk in faces of a few rows, whole faces.
          const int size = percent(random);
          const float shrink = size < 60 ? 0.03f : size < 80 ? 0.2f : 1.0f;
          for (int i = 1; i < 3; i++) {
            f.x[i] = f.x[0] + (f.x[i] - f.x[0]) * shrink;
            f.y[i] = f.y[0] + (f.y[i] - f.y[0]) * shrink;
          }
          for (int i = 0; i < 3; i++) {
            if (percent(random) < 3) f.x[i] = specials[special(random)];
            if (percent(random) < 3) f.y[i] = specials[special(random)];
            if (percent(random) < 2) f.z[i] = specials[special(random)];
            if (percent(random) < 4) f.y[i] = f.y[(i + 1) % 3];
            if (percent(random) < 4) f.x[i] = f.x[(i + 1) % 3];
            if (percent(random) < 4) f.y[i] = std::round(f.y[i]);
          }
          textures.push_back(percent(random) < 70 ? tex.data() : other.data());
        }
        // Plain set-up and spans; sixteen-face set-up with the plain spans (gathered for the copy
        // look) and with the eight-pixel ones.
        const struct {
          bool setup, spans;
        } ways[] = {{false, false}, {true, false}, {true, true}};
        std::vector<uint32_t> frames[3];
        for (int way = 0; way < 3; way++) {
          rasterframe frame(80, 48);
          for (int i = 0; i < 80 * 48; i++) frame.pixels()[i] = static_cast<uint32_t>(i) * 2654435761u;
          rasteruseavx512 = ways[way].setup;
          rasteruseavx2 = ways[way].spans;
          look.run(frame.pixels(), textures.data(), faces.data(), static_cast<int32_t>(faces.size()), run % 3 ? 0 : 7,
                   run % 3 ? 48 : 40);
          EXPECT_TRUE(frame.guardsintact());
          frames[way] = frame.memory;
        }
        ASSERT_EQ(frames[0], frames[1]) << look.name << ", " << texels << " texels, run " << run;
        ASSERT_EQ(frames[0], frames[2]) << look.name << ", " << texels << " texels, run " << run;
      }
    }
  }
}

TEST_F(rasterwide, smallFacesWalkedSixteenAtATimeDrawWhatThePlainWalkDraws) {
  if (!rasteruseavx512) GTEST_SKIP() << "no AVX-512 on this processor";
  // The copy look walks faces of up to 32 rows inside their band, with corners near enough to the
  // frame, a lane each. Shapes around that walk's turns and limits, placed so that their spans
  // start left of column 0, end past the last column and cross the band's edges, sixteen shifted
  // copies to a run so that the runs' faces cover each other in order.
  const struct {
    const char* name;
    float x[3], y[3];
  } shapes[] = {
      {"32 rows", {0.0f, 6.5f, 3.0f}, {0.2f, 32.2f, 16.0f}},
      {"33 rows", {0.0f, 6.5f, 3.0f}, {0.2f, 33.2f, 16.0f}},
      {"middle corner left", {5.0f, 0.5f, 7.0f}, {0.3f, 4.6f, 9.1f}},
      {"middle corner right", {2.0f, 9.5f, 1.0f}, {0.3f, 4.6f, 9.1f}},
      {"middle corner on a row", {2.0f, 9.5f, 1.0f}, {0.3f, 4.0f, 9.1f}},
      {"flat top", {0.0f, 8.0f, 4.0f}, {0.5f, 0.5f, 6.5f}},
      {"flat bottom", {4.0f, 0.0f, 8.0f}, {0.5f, 6.5f, 6.5f}},
      {"sliver with empty rows", {3.1f, 3.4f, 3.3f}, {0.2f, 12.7f, 6.0f}},
      {"one row a chunk and more wide", {-5.0f, 40.0f, 10.0f}, {0.5f, 0.9f, 1.4f}},
      {"rows of every length", {0.0f, 30.0f, 1.0f}, {0.0f, 14.5f, 29.0f}},
      {"corners far left and right", {-16370.5f, 16370.5f, 20.0f}, {0.5f, 1.2f, 6.0f}},
      {"corners past the lanes' columns", {-16390.5f, 16400.5f, 20.0f}, {0.5f, 1.2f, 6.0f}},
      {"a corner far right", {1.0f, 40000.0f, 3.0f}, {0.5f, 3.2f, 5.0f}},
  };
  const float columns[] = {-6.3f, 0.0f, 13.7f, 58.8f}, rows[] = {-1.5f, 0.25f, 3.0f, 31.0f};
  std::mt19937 random(20270103);
  std::uniform_real_distribution<float> depth(40.0f, 4000.0f), texel(-300.0f * 65536.0f, 600.0f * 65536.0f);
  const struct {
    int32_t texels;
    texlayout3d layout;
  } textures[] = {{256, texlayout3d::rowmajor}, {1024, texlayout3d::rowmajor}, {1024, texlayout3d::tiled}};
  for (const auto& texture : textures) {
    const int32_t texels = texture.texels;
    ASSERT_TRUE(settexturesize3d(texels));
    settexturelayout3d(texture.layout);
    const std::vector<uint32_t> tex = noisetexture(texels, 15), other = noisetexture(texels, 16);
    for (const auto& shape : shapes) {
      for (const float column : columns) {
        for (const float row : rows) {
          std::vector<facesetup> faces;
          std::vector<texture3d> textures;
          for (int j = 0; j < 16; j++) {
            facesetup f{};
            for (int i = 0; i < 3; i++) {
              f.x[i] = shape.x[i] + column + 0.37f * static_cast<float>(j);
              f.y[i] = shape.y[i] + row + 0.21f * static_cast<float>(j % 5);
              f.z[i] = depth(random);
              f.u[i] = texel(random);
              f.v[i] = texel(random);
            }
            faces.push_back(f);
            textures.push_back(j % 3 ? tex.data() : other.data());
          }
          for (const int32_t count : {16, 7}) {
            for (const auto& band : {std::pair<int32_t, int32_t>{0, 40}, std::pair<int32_t, int32_t>{4, 33}}) {
              std::vector<uint32_t> frames[2];
              for (int way = 0; way < 2; way++) {
                rasterframe frame(64, 40);
                for (int i = 0; i < 64 * 40; i++) frame.pixels()[i] = static_cast<uint32_t>(i) * 2654435761u;
                rasteruseavx512 = way != 0;
                rasteruseavx2 = false;
                texfaces(frame.pixels(), textures.data(), faces.data(), count, band.first, band.second);
                EXPECT_TRUE(frame.guardsintact());
                frames[way] = frame.memory;
              }
              ASSERT_EQ(frames[0], frames[1]) << shape.name << " at " << column << ", " << row << ", " << texels
                                              << " texels" << (texture.layout == texlayout3d::tiled ? " tiled, " : ", ") << count << " faces, rows " << band.first << " .. "
                                              << band.second;
            }
          }
        }
      }
    }
  }
}

TEST_F(rasterwide, spritesClippedAndWholeMatchThePlainRows) {
  const std::vector<uint32_t> tex = noisetexture(256, 9);
  const struct {
    float x, y, w, h;
  } sprites[] = {{160.0f, 100.0f, 40.0f, 30.0f},   {3.3f, 7.7f, 50.5f, 21.0f},
                 {317.0f, 198.0f, 90.0f, 90.0f},   {160.0f, 100.0f, 700.0f, 500.0f},
                 {100.5f, 50.5f, 7.0f, 3.0f},      {200.0f, 20.0f, 1.5f, 300.0f}};
  for (const auto& s : sprites) {
    std::vector<uint32_t> frames[2];
    for (int wide = 0; wide < 2; wide++) {
      rasterframe frame(320, 200);
      for (int i = 0; i < 320 * 200; i++) frame.pixels()[i] = static_cast<uint32_t>(i) * 2654435761u;
      rasteruseavx2 = wide != 0;
      addsprite(tex.data(), frame.pixels(), s.x, s.y, s.w, s.h);
      EXPECT_TRUE(frame.guardsintact());
      frames[wide] = frame.memory;
    }
    EXPECT_EQ(frames[0], frames[1]) << "sprite at " << s.x << ", " << s.y;
  }
}

}  // namespace
