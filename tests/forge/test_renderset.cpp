// Tests of the render sets: every item drawn at a render size is the exact set's picture once both
// are made small, at two sizes and in a wider frame; overlays stay colour-keyed; the sizes and the
// folder (made whole or not at all, keyed by size and version); the file format's reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "forge/assets.h"
#include "forge/gen/canvas.h"
#include "forge/gen/rawmaps.h"
#include "forge/gen/renderset.h"
#include "forge/gen/text.h"
#include "host/workers.h"
#include "image/renderpic.h"
#include "tests/support/runcapture.h"

#include <sys/stat.h>
#include <zstd.h>

namespace {

struct colour {
  double r = 0, g = 0, b = 0;
};

// The mean colour of cellsx x cellsy cells over the design area of a picture: columns from left
// to left + areaw, every row. A pixel counts in the cell its centre falls in. What is left is the
// picture's low frequencies, comparable between sizes and between square and design pixels.
std::vector<colour> lowpass(const std::vector<uint32_t>& px, int w, int h, double left, double areaw, int cellsx, int cellsy) {
  std::vector<colour> sum(static_cast<size_t>(cellsx) * cellsy);
  std::vector<int> count(sum.size());
  for (int y = 0; y < h; ++y) {
    int cy = std::min(cellsy - 1, static_cast<int>((y + 0.5) * cellsy / h));
    for (int x = 0; x < w; ++x) {
      double ax = (x + 0.5 - left) / areaw;
      if (ax < 0 || ax >= 1) continue;
      size_t k = static_cast<size_t>(cy) * cellsx + static_cast<size_t>(ax * cellsx);
      uint32_t p = px[static_cast<size_t>(y) * w + x];
      sum[k].r += (p >> 16 & 255) / 255.0;
      sum[k].g += (p >> 8 & 255) / 255.0;
      sum[k].b += (p & 255) / 255.0;
      ++count[k];
    }
  }
  for (size_t k = 0; k < sum.size(); ++k) {
    double n = std::max(1, count[k]);
    sum[k] = {sum[k].r / n, sum[k].g / n, sum[k].b / n};
  }
  return sum;
}

// Mean over cells and channels of the absolute difference, and the largest one.
struct difference {
  double mean = 0, most = 0;
};
difference compare(const std::vector<colour>& a, const std::vector<colour>& b) {
  difference d;
  for (size_t k = 0; k < a.size(); ++k) {
    for (double e : {std::fabs(a[k].r - b[k].r), std::fabs(a[k].g - b[k].g), std::fabs(a[k].b - b[k].b)}) {
      d.mean += e;
      d.most = std::max(d.most, e);
    }
  }
  d.mean /= 3.0 * static_cast<double>(a.size());
  return d;
}

std::vector<uint32_t> drawn(const renderitem& item, int w, int h) {
  int32_t iw, ih;
  renderitemsize(item, w, h, iw, ih);
  std::vector<uint32_t> px(static_cast<size_t>(iw) * ih);
  drawrenderitem(item, w, h, px.data());
  return px;
}

const pictureasset& exactof(const renderitem& item) {
  for (const pictureasset& p : pictureassets())
    if (std::string(p.name) == std::string(item.name) + ".bmp") return p;
  ADD_FAILURE() << item.name << " has no picture in the exact set";
  return pictureassets()[0];
}

class renderitemtest : public testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(openfonts()); }
};

TEST_F(renderitemtest, everyPictureMadeSmallIsTheExactPicture) {
  // 40 x 25 cells of 8 x 8 design pixels (32 x 32 of a texture). Finer pixels move a little light
  // about (type hinted at another size, edges one pixel soft, octaves of noise added), never the
  // forms: a picture moved by a few design pixels, stretched or recoloured fails.
  for (const renderitem& item : renderitems()) {
    if (item.kind == rendermap) continue;
    const pictureasset& exact = exactof(item);
    std::vector<uint32_t> small = packcanvas(exact.make());
    const bool texture = item.kind == rendertexture;
    // voxlh is a texture in the exact set that the demo stretches over the frame.
    const int cellsx = texture ? 32 : 40, cellsy = texture ? 32 : 25;
    std::vector<colour> want = lowpass(small, exact.w, exact.h, 0, exact.w, cellsx, cellsy);
    // 480 rows draws no octave beyond the exact set's, 864 one.
    for (int h : {480, 864}) {
      const int w = h * 4 / 3;
      int32_t iw, ih;
      renderitemsize(item, w, h, iw, ih);
      std::vector<colour> got = lowpass(drawn(item, w, h), iw, ih, 0, iw, cellsx, cellsy);
      difference d = compare(want, got);
      EXPECT_LT(d.mean, 0.025) << item.name << " at " << w << "x" << h;
      EXPECT_LT(d.most, 0.25) << item.name << " at " << w << "x" << h;
    }
  }
}

