// Tests of build/nordlys-vmode as a user runs it: which configurations it writes, which it refuses
// and why, what --list says plays, and a standard output that cannot be written.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/runcapture.h"

namespace {

namespace fs = std::filesystem;

// Follows the /proc link to the running test binary and climbs two levels, so a binary at
// /b/tests/t gives /b/nordlys-vmode. The path comes out absolute, which runtool needs because its
// shell changes folder before starting the tool.
std::string toolpath() {
  return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "nordlys-vmode").string();
}

struct runresult {
  int status;
  std::string out;  // standard output and standard error
};

// The shell enters folder first, so a vmode.cfg written to the current folder lands where
// written() looks. The paths are quoted as single words; arguments is left bare so that the shell
// splits "640x400x16 --double" in two and an empty string passes no argument at all.
runresult runtool(const std::string& folder, const std::string& arguments) {
  const std::string command = "cd '" + folder + "' && '" + toolpath() + "' " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {-1, ""};
  std::string out;
  char chunk[4096];
  for (size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
  const int status = pclose(pipe);
  // pclose returns a wait status, not an exit code. A shell that did not exit normally becomes -1,
  // which matches none of the expected statuses.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// Builds the expected file: four 32-bit fields and one doubling byte, 17 bytes in all.
std::string cfgbytes(int32_t mode, int32_t w, int32_t h, int32_t bpp, uint8_t doubling) {
  std::string b;
  for (int32_t v : {mode, w, h, bpp}) {
    // Shifting byte by byte fixes the order as little-endian whatever the host uses: 0x120 becomes
    // 20 01 00 00.
    for (int i = 0; i < 4; i++) b += char(uint32_t(v) >> (8 * i));
  }
  return b + char(doubling);
}

class vmodetool : public testing::Test {
 protected:
  void SetUp() override {
    // A skip here returns before folder is set, and gtest still calls TearDown, hence the empty
    // check there.
    if (!fs::exists(toolpath())) GTEST_SKIP() << "nordlys-vmode is not built";
    folder = testfolder();
  }
  void TearDown() override {
    if (!folder.empty()) fs::remove_all(folder);
  }
  // A missing file reads as "(none)", distinct from an empty file, which reads as an empty string.
  std::string written() {
    std::ifstream in(folder + "/vmode.cfg", std::ios::binary);
    if (!in) return "(none)";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::string folder;
};

// With --double the file keeps the screen size and sets the last byte, while the picture is
// rendered at half each way: 640x400 renders at 320x200 and is accepted, 320x200 would render at
// 160x100 and is refused.
TEST_F(vmodetool, writesWhatTheDemoPlaysAndRefusesTheRestWithTheReason) {
  const struct {
    const char* arguments;
    int status;
    std::string file;     // vmode.cfg afterwards
    const char* message;  // part of what it says
  } cases[] = {
      {"320x200x32", 0, cfgbytes(0x120, 320, 200, 32, 0), "vmode.cfg: mode 0x120, 320x200x32\n"},
      {"vga", 0, cfgbytes(0x13, 320, 200, 8, 0), "mode 0x13"},
      {"VGA", 0, cfgbytes(0x13, 320, 200, 8, 0), "mode 0x13"},
      {"320X200X32", 0, cfgbytes(0x120, 320, 200, 32, 0), "mode 0x120"},
      {"0x10E", 0, cfgbytes(0x10E, 320, 200, 16, 0), "320x200x16"},
      {"270", 0, cfgbytes(0x10E, 320, 200, 16, 0), "320x200x16"},
      {"640x400x16 --double", 0, cfgbytes(0x141, 640, 400, 16, 1), "doubled from 320x200"},
      {"640x480x16", 1, "(none)", "the demo's exact show does not play 640x480x16: it would render at 640x480"},
      {"640x400x32", 1, "(none)", "it would render at 640x400, and the show is laid out for 320x200"},
      {"320x200x32 --double", 1, "(none)", "it would render at 160x100"},
      {"vga --double", 1, "(none)", "--force writes it anyway"},
      {"640x480x16 --force", 0, cfgbytes(0x111, 640, 480, 16, 0), "written as asked; the demo's exact show does not play"},
      {"640x480", 1, "(none)", "640x480 names no depth: add one, e.g. 640x480x32"},
      {"0x102", 1, "(none)", "mode 0x102 (800x600x4) has no linear framebuffer"},
      {"1000x1000x32", 1, "(none)", "the display has no mode 1000x1000x32"},
      {"", 1, "(none)", "name a mode"},
  };
  for (const auto& c : cases) {
    // Without this, the file of an earlier accepted case would still be there when a refusal
    // expects "(none)".
    fs::remove(folder + "/vmode.cfg");
    const runresult r = runtool(folder, c.arguments);
    EXPECT_EQ(r.status, c.status) << c.arguments << "\n" << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.arguments << "\n" << r.out;
    EXPECT_EQ(written(), c.file) << c.arguments;
  }
}

// All 17 bytes are compared, so a refusal that had already truncated or partly rewritten the file
// would show.
TEST_F(vmodetool, aRefusalLeavesAnEarlierFileAsItWas) {
  ASSERT_TRUE(writefilebytes(folder + "/vmode.cfg", cfgbytes(0x120, 320, 200, 32, 0)));
  EXPECT_EQ(runtool(folder, "800x600x32").status, 1);
  EXPECT_EQ(written(), cfgbytes(0x120, 320, 200, 32, 0));
}

TEST_F(vmodetool, theListMarksWhichModesPlay) {
  const runresult r = runtool(folder, "--list");
  ASSERT_EQ(r.status, 0) << r.out;
  const struct {
    const char* line;
  } rows[] = {
      {"vga           0x13   yes            320x200"},
      {"320x200x32    0x120  yes            own number"},
      {"320x200x15    0x10D  yes            standard VESA"},
      {"640x400x8     0x100  with --double  standard VESA"},
      {"640x400x32    0x143  with --double  own number"},
      {"640x480x16    0x111  no             standard VESA"},
      {"320x240x32    0x134  no             own number"},
      {"800x600x4     0x102  no             no linear framebuffer: refused"},
  };
  // The spaces between columns are part of each expected row, so a change to the list's layout
  // must be made here as well.
  for (const auto& row : rows) EXPECT_NE(r.out.find(row.line), std::string::npos) << row.line << "\n" << r.out;
}

TEST_F(vmodetool, aStandardOutputThatCannotBeWrittenIsStatusOne) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  for (const char* arguments : {"--list", "320x200x32"}) {
    // The order of the redirections matters: standard error is first joined to the pipe, then
    // standard output alone moves to /dev/full, where writes fail for lack of space. The other way
    // round the message would be lost too.
    const std::string command = "cd '" + folder + "' && '" + toolpath() + "' " + arguments + " 2>&1 >/dev/full";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string said;
    char chunk[512];
    for (size_t n; (n = fread(chunk, 1, sizeof chunk, pipe)) > 0;) said.append(chunk, n);
    const int status = pclose(pipe);
    EXPECT_EQ(WEXITSTATUS(status), 1) << arguments;
    // Compared whole, so the complaint must be the one thing written to standard error.
    EXPECT_EQ(said, "nordlys-vmode: cannot write the standard output (No space left on device)\n") << arguments;
  }
}

}  // namespace
