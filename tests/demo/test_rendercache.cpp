// Tests of the user's cache of render sets: which folder it is, the two sizes used last kept (never
// one in use elsewhere or being made), a damaged or blocking set found at the start and made
// again, or refused where another run holds it; list and clean.
#include "demo/rendercache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "forge/gen/renderset.h"
#include "tests/support/runcapture.h"

namespace {

namespace fs = std::filesystem;

TEST(rendercache, folderFollowsXdgCacheHomeWhenAbsoluteElseHome) {
  const struct {
    const char* xdg;
    const char* home;
    const char* want;
  } cases[] = {
      {"/c", "/h", "/c/nordlys"},
      {nullptr, "/h", "/h/.cache/nordlys"},
      {"", "/h", "/h/.cache/nordlys"},
      {"relative/cache", "/h", "/h/.cache/nordlys"},
      {nullptr, nullptr, ""},
      {"relative", "also/relative", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cachefolderfor(c.xdg, c.home), c.want) << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
  }
}

// A held set, as another run holds it: a shared lock on its folder.
struct otherrun {
  int fd;
  explicit otherrun(const std::string& dir) : fd(open(dir.c_str(), O_RDONLY | O_DIRECTORY)) { flock(fd, LOCK_SH); }
  ~otherrun() { close(fd); }
};

std::string opened(const std::string& folder, int32_t w, int32_t h, std::string* err = nullptr) {
  std::string dir;
  const capturedrun r = runcapturing([&] { dir = openrenderset(folder, w, h, nullptr); });
  if (err) *err = r.err;
  return dir;
}

void setused(const std::string& dir, int64_t secondsago) {
  fs::last_write_time(dir, fs::file_time_type::clock::now() - std::chrono::seconds(secondsago));
}

TEST(rendercache, keepsTheTwoSizesUsedLastButNeverOneInUseOrBeingMade) {
  const std::string folder = testfolder();
  const std::string a = opened(folder, 268, 200), b = opened(folder, 270, 200);
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  closerenderset();
  setused(a, 300);
  setused(b, 200);
  // A third size: the older of the others goes.
  const std::string c = opened(folder, 272, 200);
  closerenderset();
  EXPECT_FALSE(fs::exists(a));
  EXPECT_TRUE(fs::exists(b));
  EXPECT_TRUE(fs::exists(c));
  // Reopening a kept set makes nothing and so removes nothing; it is now the one used last.
  setused(b, 200);
  setused(c, 100);
  EXPECT_EQ(opened(folder, 270, 200), b);
  closerenderset();
  EXPECT_TRUE(fs::exists(c));
  // A set another run holds stays, as does one being made; the older unheld one goes.
  setused(b, 300);
  setused(c, 200);
  const std::string d = opened(folder, 274, 200);
  setused(d, 100);
  closerenderset();
  // Kept now: d (used last) and c. Another run holds b's size again (made anew) and a maker works.
  const std::string making = folder + "/render/." + fs::path(rendersetdir(folder, 276, 200)).filename().string() +
                             ".making-" + std::to_string(getpid());
  fs::create_directories(making);
  const std::string b2 = opened(folder, 270, 200);
  ASSERT_FALSE(b2.empty());
  closerenderset();
  {
    otherrun holder(b2);
    setused(b2, 400);
    opened(folder, 278, 200);
    closerenderset();
    EXPECT_TRUE(fs::exists(b2)) << "held by another run";
  }
  EXPECT_TRUE(fs::exists(making));
  EXPECT_TRUE(fs::exists(rendersetdir(folder, 278, 200)));
  int sets = 0;
  for (const auto& e : fs::directory_iterator(folder + "/render")) sets += e.path().filename().string()[0] != '.';
  EXPECT_EQ(sets, 3) << "the new one, the one used last before it, and the held one";
}

TEST(rendercache, aDamagedOrBlockingSetIsMadeAgainAtTheStartOrRefusedWhereAnotherRunHoldsIt) {
  const std::string folder = testfolder();
  const int32_t w = 268, h = 200;
  const std::string dir = opened(folder, w, h);
  ASSERT_FALSE(dir.empty());
  closerenderset();
  const std::string sos4 = renderitempath(dir, *findrenderitem("sos4"));
  const std::string jen3 = renderitempath(dir, *findrenderitem("jen3"));
  // The object sets' files too: an object file, a level table, a coarser level.
  const std::string objects = renderlevelpath(dir, 0, 0), table = renderpickpath(dir, 1);
  std::string level = renderlevelpath(dir, 3, 0);
  for (int32_t set = 0; set < 4; set++)
    if (fs::exists(renderlevelpath(dir, set, 1))) level = renderlevelpath(dir, set, 1);
  auto bytesof = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  auto flip = [](std::string b) {
    b[b.size() / 2] ^= 0x10;
    return b;
  };
  const std::string whole = bytesof(jen3), tablebytes = bytesof(table);
  const struct {
    const char* what;
    std::string path;
    std::string bytes;  // empty: a FIFO in its place
    const char* says;
  } cases[] = {
      {"cut short", jen3, whole.substr(0, whole.size() - 9), "cut short"},
      {"a byte changed", jen3, flip(whole), "damaged"},
      {"a FIFO", sos4, "", "not a plain file"},
      {"an object file's byte changed", objects, flip(bytesof(objects)), "damaged"},
      {"a level table cut short", table, tablebytes.substr(0, tablebytes.size() - 9), "damaged"},
      {"a FIFO for a level", level, "", "not a plain file"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(c.path);
    if (c.bytes.empty()) {
      ASSERT_EQ(mkfifo(c.path.c_str(), 0600), 0);
    } else {
      ASSERT_TRUE(writefilebytes(c.path, c.bytes));
    }
    {
      // Held by another run: refused at the start, the set left as it is.
      otherrun holder(dir);
      std::string err;
      EXPECT_EQ(opened(folder, w, h, &err), "");
      EXPECT_NE(err.find("another run uses it"), std::string::npos) << err;
      EXPECT_NE(err.find(c.says), std::string::npos) << err;
    }
    std::string err;
    EXPECT_EQ(opened(folder, w, h, &err), dir);
    closerenderset();
    // One line says so, naming the file.
    const std::string start = "nordlys: the render set in " + dir + " is damaged (" + c.path + ": ";
    const std::string end = "): making it again\n";
    EXPECT_EQ(err.rfind(start, 0), 0u) << err;
    ASSERT_GE(err.size(), end.size());
    EXPECT_EQ(err.substr(err.size() - end.size()), end) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    struct stat st {};
    ASSERT_EQ(stat(c.path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
  }
}

TEST(rendercache, listShowsWhatIsKeptAndCleanEmptiesAllButWhatOthersUse) {
  const std::string folder = testfolder();
  const std::string a = opened(folder, 268, 200), b = opened(folder, 270, 200);
  closerenderset();
  std::FILE* out = std::tmpfile();
  EXPECT_EQ(listrendercache(folder, out), 0);
  std::rewind(out);
  std::string listed;
  for (int ch; (ch = std::fgetc(out)) != EOF;) listed.push_back(char(ch));
  std::fclose(out);
  EXPECT_NE(listed.find(fs::path(a).filename().string()), std::string::npos) << listed;
  EXPECT_NE(listed.find(fs::path(b).filename().string()), std::string::npos) << listed;
  EXPECT_NE(listed.find("last used"), std::string::npos) << listed;
  EXPECT_NE(listed.find("MB  in all"), std::string::npos) << listed;
  {
    otherrun holder(b);
    const capturedrun r = runcapturing([&] { cleanrendercache(folder, stdout); });
    EXPECT_NE(r.out.find("Removed 1 render set "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("another run uses it"), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(a));
    EXPECT_TRUE(fs::exists(b));
  }
  const capturedrun r = runcapturing([&] { cleanrendercache(folder, stdout); });
  EXPECT_FALSE(fs::exists(b));
  const capturedrun empty = runcapturing([&] { listrendercache(folder, stdout); });
  EXPECT_EQ(empty.out, "No render sets in " + folder + "/render.\n");
}

}  // namespace