TEST_F(renderitemtest, everyItemIsTheSameOnOneThreadAndOverThePool) {
  // Rows shared out in bands over the worker pool: a row that read another band's work, or a band
  // edge drawn twice or not at all, changes bytes.
  const int w = 640, h = 480;
  for (const renderitem& item : renderitems()) {
    int32_t iw, ih;
    renderitemsize(item, w, h, iw, ih);
    std::vector<uint32_t> pixels[2];
    std::vector<uint16_t> phases[2];
    for (int pass = 0; pass < 2; ++pass) {
      startworkers(pass == 0 ? 1 : 5);
      pixels[pass].resize(static_cast<size_t>(iw) * ih);
      phases[pass].resize(pixels[pass].size());
      if (item.kind == rendermap) drawrendermap(item, w, h, phases[pass].data());
      else drawrenderitem(item, w, h, pixels[pass].data());
    }
    stopworkers();
    EXPECT_TRUE(pixels[0] == pixels[1] && phases[0] == phases[1]) << item.name;
  }
}

TEST_F(renderitemtest, aWiderFrameShowsTheSamePictureInItsMiddle) {
  // 16:9 against 4:3 of the same height: the design area is the same picture, outside the frame
  // (anus), whose border follows the frame's edges.
  const int h = 540, narrow = 720, wide = 960;
  for (const renderitem& item : renderitems()) {
    if (item.kind != renderframe) continue;
    std::vector<colour> four = lowpass(drawn(item, narrow, h), narrow, h, 0, narrow, 40, 25);
    std::vector<colour> sixteen = lowpass(drawn(item, wide, h), wide, h, (wide - narrow) / 2.0, narrow, 40, 25);
    difference d = compare(four, sixteen);
    if (std::string(item.name) == "anus") {
      EXPECT_GT(d.most, 0.05) << "the border stays where the 4:3 frame's edges were";
    } else {
      EXPECT_LT(d.mean, 0.002) << item.name;
      EXPECT_LT(d.most, 0.03) << item.name;
    }
  }
}

TEST_F(renderitemtest, widerFramesContinueTheBackgroundToTheEdges) {
  // The sides of a 21:9 frame beyond the design area hold sky, not black bars.
  const int h = 432, w = 1008;
  for (const char* name : {"sos4", "jen1", "jen2", "jen3", "nogsf32", "quis", "dhcp1", "voxlh", "allah"}) {
    std::vector<uint32_t> px = drawn(*findrenderitem(name), w, h);
    double light = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < 40; ++x) light += (px[static_cast<size_t>(y) * w + x] & 255) + (px[static_cast<size_t>(y) * w + w - 1 - x] & 255);
    EXPECT_GT(light / (h * 80.0), 4.0) << name;
  }
}

TEST_F(renderitemtest, overlaysStayColourKeyedAtEverySize) {
  for (const char* name : {"love1", "love2", "love3", "balle", "balle4", "balle3f"}) {
    for (auto [w, h] : {std::pair{640, 480}, std::pair{1280, 720}}) {
      std::vector<uint32_t> px = drawn(*findrenderitem(name), w, h);
      size_t drawnpx = 0, halfkeyed = 0;
      for (uint32_t p : px) {
        bool any = p != 0, all = (p >> 16 & 255) && (p >> 8 & 255) && (p & 255);
        drawnpx += all;
        halfkeyed += any && !all;
      }
      EXPECT_EQ(halfkeyed, 0u) << name << " at " << w << "x" << h;
      EXPECT_GT(drawnpx, px.size() / 30) << name;
    }
  }
}

