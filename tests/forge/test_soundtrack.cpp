// Tests of the three soundtrack modules: they load and play, reach the scenes' end positions at the
// scenes' times, never clip, keep one loudness, and are never silent for long.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>

#include "forge/music/listen.h"
#include "forge/music/soundtrack.h"
#include "music/player.h"
#include "pc/clock.h"
#include "host/hostaudio.h"
#include "pc/timer.h"
#include "tests/support/runcapture.h"

namespace {

// Writes the three modules into a test folder once per process, then checks them from several
// sides: the parsed scores give orders and note cells, the renders give times and levels, and both
// the demo's player and libopenmpt load the written files. The fixture's static pointers hold the
// folder name and the render cache that its tests share. Each fixture test starts on the virtual
// clock, so the looping test moves time itself with pcclockadvance. The last test stands outside
// the fixture and uses a small hand-made render.
constexpr double rowseconds = 6 * 2.5 / 125;  // speed 6, tempo 125
// A tick lasts 2.5 / 125 = 0.02 s, so a row of six ticks takes 0.12 s and 64 rows take 7.68 s. The
// expected times below hold only while patterns have 64 rows and speed and tempo stay put.
constexpr double patternseconds = 64 * rowseconds;

// The modules written once by the forge's own step; each rendered on the virtual clock the first
// time a test asks for it (ctest runs every test in a process of its own).
class soundtrack : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder = new std::string(testfolder());
    renders = new std::map<std::string, modulerender>;
    ASSERT_TRUE(writesoundtrack(*folder));
  }
  static void TearDownTestSuite() {
    delete renders;
    delete folder;
  }
  // Every test on the virtual clock with the silent output, so no timer thread waits on real time.
  void SetUp() override {
    pcclockinit(pcclockvirtual);
    hostaudioallowdevice(false);
  }
  void TearDown() override {
    initsound();
    pctimerreset();
  }
  static std::string path(const char* name) { return *folder + "/" + name; }
  // The entry goes into the map before rendering, so a failed render is reported once and later
  // calls return that same entry without trying again. The returned reference stays valid while
  // other modules are added, because std::map does not move its elements.
  static const modulerender& render(const std::string& name) {
    auto found = renders->find(name);
    if (found == renders->end()) {
      std::string error;
      found = renders->emplace(name, modulerender{}).first;
      EXPECT_TRUE(renderxm(*folder + "/" + name, 400.0, found->second, error)) << error;
    }
    return found->second;
  }
  // Fills in whichever renders are still absent, so a test that loops over the map sees all three
  // modules whatever ran before it.
  static const std::map<std::string, modulerender>& allrenders() {
    for (const char* name : {"absf.xm", "absf2.xm", "fight.xm"}) render(name);
    return *renders;
  }
  static inline std::string* folder = nullptr;
  static inline std::map<std::string, modulerender>* renders = nullptr;
};

TEST_F(soundtrack, everyModuleLoadsInTheDemosPlayer) {
  pcclockinit(pcclockvirtual);
  hostaudioallowdevice(false);
  initsound();
  detectsound();
  for (const char* name : {"absf.xm", "absf2.xm", "fight.xm"}) {
    // Cleared for each module, so an error left by one is not blamed on the next.
    musicerror = 0;
    modulehandle m = loadmodule(path(name).c_str());
    EXPECT_NE(m, nullptr) << name;
    EXPECT_EQ(musicerror.load(), 0) << name;
    setamplify(200);
    EXPECT_EQ(musicerror.load(), 0) << name;
    playmodule(m);
    EXPECT_EQ(musicerror.load(), 0) << name;
    freemodule(m);
  }
}

TEST_F(soundtrack, scenesEndWhereTheirOrderPositionsBegin) {
  // (module, end positions of its scenes); the music reaches them at 7.68 s a pattern.
  const struct { const char* module; std::vector<int> ends; size_t minorders; } cases[] = {
      {"absf.xm", {4, 8, 12, 13, 18}, 19},
      {"absf2.xm", {3, 5, 12, 16}, 17},
      {"fight.xm", {1, 2, 3, 4, 5, 6, 7, 8}, 2},
  };
  for (const auto& c : cases) {
    const modulerender& r = render(c.module);
    EXPECT_GE(r.orderstart.size(), c.minorders) << c.module;
    for (int e : c.ends) {
      // Stops the test before orderstart is indexed past its end.
      ASSERT_LT(size_t(e), r.orderstart.size()) << c.module << " never reaches " << e;
      // Position 4, for example, must begin at 4 * 7.68 = 30.72 s, give or take one row of 0.12 s.
      EXPECT_NEAR(r.orderstart[e], e * patternseconds, rowseconds) << c.module << " position " << e;
    }
  }
}

