// Tests of the render set the show holds scene by scene, the next scene's read ahead on a thread of
// its own: every scene holds its items as their files have them, whatever the order of the scenes;
// working frames carry over or start black as before; a file that cannot be read ends the run at
// the scene that needs it, with its line, never from the reading thread.
#include "demo/renderset.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/store.h"
#include "forge/gen/renderset.h"
#include "image/renderpic.h"
#include "tests/support/runcapture.h"

namespace {

constexpr int32_t width = 268, height = 200;

struct named {
  renderpicture picture;
  const char* file;  // the set's item it is read from
};

// Per scene: pictures it draws from, and one a neighbouring scene draws from that it does not hold.
struct scenerow {
  int32_t scene;
  named holds[3];
  renderpicture notheld;
  bool maps;
};
const scenerow scenes[] = {
    {1, {{rendersos4, "sos4"}, {renderdekor, "dekor"}, {rendersos4, "sos4"}}, renderrender, false},
    {2, {{rendervoxlh, "voxlh"}, {renderflare2, "flare2"}, {rendermetal1, "metal1"}}, rendersos4, false},
    {3, {{rendergrimmy, "grimmy"}, {renderlava2, "lava2"}, {rendernogsf32, "nogsf32"}}, renderanus, true},
    {4, {{renderquis, "quis"}, {renderquis, "quis"}, {renderquis, "quis"}}, rendernogsf32, false},
    {5, {{renderlove3, "love3"}, {renderjen1, "jen1"}, {renderflare32, "flare32"}}, renderquis, false},
    {6, {{renderjen2, "jen2"}, {renderbah, "bah"}, {renderflare, "flare"}}, renderblured, false},
    {7, {{renderdhcp1, "dhcp1"}, {renderdhcp2, "dhcp2"}, {renderdhcp1, "dhcp1"}}, renderflare2, false},
    {8, {{renderballe3f, "balle3f"}, {rendercaltex5, "caltex5"}, {renderbah, "bah"}}, renderdhcp1, false},
    {9, {{renderdhcp2, "dhcp2"}, {renderdhcp1, "dhcp1"}, {renderdhcp2, "dhcp2"}}, renderballe, false},
    {10, {{renderjen3, "jen3"}, {renderjen3, "jen3"}, {renderjen3, "jen3"}}, renderdhcp1, false},
};

std::string setfolder() {
  return (std::filesystem::temp_directory_path() / ("nordlys-" + std::to_string(getpid()) + "-renderset")).string();
}

// The user's cache, as the show finds it through XDG_CACHE_HOME.
std::string cachefolder() { return setfolder() + "/nordlys"; }

std::string itemfile(const char* name) {
  return renderitempath(rendersetdir(cachefolder(), width, height), *findrenderitem(name));
}

class renderset : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::filesystem::remove_all(setfolder());
    std::filesystem::create_directories(setfolder());
    setenv("XDG_CACHE_HOME", setfolder().c_str(), 1);
    ASSERT_TRUE(makerenderset(cachefolder(), width, height, nullptr));
  }
  static void TearDownTestSuite() {
    std::filesystem::remove_all(setfolder());
    unsetenv("XDG_CACHE_HOME");
  }

  void SetUp() override {
    home = std::filesystem::current_path();
    std::filesystem::current_path(setfolder());
    const capturedrun r = runcapturing([] { renderbegin(width, height); });
    ASSERT_FALSE(r.exited) << r.out;
  }
  void TearDown() override {
    renderend();
    std::filesystem::current_path(home);
  }

  // A keyed or added picture's runs, held beside it, against those of its file.
  static void expectruns(const named& n, const uint32_t* picture, int32_t w, int32_t h) {
    const pixelruns held = renderruns(n.picture);
    if (!held.rowstart) return;
    const bool added = held.fourthzero != nullptr;
    std::vector<int32_t> rowstart(size_t(h) + 1);
    std::vector<pixelrun> runs(size_t(added ? findaddruns(picture, w, h, nullptr, nullptr, nullptr)
                                            : findkeyruns(picture, w, h, nullptr, nullptr)));
    std::vector<uint8_t> fourthzero(static_cast<size_t>(h));
    if (added) {
      findaddruns(picture, w, h, rowstart.data(), runs.data(), fourthzero.data());
      EXPECT_TRUE(std::equal(fourthzero.begin(), fourthzero.end(), held.fourthzero)) << n.file;
    } else {
      findkeyruns(picture, w, h, rowstart.data(), runs.data());
    }
    EXPECT_TRUE(std::equal(rowstart.begin(), rowstart.end(), held.rowstart)) << n.file;
    EXPECT_TRUE(std::equal(runs.begin(), runs.end(), held.runs,
                           [](pixelrun a, pixelrun b) { return a.first == b.first && a.end == b.end; }))
        << n.file;
  }

  // What the scene holds, against the files, right after renderprepare.
  static void expectscene(int32_t scene) {
    const scenerow& row = scenes[scene - 1];
    ASSERT_NE(renderpic(renderwork), nullptr);
    EXPECT_EQ(renderpic(row.notheld), nullptr);
    EXPECT_EQ(renderheimap() != nullptr, row.maps);
    EXPECT_EQ(renderyomap() != nullptr, row.maps);
    for (const named& n : row.holds) {
      const renderitem& item = *findrenderitem(n.file);
      int32_t w = 0, h = 0;
      renderitemsize(item, width, height, w, h);
      std::vector<uint32_t> want(size_t(w) * size_t(h));
      ASSERT_TRUE(readrenderpic(itemfile(n.file).c_str(), want.data(), w, h));
      if (const uint8_t* mask = rendermask(n.picture)) {
        // A mask is held as its blue bytes alone.
        EXPECT_EQ(renderpic(n.picture), nullptr) << n.file;
        EXPECT_TRUE(std::equal(want.begin(), want.end(), mask, [](uint32_t p, uint8_t b) { return uint8_t(p) == b; }))
            << n.file;
        continue;
      }
      const uint32_t* got = renderpic(n.picture);
      ASSERT_NE(got, nullptr) << n.file;
      EXPECT_TRUE(std::equal(want.begin(), want.end(), got)) << n.file;
      expectruns(n, want.data(), w, h);
    }
    if (row.maps) {
      std::vector<uint16_t> want(size_t(width) * size_t(height));
      ASSERT_TRUE(readrendermap(itemfile("yomap").c_str(), want.data(), width, height));
      EXPECT_TRUE(std::equal(want.begin(), want.end(), renderyomap()));
    }
  }

  std::filesystem::path home;
};