TEST_F(renderitemtest, texturesTileAtEverySize) {
  // The last column meets the first as neighbours inside the texture do.
  for (const char* name : {"caltex5", "metal1", "nogsf", "bah", "blured", "lava2"}) {
    std::vector<uint32_t> px = drawn(*findrenderitem(name), 1440, 1080);
    const int n = rendertexturesize(1080);
    // The seam against the middle, which is a cell boundary of every lattice as the seam is.
    double seam = 0, inside = 0;
    for (int y = 0; y < n; ++y) {
      auto at = [&](int x, int yy) { return static_cast<double>(px[static_cast<size_t>(yy) * n + x] >> 8 & 255); };
      seam += std::fabs(at(n - 1, y) - at(0, y)) + std::fabs(at(y, n - 1) - at(y, 0));
      inside += std::fabs(at(n / 2 - 1, y) - at(n / 2, y)) + std::fabs(at(y, n / 2 - 1) - at(y, n / 2));
    }
    EXPECT_LT(seam, inside * 2.0 + n) << name;
  }
}

TEST_F(renderitemtest, mapsHoldTheExactPhasesWithTheirFractions) {
  // At 1600 x 1200 every exact pixel is a block of 5 x 6 frame pixels; the phase at a block's
  // centre is the exact byte, with a fraction. Near the vanishing point a phase turns faster
  // than a pixel: there some blocks may differ.
  const int w = 1600, h = 1200;
  const std::vector<uint8_t> exact[2] = {makeheimap(), makeyomap()};
  const char* names[2] = {"heimap", "yomap"};
  for (int m = 0; m < 2; ++m) {
    std::vector<uint16_t> phases(static_cast<size_t>(w) * h);
    drawrendermap(*findrenderitem(names[m]), w, h, phases.data());
    int far = 0, fractions = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) {
        // Frame pixel 5x + 2 has its centre at design x + 0.5; rows 6y + 2 and 6y + 3 straddle y + 0.5.
        uint16_t p = phases[static_cast<size_t>(6 * y + 3) * w + 5 * x + 2];
        int diff = std::abs(static_cast<int>(p >> 8) - exact[m][static_cast<size_t>(y) * 320 + x]);
        far += std::min(diff, 256 - diff) > 1;
        fractions += (p & 255) != 0;
      }
    EXPECT_LT(far, 320 * 200 / 100) << names[m];
    EXPECT_GT(fractions, 320 * 200 / 2) << names[m];
  }
}

uint64_t fnv1a(const std::vector<uint8_t>& bytes) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (uint8_t c : bytes) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

