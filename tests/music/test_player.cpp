// Tests of the player's operations: the error codes and their texts, the frame clock on the timer
// service beside the playing music, the amplification scale, and the capture of the mix.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tests/music/musicfixture.h"

namespace {

class player : public musicfixture {};

// Bytes of a module, cut or patched, for the load errors.
forgebytes modulebytes(const xmmodule& m) {
  forgebytes b;
  putxm(b, m);
  return b;
}

// Offsets in the bytes of smallmodule({4}, {0}): header 336, pattern header 9 + data.
size_t patternsend(const xmmodule& m) {
  forgebytes header;
  xmmodule none = m;
  none.instruments.clear();
  putxm(header, none);
  return header.size();
}

TEST_F(player, loadErrorsNameTheBrokenPart) {
  const xmmodule good = smallmodule({4}, {0});
  const forgebytes bytes = modulebytes(good);
  const size_t instrumentsat = patternsend(good);
  auto cut = [&](size_t size) { return forgebytes(bytes.begin(), bytes.begin() + long(size)); };
  forgebytes oldversion = bytes;
  oldversion[58] = 0x03;  // 0x0103
  forgebytes wide = modulebytes(good);
  wide[68] = 65;  // channels: a header the player accepts and playmodule refuses
  struct errorcase {
    const char* name;
    forgebytes file;
    int32_t code;
  };
  const std::vector<errorcase> cases = {
      {"text", forgebytes{'h', 'e', 'l', 'l', 'o', ' ', 't', 'h', 'e', 'r', 'e', ',', ' ', 'n', 'o',
                          't', ' ', 'a', 'n', ' ', 'X', 'M'},
       musicnotxm},
      {"empty", forgebytes{}, musicbadheader},
      {"version", oldversion, musicoldversion},
      {"header", cut(200), musicbadheader},
      {"patterns", cut(336 + 9 + 2), musicbadpatterns},
      {"instruments", cut(instrumentsat + 100), musicbadinstruments},
      {"samples", cut(bytes.size() - 10), musicbadsamples},
  };
  std::set<std::string> texts;
  for (const errorcase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder + "/" + c.name + ".xm";
    ASSERT_TRUE(savebytes(path.c_str(), c.file));
    musicerror = 0;
    EXPECT_EQ(loadmodule(path.c_str()), nullptr);
    EXPECT_EQ(musicerror, c.code);
    capturedrun r = runcapturing([&] { printsounderror(musicerror); });
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
    texts.insert(r.out);
  }
  musicerror = 0;
  EXPECT_EQ(loadmodule((folder + "/missing.xm").c_str()), nullptr);
  EXPECT_EQ(musicerror, musicnofile);
  texts.insert(runcapturing([] { printsounderror(musicnofile); }).out);
  musicerror = 0;
  EXPECT_EQ(loadmodule(folder.c_str()), nullptr);  // a folder opens, but is no file
  EXPECT_EQ(musicerror, musicnofile);
  EXPECT_EQ(texts.size(), cases.size() + 1);  // a text of its own for each code

  // A good load leaves an earlier code alone; playmodule sets the cell on every call.
  modulehandle m = load(good);
  EXPECT_EQ(musicerror, musicnofile);
  playmodule(m);
  EXPECT_EQ(musicerror, 0);
  stopmodule();

  ASSERT_TRUE(savebytes((folder + "/wide.xm").c_str(), wide));
  modulehandle widem = loadmodule((folder + "/wide.xm").c_str());
  ASSERT_NE(widem, nullptr);
  EXPECT_EQ(musicerror, 0);
  pcclockadvance(pcclockrate);
  const uint16_t pos = musicpos, row = musicrow;
  playmodule(widem);
  EXPECT_EQ(musicerror, musictoomanychannels);
  pcclockadvance(pcclockrate);
  EXPECT_EQ(musicpos, pos);  // nothing plays: the positions stay
  EXPECT_EQ(musicrow, row);
  freemodule(widem);
}

TEST_F(player, damagedModulesLoadAndPlayOrFailWithACode) {
  // Bytes of a written module with a few bytes changed or the end cut, from a fixed seed: every
  // one either loads and plays, or fails with a load code; nothing crashes or reads outside.
  const forgebytes good = modulebytes(smallmodule({8, 4}, {0, 1, 0}, 2, 200));
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFFFF;
  };
  const std::string path = folder + "/damaged.xm";
  int loaded = 0;
  for (int round = 0; round < 300; ++round) {
    forgebytes b = good;
    for (int k = 0; k < 4; ++k) b[next() % b.size()] = uint8_t(next());
    if (round % 3 == 0) b.resize(next() % b.size());
    ASSERT_TRUE(savebytes(path.c_str(), b));
    musicerror = 0;
    modulehandle m = loadmodule(path.c_str());
    if (!m) {
      EXPECT_GE(musicerror, musicnotxm);
      EXPECT_LE(musicerror, musicnostore);
      continue;
    }
    loaded++;
    playmodule(m);
    pcclockadvance(pcclockrate / 20);
    stopmodule();
    freemodule(m);
  }
  EXPECT_GT(loaded, 10);
}

