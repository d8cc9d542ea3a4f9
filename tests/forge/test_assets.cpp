// Tests of the forge's asset set: complete, sized as the demo reads it, the same bytes every run,
// every picture read back through the demo's BMP reader, and the properties the scenes rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "forge/assets.h"
#include "forge/gen/pictures.h"
#include "image/bmp.h"
#include "tests/support/runcapture.h"
#include "video/video.h"
#include "video/vmode.h"

namespace {

std::vector<uint8_t> filebytes(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The set is written once for the whole suite.
class forgedset : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir = new std::string(testfolder() + "/data");
    ASSERT_TRUE(writevisuals(*dir));
  }
  static void TearDownTestSuite() {
    std::filesystem::remove_all(*dir);
    delete dir;
  }
  static std::vector<uint32_t> readback(const char* name, int w, int h) {
    static std::vector<uint8_t> buffer(263172);
    std::string path = *dir + "/" + name;
    EXPECT_EQ(readbmp(path.c_str(), buffer.data(), buffer.size()), 0) << name;
    std::vector<uint32_t> pic(static_cast<size_t>(w) * h);
    bmptopic(buffer.data(), pic.data(), w, h);
    return pic;
  }
  static std::string* dir;
};
std::string* forgedset::dir = nullptr;

struct expectedfile {
  const char* name;
  size_t size;
};
constexpr size_t texturebmp = 54 + 256 * 256 * 3 + 2, screenbmp = 54 + 320 * 200 * 3 + 2, tallbmp = 54 + 320 * 240 * 3 + 2;
// Every file the demo opens, with the size it reads it at.
constexpr expectedfile demofiles[] = {
    {"lava.bmp", texturebmp},    {"caltex5.bmp", texturebmp}, {"caltex2.bmp", texturebmp}, {"metal1.bmp", texturebmp},
    {"blured.bmp", texturebmp},  {"nogsf.bmp", texturebmp},   {"flare2.bmp", texturebmp},  {"flare32.bmp", texturebmp},
    {"flare.bmp", texturebmp},   {"anus.bmp", tallbmp},       {"voxlh.bmp", texturebmp},   {"sos4.bmp", screenbmp},
    {"dekor.bmp", screenbmp},    {"quis.bmp", screenbmp},     {"allah.bmp", screenbmp},    {"jen1.bmp", tallbmp},
    {"balle.bmp", screenbmp},    {"balle3f.bmp", screenbmp},  {"balle4.bmp", screenbmp},   {"love1.bmp", screenbmp},
    {"love2.bmp", screenbmp},    {"love3.bmp", screenbmp},    {"cpix.hei", 64000},         {"cpix.yo", 64000},
    {"lava2.bmp", texturebmp},   {"nogsf32.bmp", tallbmp},    {"grimmy.bmp", tallbmp},     {"jen2.bmp", tallbmp},
    {"jen3.bmp", tallbmp},       {"bah.bmp", texturebmp},     {"dhcp1.bmp", screenbmp},    {"dhcp2.bmp", screenbmp},
    {"vmode.cfg", 17}};
constexpr const char* objectfiles[] = {"bally.32d", "bally.tja", "yo.32d", "yo.tja", "str.32d", "str.tja", "yoman.32d", "yoman.tja"};

TEST_F(forgedset, writesEveryFileTheDemoReadsAtItsSize) {
  for (const expectedfile& f : demofiles) {
    std::filesystem::path p = std::filesystem::path(*dir) / f.name;
    ASSERT_TRUE(std::filesystem::exists(p)) << f.name;
    EXPECT_EQ(std::filesystem::file_size(p), f.size) << f.name;
  }
  for (const char* name : objectfiles) EXPECT_GT(std::filesystem::file_size(std::filesystem::path(*dir) / name), 13u) << name;
  EXPECT_EQ(pictureassets().size(), 30u);
}

TEST_F(forgedset, bmpHeadersDeclarePixelDataPlusTwoBytes) {
  for (const pictureasset& p : pictureassets()) {
    std::vector<uint8_t> b = filebytes(std::filesystem::path(*dir) / p.name);
    ASSERT_GE(b.size(), 54u) << p.name;
    EXPECT_EQ(b[0], 'B');
    EXPECT_EQ(b[1], 'M');
    EXPECT_EQ(le32(b, 2), b.size()) << p.name;  // declared size is the real size
    EXPECT_EQ(le32(b, 10), 54u) << p.name;
    EXPECT_EQ(le32(b, 2) - le32(b, 10) - 2, static_cast<uint32_t>(p.w * p.h * 3)) << p.name;
    EXPECT_EQ(static_cast<int>(le32(b, 18)), p.w);
    EXPECT_EQ(static_cast<int>(le32(b, 22)), p.h);
    EXPECT_EQ(b[28], 24) << p.name;
  }
}

TEST_F(forgedset, everyPictureReadsBackToThePixelsDrawn) {
  // A fresh make() against the file of the earlier run: also shows the makers repeat themselves.
  for (const pictureasset& p : pictureassets()) {
    std::vector<uint32_t> drawn = packcanvas(p.make());
    EXPECT_EQ(readback(p.name, p.w, p.h), drawn) << p.name;
  }
}

TEST_F(forgedset, secondRunWritesTheSameBytes) {
  std::string again = testfolder() + "/again";
  ASSERT_TRUE(writevisuals(again));
  size_t compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(*dir)) {
    std::filesystem::path twin = std::filesystem::path(again) / entry.path().filename();
    ASSERT_TRUE(std::filesystem::exists(twin)) << twin;
    EXPECT_TRUE(filebytes(entry.path()) == filebytes(twin)) << entry.path().filename();
    ++compared;
  }
  EXPECT_EQ(compared, 30u + 2u + 8u + 1u);
  std::filesystem::remove_all(again);
}