TEST_F(renderset, everySceneHoldsItsItemsAsReadWhateverTheOrder) {
  const std::vector<int32_t> orders[] = {
      {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},  // the show's: every scene but the first was read ahead
      {5, 5, 2, 8, 3, 10, 1, 4},        // the tests': a fetch for another scene is dropped
  };
  for (const std::vector<int32_t>& order : orders) {
    for (const int32_t scene : order) {
      SCOPED_TRACE("scene " + std::to_string(scene));
      const capturedrun r = runcapturing([scene] { renderprepare(scene); });
      ASSERT_FALSE(r.exited) << r.out << r.err;
      EXPECT_EQ(r.err, "");
      expectscene(scene);
    }
  }
}

TEST_F(renderset, workingFramesCarryOverOrStartBlack) {
  const size_t pixels = size_t(width) * size_t(height);
  const capturedrun r = runcapturing([&] {
    renderprepare(1);
    std::fill_n(renderpic(renderwork), pixels, 0x00123456u);
    renderprepare(2);
    // Scene 2 draws over scene 1's last frame.
    EXPECT_TRUE(std::all_of(renderpic(renderwork), renderpic(renderwork) + pixels, [](uint32_t p) { return p == 0x00123456u; }));
    std::fill_n(renderpic(renderrender), pixels, 0x00FFFFFFu);
    for (const int32_t scene : {3, 4, 5}) renderprepare(scene);
    // Scenes 3 and 4 do not hold it: scene 5's, read ahead in scene 4, is a new one.
    EXPECT_TRUE(std::all_of(renderpic(renderrender), renderpic(renderrender) + pixels, [](uint32_t p) { return p == 0; }));
  });
  ASSERT_FALSE(r.exited) << r.out << r.err;
}

