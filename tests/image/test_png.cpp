// The PNG writer and reader: every pixel back at every level, and the failures said apart.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "image/png.h"
#include "tests/support/runcapture.h"

namespace {

TEST(png, everyPixelComesBackAtEveryLevelAndWidth) {
  const std::string dir = testfolder();
  for (int32_t width : {1, 7, 320, 2000}) {
    const int32_t height = 3;
    std::vector<uint32_t> pic(size_t(width) * height);
    // The top byte is dropped: it must not reach the file.
    for (size_t i = 0; i < pic.size(); i++) pic[i] = uint32_t(i * 2654435761u);
    for (int32_t level : {0, 3, 9, pngdefaultlevel}) {
      SCOPED_TRACE(std::to_string(width) + " wide, level " + std::to_string(level));
      const std::string path = dir + "/p.png";
      ASSERT_EQ(pngwrite(path.c_str(), pic.data(), width, height, level), 0);
      pngpicture back;
      ASSERT_TRUE(pngread(path.c_str(), back));
      EXPECT_EQ(back.width, width);
      EXPECT_EQ(back.height, height);
      for (size_t i = 0; i < pic.size(); i++) ASSERT_EQ(back.rgb[i], pic[i] & 0xFFFFFF) << i;
    }
  }
}

TEST(png, failuresSayWhyAndReadNothing) {
  const std::string dir = testfolder();
  const uint32_t pixel = 0x123456;
  EXPECT_EQ(pngwrite((dir + "/no/such/folder/a.png").c_str(), &pixel, 1, 1, 3), ENOENT);
  EXPECT_EQ(pngwrite((dir + "/a.png").c_str(), &pixel, 0, 1, 3), pngfailed);
  EXPECT_EQ(pngwrite((dir + "/a.png").c_str(), &pixel, 1, -1, 3), pngfailed);
  pngpicture pic;
  EXPECT_FALSE(pngread((dir + "/missing.png").c_str(), pic));
  ASSERT_TRUE(writefilebytes(dir + "/text.png", "not a picture"));
  EXPECT_FALSE(pngread((dir + "/text.png").c_str(), pic));
  EXPECT_EQ(pic.width, 0);
  EXPECT_TRUE(pic.rgb.empty());
  // A file cut in its pixel data is refused too.
  ASSERT_EQ(pngwrite((dir + "/whole.png").c_str(), std::vector<uint32_t>(64 * 64, 7).data(), 64, 64, 0), 0);
  pngpicture whole;
  ASSERT_TRUE(pngread((dir + "/whole.png").c_str(), whole));
  std::FILE* f = std::fopen((dir + "/whole.png").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<char> bytes(200);
  bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
  std::fclose(f);
  ASSERT_TRUE(writefilebytes(dir + "/cut.png", std::string_view(bytes.data(), bytes.size())));
  EXPECT_FALSE(pngread((dir + "/cut.png").c_str(), pic));
}

}  // namespace
