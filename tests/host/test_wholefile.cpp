// Tests of whole-or-absent files: a file is either the whole new one or what was there before, and a
// symlink at its name is replaced, never written through.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/wholefile.h"
#include "tests/support/runcapture.h"

namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every name in folder, to see that no temporary file stayed behind.
int countnames(const fs::path& folder) {
  int n = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) n++;
  return n;
}

bool save(const fs::path& path, const std::string& text) { return savewholefile(path.string(), text.data(), text.size()); }

TEST(wholefile, replacesTheNameWholeAndNeverWritesThroughIt) {
  const fs::path folder = testfolder();
  const fs::path outside = folder / "outside.txt";
  ASSERT_TRUE(writefilebytes(outside.string(), "outside"));
  fs::create_directory(folder / "data");
  const fs::path data = folder / "data";
  ASSERT_TRUE(writefilebytes((data / "old.bmp").string(), "old contents, longer than the new"));
  fs::create_symlink(outside, data / "link.bmp");
  fs::create_directory(data / "folder.bmp");

  const struct {
    const char* name;
    bool saved;
    const char* after;  // what the name holds afterwards (null: a folder still)
  } cases[] = {
      {"new.bmp", true, "new"},
      {"old.bmp", true, "new"},
      {"link.bmp", true, "new"},
      {"folder.bmp", false, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(save(data / c.name, "new"), c.saved) << c.name;
    if (c.after) {
      EXPECT_FALSE(fs::is_symlink(data / c.name)) << c.name;
      EXPECT_EQ(contents(data / c.name), c.after) << c.name;
    } else {
      EXPECT_TRUE(fs::is_directory(data / c.name)) << c.name;
    }
  }
  EXPECT_EQ(contents(outside), "outside");
  EXPECT_EQ(countnames(data), 4);  // new, old, link, folder: no temporary file left
  EXPECT_FALSE(save(folder / "nofolder" / "x.bmp", "new"));
  // A new file gets the permissions of any new file (mkstemp's 0600 widened by the umask).
  const mode_t mask = umask(022);
  umask(mask);
  EXPECT_EQ(fs::status(data / "new.bmp").permissions(), fs::perms(0666 & ~mask));
  fs::remove_all(folder);
}

TEST(wholefile, aWriteCutShortLeavesTheEarlierFile) {
  const fs::path folder = testfolder();
  const fs::path path = folder / "lava.bmp";
  ASSERT_TRUE(writefilebytes(path.string(), "the earlier file"));
  // In a child limited to 4096-byte files, as on a full disk: the write of 192056 bytes fails.
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::string big(192056, '\7');
    _exit(save(path, big) ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(contents(path), "the earlier file");
  EXPECT_EQ(countnames(folder), 1);
  fs::remove_all(folder);
}

// Written in pieces, the name keeps the earlier file until the close; an abort keeps it for good.
TEST(wholefile, aStreamedFileAppearsOnlyAtItsClose) {
  const fs::path folder = testfolder();
  const fs::path path = folder / "audio.wav";
  ASSERT_TRUE(writefilebytes(path.string(), "earlier"));
  for (const bool finish : {false, true}) {
    wholefile f;
    ASSERT_TRUE(wholefileopen(f, path.string()));
    EXPECT_TRUE(wholefilewrite(f, "HEADER", 6));
    EXPECT_TRUE(wholefilewrite(f, " and the body", 13));
    EXPECT_TRUE(wholefilewriteat(f, 0, "header", 6));
    EXPECT_EQ(contents(path), "earlier");
    EXPECT_EQ(countnames(folder), 2);
    if (finish) {
      EXPECT_TRUE(wholefileclose(f));
      EXPECT_EQ(contents(path), "header and the body");
    } else {
      wholefileabort(f);
      EXPECT_FALSE(wholefileclose(f));
      EXPECT_EQ(contents(path), "earlier");
    }
    EXPECT_EQ(countnames(folder), 1);
  }
  fs::remove_all(folder);
}

}  // namespace