// Runs one after another that keep what they let go: the items are still as read, and a working
// frame a new run takes starts black, whatever the run before drew into it.
TEST_F(renderset, keptItemsAreAsReadAndKeptWorkingFramesStartBlack) {
  const size_t pixels = size_t(width) * size_t(height);
  renderkeep(true);
  for (int32_t run = 0; run < 3; run++) {
    SCOPED_TRACE("run " + std::to_string(run));
    const capturedrun r = runcapturing([&] {
      renderend();
      renderbegin(width, height);
      for (int32_t scene = 1; scene <= 10; scene++) {
        SCOPED_TRACE("scene " + std::to_string(scene));
        renderprepare(scene);
        expectscene(scene);
        if (scene == 1 || scene == 2) {
          // New in this run: scene 1's working frame, scene 2's render buffer.
          const uint32_t* fresh = renderpic(scene == 1 ? renderwork : renderrender);
          EXPECT_TRUE(std::all_of(fresh, fresh + pixels, [](uint32_t p) { return p == 0; }));
        }
        for (renderpicture f : {renderwork, renderrender, renderscratch, renderflow}) {
          if (uint32_t* frame = renderpic(f)) std::fill_n(frame, pixels, 0x00ABCDEFu);
        }
      }
    });
    ASSERT_FALSE(r.exited) << r.out << r.err;
  }
  renderkeep(false);
}

TEST_F(renderset, aFileThatCannotBeReadEndsTheRunAtTheSceneThatNeedsIt) {
  const struct {
    const char* file;
    int32_t scene;  // the first scene that holds it
  } cases[] = {
      {"sos4", 1},    // read as the show starts
      {"voxlh", 2},   // read ahead while scene 1 plays
      {"yomap", 3},   // the second map, read ahead
      {"jen3", 10},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = itemfile(c.file);
    std::ifstream in(path, std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    ASSERT_TRUE(writefilebytes(path, whole.substr(0, whole.size() / 2)));
    for (int32_t scene = 1; scene < c.scene; scene++) {
      const capturedrun before = runcapturing([scene] { renderprepare(scene); });
      EXPECT_FALSE(before.exited) << before.out << before.err;
      // Nothing is said while the show does not need the file, not even from the reading thread.
      EXPECT_EQ(before.err, "");
    }
    const capturedrun r = runcapturing([&] { renderprepare(c.scene); });
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.status, 1);
    // The show reads the set from the user's cache.
    const std::string dir = rendersetdir(cachefolder(), width, height);
    EXPECT_EQ(r.err, "nordlys: " + renderitempath(dir, *findrenderitem(c.file)) + ": cut short\n");
    EXPECT_EQ(r.out, "The render set in " + dir + " cannot be read; remove the folder to make it again.\n");
    renderend();
    ASSERT_TRUE(writefilebytes(path, whole));
  }
}

TEST_F(renderset, faceTexturesComeTiledWhenTheEngineReadsTiles) {
  // The engine's layout as renderbegin runs decides: the faces' textures tiled, the rest as read.
  renderend();
  settexturelayout3d(texlayout3d::tiled);
  const capturedrun r = runcapturing([] {
    renderbegin(width, height);
    renderprepare(6);
  });
  settexturelayout3d(texlayout3d::rowmajor);
  ASSERT_FALSE(r.exited) << r.out << r.err;
  const struct {
    named item;
    bool tiled;
  } items[] = {{{renderbah, "bah"}, true}, {{rendercaltex5, "caltex5"}, true}, {{renderflare, "flare"}, false},
               {{renderjen2, "jen2"}, false}};
  for (const auto& c : items) {
    int32_t w = 0, h = 0;
    renderitemsize(*findrenderitem(c.item.file), width, height, w, h);
    std::vector<uint32_t> read(size_t(w) * size_t(h)), want(read.size());
    ASSERT_TRUE(readrenderpic(itemfile(c.item.file).c_str(), read.data(), w, h));
    if (c.tiled) {
      ASSERT_TRUE(tiletexture3d(read.data(), want.data(), w));
    } else {
      want = read;
    }
    const uint32_t* got = renderpic(c.item.picture);
    ASSERT_NE(got, nullptr) << c.item.file;
    EXPECT_TRUE(std::equal(want.begin(), want.end(), got)) << c.item.file;
  }
}

}  // namespace