TEST_F(forgedset, vmodeCfgNamesThe32BitModeAt320x200) {
  std::string path = *dir + "/vmode.cfg";
  ASSERT_EQ(readvmodecfg(path.c_str()), 0);
  EXPECT_EQ(mode, 0x120);
  EXPECT_EQ(screenxres, 320);
  EXPECT_EQ(screenyres, 200);
  EXPECT_EQ(bpp, 32);
  EXPECT_NE(pixeldoubling, 1);
}

TEST(forgewriter, reportsAFolderThatCannotBeMade) {
  std::string blocker = testfolder() + "/file";
  ASSERT_TRUE(writefilebytes(blocker, "x"));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(writevisuals(blocker + "/data"));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("nordlys-forge: cannot"), std::string::npos);
}

// Channels of a packed pixel.
int red(uint32_t p) { return static_cast<int>(p >> 16 & 255); }
int green(uint32_t p) { return static_cast<int>(p >> 8 & 255); }
int blue(uint32_t p) { return static_cast<int>(p & 255); }
int brightest(uint32_t p) { return std::max({red(p), green(p), blue(p)}); }

TEST_F(forgedset, overlaysAreColourKeyed) {
  // The overlay copies a pixel only when all three channels are non-zero: drawn pixels must have
  // them all, the rest must be exactly 0, and the word must cover a fair part of the picture.
  for (const char* name : {"love1.bmp", "love2.bmp", "love3.bmp", "balle.bmp", "balle4.bmp", "balle3f.bmp"}) {
    std::vector<uint32_t> pic = readback(name, 320, 200);
    size_t drawn = 0, halfkeyed = 0;
    for (uint32_t p : pic) {
      bool any = p != 0, all = red(p) && green(p) && blue(p);
      drawn += all;
      halfkeyed += any && !all;
    }
    EXPECT_EQ(halfkeyed, 0u) << name;
    EXPECT_GT(drawn, pic.size() / 20) << name;
    EXPECT_LT(drawn, pic.size() / 2) << name;
  }
}

TEST_F(forgedset, glowsAndLensImagesFadeToBlackInsideTheEdges) {
  for (const char* name : {"flare2.bmp", "flare32.bmp", "flare.bmp"}) {
    std::vector<uint32_t> tex = readback(name, 256, 256);
    int edge = 0;
    for (int y = 0; y < 256; ++y)
      for (int x = 0; x < 256; ++x)
        if (x < 12 || x >= 244 || y < 12 || y >= 244) edge = std::max(edge, brightest(tex[y * 256 + x]));
    EXPECT_EQ(edge, 0) << name;
  }
  // The glow is brightest at its centre; the lens disc stays dim.
  EXPECT_GE(brightest(readback("flare2.bmp", 256, 256)[128 * 256 + 128]), 250);
  std::vector<uint32_t> disc = readback("flare.bmp", 256, 256);
  EXPECT_LT(brightest(*std::max_element(disc.begin(), disc.end(), [](uint32_t a, uint32_t b) { return brightest(a) < brightest(b); })), 96);
}

TEST_F(forgedset, addedPicturesAreMostlyBlack) {
  for (const pictureasset& p : pictureassets()) {
    std::string n = p.name;
    if (n != "anus.bmp" && n != "dekor.bmp" && n != "grimmy.bmp") continue;
    std::vector<uint32_t> pic = readback(p.name, p.w, p.h);
    size_t dark = std::count_if(pic.begin(), pic.end(), [](uint32_t px) { return brightest(px) < 16; });
    EXPECT_GT(dark, pic.size() * 6 / 10) << n;
    EXPECT_LT(dark, pic.size()) << n;
  }
}

TEST_F(forgedset, trailMasksKeepTrailsMostOfTheFrame) {
  // mulmask multiplies by blue / 256 every frame: a mean well above 128 keeps trails visible.
  for (const pictureasset& p : pictureassets()) {
    std::string n = p.name;
    if (n != "voxlh.bmp" && n != "allah.bmp") continue;
    std::vector<uint32_t> pic = readback(p.name, p.w, p.h);
    double sum = 0;
    int top = 0;
    for (uint32_t px : pic) {
      sum += blue(px);
      top = std::max(top, blue(px));
    }
    EXPECT_GT(sum / static_cast<double>(pic.size()), 170.0) << n;
    EXPECT_EQ(top, 255) << n;
  }
}

TEST_F(forgedset, texturesTileAcrossTheirEdges) {
  // The step across the wrap (column 255 to 0, row 255 to 0) is no larger than a typical step
  // inside the texture.
  for (const char* name : {"lava.bmp", "caltex2.bmp", "caltex5.bmp", "metal1.bmp", "nogsf.bmp", "bah.bmp", "blured.bmp", "lava2.bmp"}) {
    std::vector<uint32_t> t = readback(name, 256, 256);
    auto step = [&](int x0, int y0, int x1, int y1) {
      uint32_t a = t[y0 * 256 + x0], b = t[y1 * 256 + x1];
      return std::abs(red(a) - red(b)) + std::abs(green(a) - green(b)) + std::abs(blue(a) - blue(b));
    };
    double inside = 0, seam = 0;
    for (int i = 0; i < 256; ++i) {
      for (int k = 0; k < 255; ++k) inside += step(k, i, k + 1, i) + step(i, k, i, k + 1);
      seam += step(255, i, 0, i) + step(i, 255, i, 0);
    }
    inside /= 255.0;  // the mean over all 255 inner lines, as one line's worth
    EXPECT_LE(seam, inside * 1.5 + 256.0) << name;
  }
}

}  // namespace