TEST_F(player, playAndAmplifyRefusals) {
  modulehandle m = load(smallmodule({4}, {0}));
  playmodule(nullptr);
  EXPECT_EQ(musicerror, musicnomodule);
  freemodule(m);
  playmodule(m);  // freed
  EXPECT_EQ(musicerror, musicnomodule);
  freemodule(m);  // twice: nothing happens

  setamplify(501);
  EXPECT_EQ(musicerror, musicbadamplify);
  musicerror = 0;
  setamplify(-1);
  EXPECT_EQ(musicerror, musicbadamplify);

  initsound();  // no output selected yet
  m = load(smallmodule({4}, {0}));
  playmodule(m);
  EXPECT_EQ(musicerror, musicnooutput);

  // Four modules at once; a fifth cannot be stored.
  for (int i = 0; i < 3; ++i) EXPECT_NE(load(smallmodule({4}, {0}), "k" + std::to_string(i)), nullptr);
  musicerror = 0;
  writexm((folder + "/fifth.xm").c_str(), smallmodule({4}, {0}));
  EXPECT_EQ(loadmodule((folder + "/fifth.xm").c_str()), nullptr);
  EXPECT_EQ(musicerror, musicnostore);

  EXPECT_EQ(runcapturing([] { printsounderror(999); }).out, "Music player: unknown error 999\n");
}

TEST_F(player, virtualClockAlwaysSelectsTheSilentOutput) {
  hostaudioallowdevice(true);  // even where a device could open, its time is not the clock's
  detectsound();
  hostaudioallowdevice(false);
  EXPECT_EQ(hostaudioselected(), hostaudiosilent);
  EXPECT_EQ(soundrate(), hostaudiorate);
}

TEST_F(player, frameClockGainsFiftySixtySeventyBesideTheMusic) {
  modulehandle m = load(smallmodule({64}, {0}));
  playmodule(m);
  const uint64_t second = pcclockrate;
  struct step {
    uint32_t period;
    float persecond;
  };
  for (step s : {step{23863, 50}, {119318, 60}, {119318, 70}}) {
    EXPECT_TRUE(addtimer(frametick, s.period));
    framecount = 0.0f;
    EXPECT_EQ(framecount, 0.0f);
    pcclockadvance(10 * second);
    EXPECT_NEAR(framecount, 10 * s.persecond, 2.0f) << "period " << s.period;
  }
  // The player's output holds the fourth slot while it plays.
  EXPECT_FALSE(addtimer(frametick, 23863));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(removetimer(frametick));
  EXPECT_FALSE(removetimer(frametick));
  const float stopped = framecount;
  pcclockadvance(second);
  EXPECT_EQ(framecount, stopped);
  EXPECT_GT(musicrow, 0);
}

// A module of one channel holding a constant 8-bit value, for the mix level.
xmmodule levelmodule(int8_t value, uint8_t panning, int channels = 1) {
  xmmodule m = smallmodule({64}, {0});
  m.channels = uint16_t(channels);
  m.patterns[0] = xmblankpattern(64, m.channels);
  for (int c = 0; c < channels; ++c) xmcell(m.patterns[0], m.channels, 0, c) = {xmnote(4, 0), 1, 0, 0, 0};
  xmsample& s = m.instruments[0].samples[0];
  s.pcm8.assign(1000, value);
  s.looplength = 1000;
  s.panning = panning;
  return m;
}

