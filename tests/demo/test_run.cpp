// Whole runs of the demo on the virtual clock, offscreen, with the silent output: start-up order and
// its failures, keys, a module that never ends a scene, and every scene at its music position.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "demo/assets.h"
#include "demo/entry.h"
#include "demo/script.h"
#include "engine/store.h"
#include "pc/display.h"
#include "host/host.h"
#include "host/keyboard.h"
#include "pc/timer.h"
#include "tests/demo/demofiles.h"
#include "tests/support/demorunfixture.h"
#include "video/video.h"
#include "video/vmode.h"

namespace {

// The present hook's view of a run. The hook also sees the idle refresh slots of key tests that
// came round without presenting, so presents are counted by the host (hostpresentcount).
struct runwatch {
  bool sawjen1 = false;        // the display showed jen1frame at some slot
  int32_t keyatscene = 0;      // press a key at the second slot this scene shows (0: never)
  int32_t slotsinscene = 0;
  uint64_t keyafter = 0;       // ... or once this many frames were presented (0: never)
};
runwatch watch;

void watchpresent(const uint32_t* rgb, int32_t width, int32_t height, uint64_t) {
  if (jen1frame && width == 320 && height == 200 && !watch.sawjen1) {
    bool same = true;
    for (int32_t i = 0; i < 64000 && same; i++) same = rgb[i] == (jen1frame[i] & 0xFFFFFF);
    watch.sawjen1 = same;
  }
  // The first slot of a scene may be the idle one of its first key test, before any frame.
  if (watch.keyatscene != 0 && demoscene == watch.keyatscene && ++watch.slotsinscene >= 2) pckeypress();
  // Called before the host counts this present.
  if (watch.keyafter != 0 && hostpresentcount() + 1 >= watch.keyafter) pckeypress();
}

class demorun : public demorunfixture {
 protected:
  void SetUp() override {
    demorunfixture::SetUp();
    watch = {};
    hostonpresent(watchpresent);
  }
  void files(const demofilesetup& setup = {}) {
    ASSERT_TRUE(writedemofiles(folder, setup));
    std::filesystem::current_path(folder);
  }
  void remove(const char* name) { std::filesystem::remove(folder + "/" + name); }
};

// The design's line on standard output stays; one on standard error names the file and the reason,
// which is not always "not found" (a symlink loop stands in for a file the user may not read: the
// tests run as root, who may read anything).
TEST_F(demorun, aFailedReadNamesTheFileAndTheReasonOnStandardError) {
  enum damage : uint8_t { gone, looped, folderinstead, smallsize };
  const struct {
    const char* file;
    damage how;
    const char* out;  // the end of standard output
    std::string err;  // the end of standard error
  } cases[] = {
      {"lava.bmp", gone, "COuLDn'T finD ThA FiLeZ\n", "lava.bmp: No such file or directory\n"},
      {"jen3.bmp", looped, "COuLDn'T finD ThA FiLeZ\n", "jen3.bmp: Too many levels of symbolic links\n"},
      {"lava.bmp", folderinstead, "WaRNiNG: ERROR in BMP file...\n", "lava.bmp: a folder, not a BMP file\n"},
      {"flare2.bmp", smallsize, "WaRNiNG: ERROR in BMP file...\n",
       "flare2.bmp: it declares 10 bytes, fewer than its pixel data offset 54 + 2\n"},
      {"cpix.yo", looped, "raw file not found\n", "cpix.yo: Too many levels of symbolic links\n"},
      {"bally.32d", looped, "bally.32d could not be found\n", "bally.32d: Too many levels of symbolic links\n"},
      {"yo.tja", gone, "yo.tja could not be found\n", "yo.tja: No such file or directory\n"},
      {"vmode.cfg", looped, "config file error!?\n", "vmode.cfg: Too many levels of symbolic links\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    TearDown();
    SetUp();
    files();
    remove(c.file);
    const std::string path = folder + "/" + c.file;
    if (c.how == looped) std::filesystem::create_symlink(c.file, path);
    if (c.how == folderinstead) std::filesystem::create_directory(path);
    if (c.how == smallsize) {
      ASSERT_TRUE(writefilebytes(path, std::string("BM\x0a\0\0\0\0\0\0\0\x36\0\0\0", 14)));
    }
    pckeypress();
    const capturedrun r = rundemocaptured();
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.out.ends_with(c.out)) << r.out;
    EXPECT_TRUE(r.err.ends_with(": " + c.err)) << r.err;
  }
}

TEST_F(demorun, keyBeforeTheMusicLoadsEverythingAndShowsOnlyJen1) {
  files();
  pckeypress();
  const capturedrun r = rundemocaptured();
  EXPECT_FALSE(r.exited) << r.out;
  EXPECT_NE(r.out.find("Hei, no kj0rer vi !\n"), std::string::npos);
  EXPECT_EQ(picturesread, 32);  // 30 files, caltex5 and lava twice
  EXPECT_EQ(hostpresentcount(), 1u);
  EXPECT_TRUE(watch.sawjen1);
  for (int32_t scene = 1; scene <= 10; scene++) {
    EXPECT_TRUE(scenelog[scene].started) << scene;
    EXPECT_EQ(scenelog[scene].frames, 0u) << scene;
  }
  EXPECT_EQ(demoscene, 11);
  EXPECT_EQ(timerregistrations, 0);
  EXPECT_EQ(pcdisplay().kind, pcdisplaytext);
}

// A file name as a test name: "bally.32d" -> "bally_32d".
std::string casename(const char* file) {
  std::string name = file;
  for (char& c : name) {
    if (c == '.') c = '_';
  }
  return name;
}

// Where each missing file ends the run: its message (the music player's own text for a module),
// its status, how many pictures were read by then, the scene that had begun, and whether the
// display had left text mode.
struct missingcase {
  const char* missing;
  int status;
  const char* message;
  int32_t pictures;
  bool displayset;
  int32_t scene;
};

class missingfile : public demorun, public testing::WithParamInterface<missingcase> {};

TEST_P(missingfile, endsTheRunWhereItIsRead) {
  const missingcase& c = GetParam();
  files();
  remove(c.missing);
  pckeypress();
  const capturedrun r = rundemocaptured();
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, c.status);
  if (c.message) {
    EXPECT_TRUE(r.out.ends_with(c.message)) << r.out;
  }
  EXPECT_FALSE(r.out.ends_with("Hei, no kj0rer vi !\n"));
  EXPECT_EQ(picturesread, c.pictures);
  EXPECT_EQ(pcdisplay().kind != pcdisplaytext, c.displayset);
  EXPECT_EQ(demoscene, c.scene);
  if (c.scene == 0) {
    // The script never began and no module plays: a playing output holds a timer registration.
    EXPECT_EQ(hostpresentcount(), 0u);
    EXPECT_EQ(pctimercount(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(startup, missingfile,
                         testing::Values(missingcase{"bally.32d", 1, nullptr, 0, false, 0},
                                         missingcase{"bally.tja", 1, nullptr, 0, false, 0},
                                         missingcase{"lava.bmp", 1, "COuLDn'T finD ThA FiLeZ\n", 0, false, 0},
                                         missingcase{"nogsf.bmp", 1, "COuLDn'T finD ThA FiLeZ\n", 7, false, 0},
                                         missingcase{"flare2.bmp", 1, "COuLDn'T finD ThA FiLeZ\n", 8, true, 0},
                                         missingcase{"love3.bmp", 1, "COuLDn'T finD ThA FiLeZ\n", 23, true, 0},
                                         missingcase{"cpix.hei", 1, "raw file not found\n", 24, true, 0},
                                         missingcase{"cpix.yo", 1, "raw file not found\n", 24, true, 0},
                                         missingcase{"jen3.bmp", 1, "COuLDn'T finD ThA FiLeZ\n", 28, true, 0},
                                         missingcase{"vmode.cfg", 1, "config file error!?\n", 8, false, 0}),
                         [](const testing::TestParamInfo<missingcase>& info) { return casename(info.param.missing); });

// A missing module ends the run with the player's text and status 1 where it is loaded: at
// start-up, or at one of the two module switches.
INSTANTIATE_TEST_SUITE_P(modules, missingfile,
                         testing::Values(missingcase{"absf.xm", 1, nullptr, 0, false, 0},
                                         missingcase{"absf2.xm", 1, nullptr, 29, true, 5},
                                         missingcase{"fight.xm", 1, nullptr, 32, true, 9}),
                         [](const testing::TestParamInfo<missingcase>& info) { return casename(info.param.missing); });

struct rendersizecase {
  const char* name;
  demofilesetup setup;
  bool accepted;
};

class rendersize : public demorun, public testing::WithParamInterface<rendersizecase> {};

TEST_P(rendersize, otherThan320x200IsRefusedInTextMode) {
  const rendersizecase& c = GetParam();
  files(c.setup);
  pckeypress();
  const capturedrun r = rundemocaptured();
  if (c.accepted) {
    EXPECT_FALSE(r.exited) << r.out;
    EXPECT_EQ(hostpresentcount(), 1u);
  } else {
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("320x200"), std::string::npos) << r.out;
    EXPECT_EQ(pcdisplay().kind, pcdisplaytext);
    EXPECT_EQ(picturesread, 8);
  }
}

INSTANTIATE_TEST_SUITE_P(
    modes, rendersize,
    testing::Values(
        rendersizecase{"vesa640x480x8", {.vmodemode = 0x101, .vmodewidth = 640, .vmodeheight = 480, .vmodebpp = 8}, false},
        rendersizecase{"doubled640x480x32",
                       {.vmodemode = 0x121, .vmodewidth = 640, .vmodeheight = 480, .vmodebpp = 32, .vmodedoubling = 1},
                       false},
        rendersizecase{"vesa320x240x32", {.vmodemode = 0x134, .vmodewidth = 320, .vmodeheight = 240, .vmodebpp = 32}, false},
        rendersizecase{"doubled640x400x32",
                       {.vmodemode = 0x143, .vmodewidth = 640, .vmodeheight = 400, .vmodebpp = 32, .vmodedoubling = 1},
                       true},
        rendersizecase{"vga320x200x8", {.vmodemode = 0x13, .vmodewidth = 320, .vmodeheight = 200, .vmodebpp = 8}, true}),
    [](const testing::TestParamInfo<rendersizecase>& info) { return std::string(info.param.name); });

TEST_F(demorun, aSceneWhoseEndTheModuleNeverReachesRunsUntilAKey) {
  files({.shortorders = 2});
  watch.keyafter = 120;
  const capturedrun r = rundemocaptured();
  EXPECT_FALSE(r.exited) << r.out;
  EXPECT_EQ(scenelog[1].frames, 120u);
  for (int32_t scene = 2; scene <= 10; scene++) EXPECT_EQ(scenelog[scene].frames, 0u) << scene;
  EXPECT_EQ(hostpresentcount(), 121u);  // and jen1 at the module switch
  // Said once, as soon as the module came round, and the key still ends it.
  EXPECT_EQ(stalledscene, 1);
  EXPECT_EQ(r.err, "nordlys: absf.xm played through its order list without reaching position 4, where scene 1 "
                   "ends; press a key to go on\n");
}

// The modules swapped among themselves: the first scene whose end the module in its place never
// reaches is named (the fixture's absf.xm has 20 order positions, absf2.xm 18, fight.xm 4).
TEST_F(demorun, swappedModulesNameTheSceneTheyNeverEnd) {
  const struct {
    const char* asabsf;
    const char* asabsf2;
    const char* asfight;
    int32_t stalled;        // 0: every scene ends
    const char* line;
  } cases[] = {
      {"fight.xm", "absf2.xm", "absf.xm", 1, "absf.xm played through its order list without reaching position 4, where scene 1"},
      {"absf2.xm", "absf.xm", "fight.xm", 5, "absf.xm played through its order list without reaching position 18, where scene 5"},
      {"absf.xm", "fight.xm", "absf2.xm", 7, "absf2.xm played through its order list without reaching position 5, where scene 7"},
      {"absf.xm", "absf.xm", "absf.xm", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.asabsf) + " " + c.asabsf2 + " " + c.asfight);
    TearDown();
    SetUp();
    files();
    const std::string original = folder + "/original";
    std::filesystem::create_directory(original);
    for (const char* name : {"absf.xm", "absf2.xm", "fight.xm"}) {
      std::filesystem::rename(folder + "/" + name, original + "/" + name);
    }
    std::filesystem::copy_file(original + "/" + c.asabsf, folder + "/absf.xm");
    std::filesystem::copy_file(original + "/" + c.asabsf2, folder + "/absf2.xm");
    std::filesystem::copy_file(original + "/" + c.asfight, folder + "/fight.xm");
    watch.keyafter = 1500;  // the watchdog: the show plays in under 200 presents
    const capturedrun r = rundemocaptured();
    EXPECT_FALSE(r.exited) << r.out;
    EXPECT_EQ(stalledscene, c.stalled);
    if (c.stalled) {
      EXPECT_NE(r.err.find(c.line), std::string::npos) << r.err;
      EXPECT_EQ(scenelog[c.stalled + 1].frames, 0u) << "only the key ended it";
    } else {
      EXPECT_EQ(r.err, "");
    }
  }
}

// Where each scene begins: the end position of the scene before it, or 0 in a fresh module.
void expectscenesinorder() {
  const uint16_t startpos[11] = {0, 0, 4, 8, 12, 13, 0, 3, 5, 12, 0};
  for (int32_t scene = 1; scene <= 10; scene++) {
    EXPECT_TRUE(scenelog[scene].started) << scene;
    EXPECT_EQ(scenelog[scene].startpos, startpos[scene]) << scene;
    EXPECT_GT(scenelog[scene].frames, 0u) << scene;
  }
  // The frame clock restarts for the 3D scenes.
  EXPECT_EQ(scenelog[2].startclock, 0.0f);
  EXPECT_EQ(scenelog[5].startclock, 0.0f);
  EXPECT_EQ(scenelog[6].startclock, 0.0f);
  EXPECT_EQ(demoscene, 11);
}

TEST_F(demorun, everySceneStartsAtItsMusicPositionInOrder) {
  files();
  watch.keyatscene = 10;
  const capturedrun r = rundemocaptured();
  ASSERT_FALSE(r.exited) << r.out;
  expectscenesinorder();
  // Shutdown removed all three frame clock registrations (and the player its own).
  EXPECT_EQ(timerregistrations, 0);
  EXPECT_EQ(pctimercount(), 0);
}

// The asset set the forge builds into data/ of the build folder (the tests run there), played
// through on the virtual clock: some 260 seconds of show, a key at the final picture.
TEST_F(demorun, theRealAssetSetPlaysFromTheFirstSceneToTheLast) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "a whole show takes minutes under the sanitizers; the fixture run covers the same code";
#endif
  const std::filesystem::path data = home / "data";
  if (!std::filesystem::exists(data / "fight.xm")) GTEST_SKIP() << "no asset set in " << data;
  std::filesystem::current_path(data);
  watch.keyatscene = 10;
  const capturedrun r = rundemocaptured();
  ASSERT_FALSE(r.exited) << r.out;
  expectscenesinorder();
  // Every scene's end came before its module came round: none is taken for one that never ends.
  EXPECT_EQ(stalledscene, 0);
  EXPECT_EQ(r.err, "");
}

TEST_F(demorun, aBufferTheHeapRefusesEndsWithOneLineAndStatusOne) {
  files();
  failassetallocation(5);  // the second texture slot
  const capturedrun r = rundemocaptured();
  failassetallocation(0);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.out.ends_with("Not enough memory for the buffer objtex[1] (262148 bytes).\n")) << r.out;
}

}  // namespace