TEST_F(renderitemtest, sharedGeneratorsKeepEveryByteOfTheExactSet) {
  // The exact set's files as they were before the generators learnt other sizes (FNV-1a 64 of
  // each file, with Debian 12's FreeType and DejaVu fonts). A change to a shared definition that
  // moves one byte of the exact show fails here.
  struct golden {
    const char* name;
    uint64_t hash;
  };
  static constexpr golden files[] = {
      {"lava.bmp", 0x0ddade9b2f4a0a83ull},    {"caltex5.bmp", 0x9b57c1db75baaa67ull}, {"caltex2.bmp", 0xdbe1245809ce1a6dull},
      {"metal1.bmp", 0xef67e07647df8447ull},  {"blured.bmp", 0xeef76ee2bec3fee4ull},  {"nogsf.bmp", 0x64e99e2d09416733ull},
      {"flare2.bmp", 0xcb23902fe7d6a81bull},  {"flare32.bmp", 0x7758732a6eb1d16full}, {"flare.bmp", 0xcd787a3f0d4be03bull},
      {"anus.bmp", 0xc682e0635cd8b838ull},    {"voxlh.bmp", 0x11829f31de7a9ccdull},   {"sos4.bmp", 0xe95e67e209279fd9ull},
      {"dekor.bmp", 0x88a5ac1d03c26f04ull},   {"quis.bmp", 0xb09d08f2ece3ee22ull},    {"allah.bmp", 0xfc18b752582788e3ull},
      {"jen1.bmp", 0x544c9c3c9fd940ceull},    {"balle.bmp", 0xdb7e3d6896ef1f6aull},   {"balle3f.bmp", 0x32008b99a361a61full},
      {"balle4.bmp", 0x54fb7f8705816ddcull},  {"love1.bmp", 0x6e8dfdc08b426db2ull},   {"love2.bmp", 0xca5d8133a95125deull},
      {"love3.bmp", 0x9850a4e7453a1398ull},   {"lava2.bmp", 0x9ff40f0da1d62473ull},   {"nogsf32.bmp", 0x8b61f0e1f652f642ull},
      {"grimmy.bmp", 0x7c1b407fb8f02860ull},  {"jen2.bmp", 0xb41b3254c54cabe5ull},    {"jen3.bmp", 0xeec6e32e14e5e84aull},
      {"bah.bmp", 0xbbd3c564704f647full},     {"dhcp1.bmp", 0xb715e6de5006ac2cull},   {"dhcp2.bmp", 0x0b003b8358b60d30ull},
  };
  ASSERT_EQ(std::size(files), pictureassets().size());
  for (const golden& g : files) {
    const pictureasset* p = nullptr;
    for (const pictureasset& q : pictureassets())
      if (std::string(q.name) == g.name) p = &q;
    ASSERT_NE(p, nullptr) << g.name;
    EXPECT_EQ(fnv1a(bmpbytes(packcanvas(p->make()), p->w, p->h)), g.hash) << g.name;
  }
  EXPECT_EQ(fnv1a(makeheimap()), 0xdcc8765226223e78ull);
  EXPECT_EQ(fnv1a(makeyomap()), 0xc002e920363da93dull);
}

TEST(rendersizes, textureSidesAndFraming) {
  const std::pair<int32_t, int32_t> sides[] = {{200, 256}, {400, 512}, {720, 1024}, {1080, 1024}, {1440, 2048}, {2160, 2048}, {3240, 4096}, {4320, 4096}};
  for (auto [h, side] : sides) EXPECT_EQ(rendertexturesize(h), side) << h;
  renderframing f = renderframingfor(1920, 1080);
  EXPECT_DOUBLE_EQ(f.left, 240.0);
  EXPECT_DOUBLE_EQ(f.xscale, 4.5);
  EXPECT_DOUBLE_EQ(f.yscale, 5.4);
}

std::string readall(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string s;
  for (int c; (c = std::fgetc(f)) != EOF;) s.push_back(static_cast<char>(c));
  return s;
}

TEST(rendersetfolder, isMadeWholeOnceAndReadBack) {
  const std::string data = testfolder();
  const int32_t w = 268, h = 200;
  const std::string dir = rendersetdir(data, w, h);
  EXPECT_EQ(std::filesystem::path(dir).filename().string(), std::string("268x200-v") + renderforgeversion() + rendersetformat);
  EXPECT_FALSE(rendersetmade(data, w, h));
  std::FILE* progress = std::tmpfile();
  ASSERT_TRUE(makerenderset(data, w, h, progress));
  EXPECT_NE(readall(progress).find("drawing the pictures for 268x200 once"), std::string::npos);
  EXPECT_TRUE(rendersetmade(data, w, h));
  // Nothing else is left in the render folder: the set, and no temporary folder.
  std::vector<std::string> entries;
  for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(data) / "render"))
    entries.push_back(e.path().filename().string());
  EXPECT_EQ(entries, std::vector<std::string>{std::filesystem::path(dir).filename().string()});
  for (const renderitem& item : renderitems()) {
    int32_t iw, ih;
    renderitemsize(item, w, h, iw, ih);
    const std::string path = renderitempath(dir, item);
    if (item.kind == rendermap) {
      std::vector<uint16_t> want(static_cast<size_t>(iw) * ih), got(want.size());
      drawrendermap(item, w, h, want.data());
      ASSERT_TRUE(readrendermap(path.c_str(), got.data(), iw, ih));
      EXPECT_EQ(got, want) << item.name;
    } else {
      std::vector<uint32_t> got(static_cast<size_t>(iw) * ih);
      ASSERT_TRUE(readrenderpic(path.c_str(), got.data(), iw, ih));
      EXPECT_EQ(got, drawn(item, w, h)) << item.name;
    }
  }
  // A second call finds the set made and writes nothing, not even the progress line.
  const auto when = std::filesystem::last_write_time(renderitempath(dir, *findrenderitem("sos4")));
  std::FILE* again = std::tmpfile();
  EXPECT_TRUE(makerenderset(data, w, h, again));
  EXPECT_EQ(readall(again), "");
  EXPECT_EQ(std::filesystem::last_write_time(renderitempath(dir, *findrenderitem("sos4"))), when);
  std::fclose(progress);
  std::fclose(again);
}