TEST_F(soundtrack, fightLoopsBackToItsRestartPosition) {
  scoremodule fight;
  std::string error;
  ASSERT_TRUE(parsescore(soundtrackscores.at(2).text, "fight", fight, error)) << error;
  EXPECT_GT(fight.song.restart, 0);  // the intro plays once, the rest loops
  // Played on past its end, the position comes back to the restart and climbs again.
  pcclockinit(pcclockvirtual);
  hostaudioallowdevice(false);
  initsound();
  detectsound();
  modulehandle m = loadmodule(path("fight.xm").c_str());
  ASSERT_NE(m, nullptr);
  setamplify(200);
  playmodule(m);
  // One full pass through the order list. With nine orders that is 69.12 s, so the advance below
  // stops at 70.12 s, one second into the restart pattern and well clear of the boundary.
  const double loop = fight.song.orders.size() * patternseconds;
  pcclockadvance(uint64_t((loop + 1.0) * pcclockrate));
  EXPECT_EQ(musicloops(), 1);
  EXPECT_EQ(musicpos.load(), fight.song.restart);
  // One more pattern's length keeps the same one-second offset, now inside the order after the
  // restart.
  pcclockadvance(uint64_t(patternseconds * pcclockrate));
  EXPECT_EQ(musicpos.load(), fight.song.restart + 1);
  stopmodule();
  freemodule(m);
}

TEST_F(soundtrack, levelsNeverClipAndStaySteadyAcrossModules) {
  // Seeds for the minimum and maximum: the first module's level replaces -200, and any level below
  // 0 dB replaces 0.
  double lowest = 0.0, highest = -200.0;
  for (const auto& [name, r] : allrenders()) {
    EXPECT_EQ(r.clipped, 0u) << name;
    // A sample sitting exactly at 16-bit full scale fails here even if nothing was counted as
    // clipped.
    EXPECT_LT(r.peak, 32767) << name;
    EXPECT_GT(r.rmsdb, -40.0) << name;
    lowest = std::min(lowest, r.rmsdb);
    highest = std::max(highest, r.rmsdb);
  }
  EXPECT_LE(highest - lowest, 3.0);
}

TEST_F(soundtrack, nothingFallsSilentForTwoSeconds) {
  for (const auto& [name, r] : allrenders()) {
    double at = 0.0;
    // The threshold of 32 out of 32768 is 20 * log10(1/1024), about -60.2 dB. The call also sets
    // the start time used in the failure message.
    const double quiet = longestquiet(r, 32, at);  // -60 dB
    EXPECT_LT(quiet, 2.0) << name << " is silent from " << at << " s";
  }
}

TEST_F(soundtrack, scenesOpenOnANewPatternWithADownbeat) {
  const struct { size_t score; std::vector<int> starts; } cases[] = {
      {0, {4, 8, 12, 13}},
      {1, {3, 5, 12}},
  };
  for (const auto& c : cases) {
    scoremodule m;
    std::string error;
    ASSERT_TRUE(parsescore(soundtrackscores.at(c.score).text, "score", m, error)) << error;
    for (int start : c.starts) {
      const uint8_t pattern = m.song.orders.at(start);
      // Reads the order before the scene, so a start must be at least 1.
      EXPECT_NE(pattern, m.song.orders.at(start - 1)) << m.song.name << " " << start;
      xmpattern p = m.song.patterns.at(pattern);
      int notes = 0;
      // Counts the channels with a note in row 0, the first row heard when the scene opens.
      for (int ch = 0; ch < m.song.channels; ++ch) notes += xmcell(p, m.song.channels, 0, ch).note != 0;
      EXPECT_GE(notes, 2) << m.song.name << " " << start;
    }
  }
}

TEST_F(soundtrack, theOverlaysPlayOverTheFullestPatterns) {
  // (score, the orders under the overlays); none of the others sounds more channels.
  const struct { size_t score; int first, last; } cases[] = {{0, 15, 17}, {1, 5, 10}};
  for (const auto& c : cases) {
    scoremodule m;
    std::string error;
    ASSERT_TRUE(parsescore(soundtrackscores.at(c.score).text, "score", m, error)) << error;
    std::vector<int> voices;
    // Walks the orders and not the patterns, so a repeated pattern is counted again and the index
    // into voices stays the order position.
    for (uint8_t order : m.song.orders) {
      xmpattern p = m.song.patterns.at(order);
      int sounding = 0;
      for (int ch = 0; ch < m.song.channels; ++ch) {
        bool any = false;
        // A channel counts once, however many notes it has in the pattern.
        for (int row = 0; row < p.rows; ++row) any |= xmcell(p, m.song.channels, row, ch).note != 0;
        sounding += any;
      }
      voices.push_back(sounding);
    }
    // 99 is above any channel count an XM file can have, so the first order in the range replaces
    // it. Both ends of the range are included.
    int fullest = 0, thinnest = 99;
    for (int k = 0; k < int(voices.size()); ++k) {
      if (k >= c.first && k <= c.last) thinnest = std::min(thinnest, voices[k]);
      else fullest = std::max(fullest, voices[k]);
    }
    EXPECT_GE(thinnest, fullest) << m.song.name;
  }
}

