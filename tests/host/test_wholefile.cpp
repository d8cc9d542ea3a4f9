// Tests of whole-or-absent files: a file is either the whole new one or what was there before; a
// symlink at its name is followed and its target replaced whole; devices and pipes are written
// through, never replaced.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <sys/stat.h>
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

TEST(wholefile, replacesTheNameWholeAndFollowsLinks) {
  const fs::path folder = testfolder();
  const fs::path outside = folder / "outside.txt";
  ASSERT_TRUE(writefilebytes(outside.string(), "outside"));
  fs::create_directory(folder / "data");
  const fs::path data = folder / "data";
  ASSERT_TRUE(writefilebytes((data / "old.bmp").string(), "old contents, longer than the new"));
  fs::create_symlink(outside, data / "link.bmp");
  fs::create_directory(data / "folder.bmp");

  fs::create_symlink("dangling.bmp", data / "dangle.bmp");
  fs::create_symlink("loop.bmp", data / "loop.bmp");

  const struct {
    const char* name;
    bool saved;
    const char* after;  // what the name holds afterwards (null: a folder still)
    bool link;          // the name is still a symbolic link
  } cases[] = {
      {"new.bmp", true, "new", false},
      {"old.bmp", true, "new", false},
      {"link.bmp", true, "new", true},
      {"dangle.bmp", true, "new", true},
      {"folder.bmp", false, nullptr, false},
      {"loop.bmp", false, nullptr, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(save(data / c.name, "new"), c.saved) << c.name;
    EXPECT_EQ(fs::is_symlink(data / c.name), c.link) << c.name;
    if (c.after) {
      EXPECT_EQ(contents(data / c.name), c.after) << c.name;
    } else if (!c.link) {
      EXPECT_TRUE(fs::is_directory(data / c.name)) << c.name;
    }
  }
  EXPECT_EQ(contents(outside), "new");  // the link's target, replaced whole
  EXPECT_EQ(contents(data / "dangling.bmp"), "new");
  EXPECT_EQ(countnames(data), 7);  // new, old, 2 links and a target, folder, loop: nothing temporary
  EXPECT_FALSE(save(folder / "nofolder" / "x.bmp", "new"));
  // A new file gets the permissions of any new file (mkstemp's 0600 widened by the umask).
  const mode_t mask = umask(022);
  umask(mask);
  EXPECT_EQ(fs::status(data / "new.bmp").permissions(), fs::perms(0666 & ~mask));
  fs::remove_all(folder);
}

TEST(wholefile, devicesAndPipesAreWrittenThroughNeverReplaced) {
  const fs::path folder = testfolder();
  // /dev/null takes the bytes and stays the device.
  EXPECT_TRUE(savewholefile("/dev/null", "bytes", 5));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_FALSE(wholefileplain("/dev/null"));
  EXPECT_TRUE(wholefileplain((folder / "absent.png").string()));
  // A full device reports its reason.
  if (fs::exists("/dev/full")) {
    errno = 0;
    EXPECT_FALSE(savewholefile("/dev/full", "bytes", 5));
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
  }
  // A pipe without a reader is refused at once instead of blocking; with one it is written through.
  const fs::path fifo = folder / "pipe";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  errno = 0;
  EXPECT_FALSE(savewholefile(fifo.string(), "bytes", 5));
  EXPECT_EQ(errno, ENXIO);
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(savewholefile(fifo.string(), "bytes", 5));
  char got[8] = {};
  EXPECT_EQ(read(reader, got, sizeof got), 5);
  close(reader);
  EXPECT_TRUE(fs::is_fifo(fifo));
  // An anonymous pipe named through /proc (as /dev/stdout names standard output) is written through.
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  EXPECT_TRUE(savewholefile("/proc/self/fd/" + std::to_string(ends[1]), "piped", 5));
  EXPECT_EQ(read(ends[0], got, sizeof got), 5);
  close(ends[0]);
  close(ends[1]);
  fs::remove_all(folder);
}

TEST(wholefile, leftoversOfAGoneProcessAreRemovedAtTheNextOpen) {
  const fs::path folder = testfolder();
  // A child that dies leaves a name with its process number; a live process's file stays.
  const pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  waitpid(child, nullptr, 0);
  const fs::path gone = folder / (".out.png." + std::to_string(child) + ".AbC123");
  const fs::path live = folder / (".out.png." + std::to_string(getpid()) + ".XyZ789");
  const fs::path other = folder / (".other.png." + std::to_string(child) + ".AbC123");
  for (const fs::path& p : {gone, live, other}) ASSERT_TRUE(writefilebytes(p.string(), "part"));
  EXPECT_TRUE(save(folder / "out.png", "new"));
  EXPECT_FALSE(fs::exists(gone));
  EXPECT_TRUE(fs::exists(live));
  EXPECT_TRUE(fs::exists(other));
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