TEST(rendersetfolder, halfMadeAndOtherVersionsAreNotTakenForTheSetAndMakeWayForIt) {
  const std::string data = testfolder();
  const int32_t w = 268, h = 200;
  const std::filesystem::path root = std::filesystem::path(data) / "render";
  const std::string name = std::filesystem::path(rendersetdir(data, w, h)).filename().string();
  // A set of other generators, and what a maker that died half way left.
  const std::filesystem::path other = root / "268x200-v00000000", dead = root / ("." + name + ".making-999999999");
  const std::filesystem::path othersize = root / "270x200-v00000000";
  std::filesystem::create_directories(other);
  std::filesystem::create_directories(othersize);
  std::filesystem::create_directories(dead);
  ASSERT_TRUE(writefilebytes((dead / "sos4.nrp").string(), "NLRP"));
  EXPECT_FALSE(rendersetmade(data, w, h));
  ASSERT_TRUE(makerenderset(data, w, h, nullptr));
  EXPECT_TRUE(rendersetmade(data, w, h));
  EXPECT_FALSE(std::filesystem::exists(dead)) << "the dead maker's folder is cleared";
  EXPECT_FALSE(std::filesystem::exists(other)) << "the set of another version is replaced";
  EXPECT_TRUE(std::filesystem::exists(othersize)) << "sets of other sizes are left alone";
}

TEST(rendersetfolder, refusesBadSizesAndUnwritableFolders) {
  const std::string data = testfolder();
  ASSERT_TRUE(writefilebytes(data + "/render", "a file where the folder goes"));
  struct refusal {
    int32_t w, h;
    const char* says;
  };
  const refusal cases[] = {{1921, 1080, "cannot render at 1921x1080"}, {1000, 1080, "cannot render at 1000x1080"},
                           {268, 200, "cannot create"}};
  for (const refusal& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_FALSE(makerenderset(data, c.w, c.h, nullptr));
    EXPECT_NE(testing::internal::GetCapturedStderr().find(c.says), std::string::npos) << c.says;
  }
  EXPECT_FALSE(rendersetmade(data, 268, 200));
}

// A file's bytes: the content in one zstd frame, with or without its checksum.
std::string zframe(const std::string& content, bool checksum = true) {
  ZSTD_CCtx* c = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(c, ZSTD_c_checksumFlag, checksum ? 1 : 0);
  std::string out(ZSTD_compressBound(content.size()), '\0');
  const size_t n = ZSTD_compress2(c, out.data(), out.size(), content.data(), content.size());
  ZSTD_freeCCtx(c);
  out.resize(ZSTD_isError(n) ? 0 : n);
  return out;
}

std::string head(const char* magic, int32_t w, int32_t h, int32_t b) {
  std::string s(magic, 4);
  for (int32_t v : {w, h, b})
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(static_cast<uint32_t>(v) >> (8 * i)));
  return s;
}