TEST_F(player, amplifyScalesAnEightBitValueByVolumeTimesAOver250) {
  struct levelcase {
    int32_t amplify;
    uint8_t panning;
    int16_t left, right;
  };
  // s = 100 at volume 64: s x v x a / 250 on the side it is panned to, half of it each at centre.
  for (levelcase c : {levelcase{200, 0, 5120, 0}, {250, 0, 6400, 0}, {100, 0, 2560, 0},
                      {0, 0, 0, 0}, {200, 255, 0, 5100}, {200, 128, 2560, 2560}}) {
    SCOPED_TRACE(c.amplify);
    SCOPED_TRACE(c.panning);
    modulehandle m = load(levelmodule(100, c.panning));
    setamplify(c.amplify);
    playmodule(m);
    pcclockadvance(pcclockrate / 10);
    static int16_t buffer[2 * 8000];
    const int32_t n = musictake(pcclocknow(), buffer, 8000);
    ASSERT_GT(n, 3000);
    EXPECT_NEAR(buffer[2 * 3000], c.left, 30);
    EXPECT_NEAR(buffer[2 * 3000 + 1], c.right, 30);
    stopmodule();
    freemodule(m);
  }
}

TEST_F(player, meterCountsClippedSamples) {
  modulehandle quiet = load(levelmodule(100, 128, 4));
  setamplify(200);
  playmodule(quiet);
  pcclockadvance(pcclockrate);
  EXPECT_EQ(musicmeter().clipped, 0u);
  EXPECT_NEAR(musicmeter().peak, 4 * 2560, 50);
  modulehandle loud = load(levelmodule(127, 0, 16), "loud.xm");
  setamplify(500);
  playmodule(loud);
  pcclockadvance(pcclockrate);
  EXPECT_GT(musicmeter().clipped, 1000u);
}

TEST_F(player, captureHandsOutEveryFrameOfEachSpanOnce) {
  modulehandle m = load(smallmodule({16}, {0}, 3, 140));
  static int16_t buffer[2 * 16384];
  // Silence before the music starts, then the music, span by span at the display's refresh.
  pcclockadvanceto(pcrefreshstart(10));
  int32_t n = musictake(pcclocknow(), buffer, 16384);
  EXPECT_EQ(uint64_t(n), musicframeat(pcclocknow()));
  for (int32_t i = 0; i < 2 * n; ++i) ASSERT_EQ(buffer[i], 0);
  playmodule(m);
  uint64_t taken = uint64_t(n);
  int64_t energy = 0;
  for (uint64_t slot = 11; slot < 300; ++slot) {
    pcclockadvanceto(pcrefreshstart(slot));
    n = musictake(pcclocknow(), buffer, 16384);
    EXPECT_EQ(uint64_t(n), musicframeat(pcclocknow()) - taken) << slot;
    taken += uint64_t(n);
    for (int32_t i = 0; i < 2 * n; ++i) energy += buffer[i] < 0 ? -buffer[i] : buffer[i];
  }
  EXPECT_GT(energy, 0);
  EXPECT_EQ(musictake(pcclocknow(), buffer, 16384), 0);  // nothing twice
  // A take for a time not reached yet stops at the present.
  EXPECT_EQ(musictake(pcclocknow() + pcclockrate, buffer, 16384), 0);
  stopmodule();
  pcclockadvance(pcclockrate / 10);
  n = musictake(pcclocknow(), buffer, 16384);
  EXPECT_EQ(uint64_t(n), musicframeat(pcclocknow()) - taken);
  for (int32_t i = 0; i < 2 * n; ++i) ASSERT_EQ(buffer[i], 0) << "after stopmodule";
}

TEST_F(player, captureRepeatsExactly) {
  auto run = [&] {
    pcclockinit(pcclockvirtual);
    pctimerreset();
    initsound();
    detectsound();
    modulehandle m = load(smallmodule({16, 8}, {0, 1, 0}, 2, 97));
    setamplify(200);
    playmodule(m);
    std::vector<int16_t> all;
    static int16_t buffer[2 * 4096];
    for (uint64_t slot = 1; slot < 200; ++slot) {
      pcclockadvanceto(pcrefreshstart(slot));
      const int32_t n = musictake(pcclocknow(), buffer, 4096);
      all.insert(all.end(), buffer, buffer + 2 * n);
    }
    return all;
  };
  const std::vector<int16_t> first = run();
  EXPECT_EQ(first.size(), 2 * musicframeat(pcrefreshstart(199)));
  EXPECT_EQ(first, run());
}

}  // namespace