// The web page's way: nothing drawn at the start, each scene's items drawn as it comes (and the
// later ones' ahead), in a temporary folder that a run ending early leaves behind for the next run
// of the process and never as a set; once every item is made the set is in place, file for file
// the values of the set made whole first, and the scenes hold what they would have held from it.
TEST_F(renderset, aSetMadeASceneAtATimeIsTheSetMadeFirstAndIsNeverSeenHalfMade) {
  renderend();
  const std::string cache = setfolder() + "/scenes";
  const std::string final = rendersetdir(cache + "/nordlys", width, height);
  const std::string making = (std::filesystem::path(final).parent_path() /
                              ("." + std::filesystem::path(final).filename().string() + ".making-" +
                               std::to_string(getpid())))
                                 .string();
  setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  const capturedrun early = runcapturing([&] {
    renderbegin(width, height, true);
    EXPECT_FALSE(renderwhole());
    // Only the object sets (start-up reads the first) come before the first scene.
    for (const auto& entry : std::filesystem::directory_iterator(making))
      EXPECT_NE(entry.path().extension(), ".nrz") << entry.path() << ": no picture is drawn before the first scene";
    renderprepare(1);
    expectscene(1);
    renderend();
  });
  ASSERT_FALSE(early.exited) << early.out << early.err;
  EXPECT_FALSE(std::filesystem::exists(final)) << "a run that ended before the set was whole leaves no set";
  EXPECT_TRUE(std::filesystem::exists(renderitempath(making, *findrenderitem("sos4"))));
  // The next run goes on; scene 2 is jumped over first, so its fetch is dropped.
  const capturedrun r = runcapturing([&] {
    renderbegin(width, height, true);
    for (const int32_t scene : {1, 3, 2, 4, 5, 6, 7, 8, 9, 10}) {
      SCOPED_TRACE("scene " + std::to_string(scene));
      renderprepare(scene);
      expectscene(scene);
      // Whole and in place, or neither.
      EXPECT_EQ(renderwhole(), std::filesystem::exists(final));
      EXPECT_NE(renderwhole(), std::filesystem::exists(making));
    }
    EXPECT_TRUE(renderwhole());
    renderend();
  });
  setenv("XDG_CACHE_HOME", setfolder().c_str(), 1);
  ASSERT_FALSE(r.exited) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  for (const renderitem& item : renderitems()) {
    SCOPED_TRACE(item.name);
    int32_t w = 0, h = 0;
    renderitemsize(item, width, height, w, h);
    const size_t n = size_t(w) * size_t(h);
    std::vector<uint32_t> got(n), want(n);
    const std::string first = renderitempath(rendersetdir(cachefolder(), width, height), item);
    const std::string made = renderitempath(final, item);
    if (item.kind == rendermap) {
      std::vector<uint16_t> gotmap(n), wantmap(n);
      ASSERT_TRUE(readrendermap(made.c_str(), gotmap.data(), w, h));
      ASSERT_TRUE(readrendermap(first.c_str(), wantmap.data(), w, h));
      EXPECT_EQ(gotmap, wantmap);
    } else {
      ASSERT_TRUE(readrenderpic(made.c_str(), got.data(), w, h));
      ASSERT_TRUE(readrenderpic(first.c_str(), want.data(), w, h));
      EXPECT_EQ(got, want);
    }
  }
  // The fixture's TearDown ends the run it begins; begin one from the fixture's set again.
  const capturedrun again = runcapturing([] { renderbegin(width, height); });
  ASSERT_FALSE(again.exited) << again.out;
}
