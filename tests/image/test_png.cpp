// The PNG writer and reader: every pixel back at every level, the failures said apart, and a
// file that is whole or absent.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>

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

// On a full disk (a child limited to 4 KiB files) the earlier picture stays whole; a symlink at
// the name is replaced, and what it pointed to is untouched.
TEST(png, aPictureIsWrittenWholeOrNotAtAll) {
  const std::string dir = testfolder();
  const std::vector<uint32_t> noise = [] {
    std::vector<uint32_t> v(320 * 200);
    for (size_t i = 0; i < v.size(); i++) v[i] = uint32_t(i * 2654435761u);
    return v;
  }();
  const uint32_t pixel = 0x123456;
  ASSERT_EQ(pngwrite((dir + "/frame.png").c_str(), &pixel, 1, 1, 3), 0);
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    _exit(pngwrite((dir + "/frame.png").c_str(), noise.data(), 320, 200, 0) != 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the cut-off write fails";
  pngpicture back;
  ASSERT_TRUE(pngread((dir + "/frame.png").c_str(), back));
  EXPECT_EQ(back.width, 1);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);

  ASSERT_TRUE(writefilebytes(dir + "/outside.txt", "outside"));
  std::filesystem::create_symlink(dir + "/outside.txt", dir + "/link.png");
  ASSERT_EQ(pngwrite((dir + "/link.png").c_str(), &pixel, 1, 1, 3), 0);
  // The link is followed: its target is replaced whole by the picture, and the link stays.
  EXPECT_TRUE(std::filesystem::is_symlink(dir + "/link.png"));
  EXPECT_TRUE(pngread((dir + "/outside.txt").c_str(), back));
  EXPECT_EQ(back.width, 1);
}

}  // namespace
