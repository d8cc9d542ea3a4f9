// Tests of the forge's file writing: a file is either the whole new one or what was there before,
// and a symlink at its name is replaced, never written through.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "forge/lib/objwriter.h"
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

forgebytes bytesof(const std::string& text) { return forgebytes(text.begin(), text.end()); }

TEST(savebytes, replacesTheNameWholeAndNeverWritesThroughIt) {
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
    EXPECT_EQ(savebytes((data / c.name).c_str(), bytesof("new")), c.saved) << c.name;
    if (c.after) {
      EXPECT_FALSE(fs::is_symlink(data / c.name)) << c.name;
      EXPECT_EQ(contents(data / c.name), c.after) << c.name;
    } else {
      EXPECT_TRUE(fs::is_directory(data / c.name)) << c.name;
    }
  }
  EXPECT_EQ(contents(outside), "outside");
  EXPECT_EQ(countnames(data), 4);  // new, old, link, folder: no temporary file left
  EXPECT_FALSE(savebytes((folder / "nofolder" / "x.bmp").c_str(), bytesof("new")));
  // A new file gets the permissions of any new file (mkstemp's 0600 widened by the umask).
  const mode_t mask = umask(022);
  umask(mask);
  EXPECT_EQ(fs::status(data / "new.bmp").permissions(), fs::perms(0666 & ~mask));
  fs::remove_all(folder);
}

TEST(savebytes, aWriteCutShortLeavesTheEarlierFile) {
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
    _exit(savebytes(path.c_str(), forgebytes(192056, 7)) ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(contents(path), "the earlier file");
  EXPECT_EQ(countnames(folder), 1);
  fs::remove_all(folder);
}

}  // namespace