TEST(renderpicreader, checksEveryHeaderFieldTheLengthAndTheChecksum) {
  const std::string dir = testfolder();
  auto body = [](size_t values, size_t bytesper) { return std::string(values * bytesper, '\x11'); };
  auto file = [&](const char* name, const std::string& bytes) {
    std::string path = dir + "/" + name;
    EXPECT_TRUE(writefilebytes(path, bytes));
    return path;
  };
  const std::string good = zframe(head("NLRP", 4, 2, 4) + body(8, 4));
  std::string flipped = good;
  flipped.back() ^= 0x40;  // the checksum: the values decode, but not to what was written
  const std::string fifo = dir + "/fifo.nrz";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct readcase {
    std::string path;
    bool pixels;
    bool ok;
    const char* says;
  };
  const readcase cases[] = {
      {file("good.nrz", good), true, true, ""},
      {file("goodmap.nrz", zframe(head("NLRP", 4, 2, 2) + body(8, 2))), false, true, ""},
      {dir + "/missing.nrz", true, false, "cannot open"},
      {file("empty.nrz", ""), true, false, "empty"},
      {file("raw.nrz", head("NLRP", 4, 2, 4) + body(8, 4)), true, false, "not a render picture"},
      {file("nosum.nrz", zframe(head("NLRP", 4, 2, 4) + body(8, 4), false)), true, false, "no checksum"},
      {file("flipped.nrz", flipped), true, false, "damaged"},
      {file("halved.nrz", good.substr(0, good.size() / 2)), true, false, "cut short"},
      {file("trailing.nrz", good + "x"), true, false, "longer than its frame"},
      {file("magic.nrz", zframe(head("NLRX", 4, 2, 4) + body(8, 4))), true, false, "not a render picture"},
      {file("size.nrz", zframe(head("NLRP", 2, 4, 4) + body(8, 4))), true, false, "of another size"},
      {file("kind.nrz", zframe(head("NLRP", 4, 2, 2) + body(8, 2))), true, false, "holds phases"},
      {file("kindmap.nrz", zframe(head("NLRP", 4, 2, 4) + body(8, 4))), false, false, "holds pixels"},
      {file("short.nrz", zframe(head("NLRP", 4, 2, 4) + body(7, 4))), true, false, "cut short"},
      {file("long.nrz", zframe(head("NLRP", 4, 2, 4) + body(9, 4))), true, false, "longer than its header"},
      {fifo, true, false, "not a plain file"},
      {dir, true, false, "not a plain file"},
  };
  for (const readcase& c : cases) {
    // One value more than the file holds: a reader that wrote past w x h would change it.
    std::vector<uint32_t> pixels(9, 0xABABABAB);
    std::vector<uint16_t> phases(9, 0xABAB);
    testing::internal::CaptureStderr();
    bool ok = c.pixels ? readrenderpic(c.path.c_str(), pixels.data(), 4, 2) : readrendermap(c.path.c_str(), phases.data(), 4, 2);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ok, c.ok) << c.path;
    EXPECT_EQ(pixels[8], 0xABABABABu) << c.path;
    EXPECT_EQ(phases[8], 0xABAB) << c.path;
    // The check decodes the same way without keeping the values.
    std::string line;
    EXPECT_EQ(checkrenderfile(c.path.c_str(), 4, 2, c.pixels ? 4 : 2, &line), c.ok) << c.path;
    if (c.ok) {
      EXPECT_EQ(c.pixels ? pixels[0] : phases[0], c.pixels ? 0x11111111u : 0x1111u);
    } else {
      EXPECT_NE(said.find(c.says), std::string::npos) << c.path << ": " << said;
      EXPECT_NE(said.find(c.path), std::string::npos) << said;
      EXPECT_EQ(line, said);
    }
  }
}

TEST(renderpicwriter, writesWhatTheReaderReadsBackAndSaysWhyItCannot) {
  const std::string dir = testfolder();
  // Larger than the reader's and writer's chunks, so that both go through several.
  const int32_t w = 1000, h = 700;
  std::vector<uint32_t> pixels(size_t(w) * h);
  for (size_t i = 0; i < pixels.size(); i++) pixels[i] = uint32_t(i * 2654435761u) & 0xFFFFFFu;
  std::string why;
  const std::string path = dir + "/many.nrz";
  ASSERT_TRUE(writerenderfile(path.c_str(), pixels.data(), w, h, 4, 4, why)) << why;
  std::vector<uint32_t> back(pixels.size());
  ASSERT_TRUE(readrenderpic(path.c_str(), back.data(), w, h));
  EXPECT_EQ(back, pixels);
  EXPECT_TRUE(checkrenderfile(path.c_str(), w, h, 4));
  EXPECT_FALSE(writerenderfile((dir + "/no/such/folder.nrz").c_str(), pixels.data(), w, h, 4, 1, why));
  EXPECT_EQ(why, std::strerror(ENOENT));
}

}  // namespace