TEST_F(soundtrack, theForgeWritesTheSameBytesEveryRun) {
  const std::string again = testpath("again");
  std::string command = "mkdir -p '" + again + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  ASSERT_TRUE(writesoundtrack(again));
  for (const char* name : {"absf.xm", "absf2.xm", "fight.xm"}) {
    std::ifstream a(path(name), std::ios::binary), b(again + "/" + name, std::ios::binary);
    const std::string first((std::istreambuf_iterator<char>(a)), {}), second((std::istreambuf_iterator<char>(b)), {});
    // Two files that could not be opened would both read as empty and compare equal.
    EXPECT_FALSE(first.empty()) << name;
    EXPECT_TRUE(first == second) << name;
  }
}

// libopenmpt's C API, looked up at run time so the test needs it only where it is installed.
struct openmpt {
  using logfunc = void (*)(const char*, void*);
  // The casts in load() check nothing, so these signatures must match the library's C declarations
  // by hand.
  void* (*create)(const void*, size_t, logfunc, void*, void*, void*, int*, const char**, const void*) = nullptr;
  void (*destroy)(void*) = nullptr;
  double (*duration)(void*) = nullptr;
  const char* (*metadata)(void*, const char*) = nullptr;
  void (*freestring)(const char*) = nullptr;
  bool load() {
    // The handle is not closed, which keeps the library mapped and the looked-up pointers valid.
    void* lib = dlopen("libopenmpt.so.0", RTLD_NOW);
    if (!lib) return false;
    create = reinterpret_cast<decltype(create)>(dlsym(lib, "openmpt_module_create_from_memory2"));
    destroy = reinterpret_cast<decltype(destroy)>(dlsym(lib, "openmpt_module_destroy"));
    duration = reinterpret_cast<decltype(duration)>(dlsym(lib, "openmpt_module_get_duration_seconds"));
    metadata = reinterpret_cast<decltype(metadata)>(dlsym(lib, "openmpt_module_get_metadata"));
    freestring = reinterpret_cast<decltype(freestring)>(dlsym(lib, "openmpt_free_string"));
    // A library lacking one of the functions counts as not installed, and the test is skipped.
    return create && destroy && duration && metadata && freestring;
  }
};

std::vector<std::string> openmptlog;
// Copies the text, so messages outlive the module that logged them. The user pointer is ignored,
// since the log is a global.
void keeplog(const char* message, void*) { openmptlog.emplace_back(message); }

TEST_F(soundtrack, anotherPlayerReadsThemWithoutWarnings) {
  openmpt mpt;
  if (!mpt.load()) GTEST_SKIP() << "libopenmpt is not installed";
  const struct { const char* name; int orders; } cases[] = {{"absf.xm", 19}, {"absf2.xm", 17}, {"fight.xm", 9}};
  for (const auto& c : cases) {
    std::ifstream in(path(c.name), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    openmptlog.clear();
    int error = 0;
    const char* message = nullptr;
    void* mod = mpt.create(bytes.data(), bytes.size(), keeplog, nullptr, nullptr, nullptr, &error, &message, nullptr);
    ASSERT_NE(mod, nullptr) << c.name << ": " << (message ? message : "");
    // Nineteen orders must last 19 * 7.68 = 145.92 s, within 10 ms.
    EXPECT_NEAR(mpt.duration(mod), c.orders * patternseconds, 0.01) << c.name;
    const char* warnings = mpt.metadata(mod, "warnings");
    EXPECT_STREQ(warnings ? warnings : "", "") << c.name;
    // The library allocates the metadata string, so it must go back through the library's own free
    // function.
    if (warnings) mpt.freestring(warnings);
    mpt.destroy(mod);
    for (const std::string& w : openmptlog) ADD_FAILURE() << c.name << ": openmpt: " << w;
  }
}

TEST(soundtracklisten, rendersWavAndRefusesAFolderWithoutModules) {
  const std::string folder = testfolder();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(listentosoundtrack(folder + "/nothing", folder));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("no module"), std::string::npos);
  modulerender r;
  r.rate = 48000;
  r.stereo = {1, -1, 300, -300};
  ASSERT_TRUE(writewav(folder + "/t.wav", r));
  std::ifstream in(folder + "/t.wav", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  // A 44-byte header, then four 16-bit samples, which make two stereo frames.
  ASSERT_EQ(bytes.size(), 44u + 8u);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(bytes.substr(36, 4), "data");
  // The rate is little-endian: 48000 is 0xBB80, stored as 0x80, 0xBB, 0. Without the uint8_t casts
  // a signed char of 0x80 would extend its sign and spoil the sum.
  EXPECT_EQ(uint8_t(bytes[24]) | uint8_t(bytes[25]) << 8 | uint8_t(bytes[26]) << 16, 48000);
  EXPECT_EQ(uint8_t(bytes[40]), 8);
  EXPECT_FALSE(writewav("/nonexistent-dir/t.wav", r));
}

}  // namespace
