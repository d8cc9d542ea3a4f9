// Tests of the heard-position timeline on the virtual clock: every row start at its time from speed
// and tempo, breaks, jumps, delays, the restart position, and the values around play and stop.
#include <gtest/gtest.h>

#include <vector>

#include "tests/music/musicfixture.h"

namespace {

struct rowstart {
  uint16_t pos;
  uint16_t row;    // musicrow: row index + 1
  int ticks;       // how long the row lasts, in ticks
  uint16_t tempo = 0;  // the tempo it plays at, when a tempo effect on it changed it
};

struct timelinecase {
  const char* name;
  xmmodule module;
  std::vector<rowstart> rows;
};

xmmodule withcell(xmmodule m, int pattern, int row, int channel, xmcellrecord cell) {
  xmcell(m.patterns[size_t(pattern)], m.channels, row, channel) = cell;
  return m;
}

xmmodule withrestart(xmmodule m, uint16_t restart) {
  m.restart = restart;
  return m;
}

std::vector<timelinecase> timelinecases() {
  std::vector<timelinecase> cases;
  cases.push_back({"plain rows, then the order list starts over",
                   smallmodule({3}, {0, 0}),
                   {{0, 1, 6}, {0, 2, 6}, {0, 3, 6}, {1, 1, 6}, {1, 2, 6}, {1, 3, 6}, {0, 1, 6}}});
  cases.push_back({"speed 3 at tempo 150 (800 frames a tick)",
                   smallmodule({4}, {0}, 3, 150),
                   {{0, 1, 3}, {0, 2, 3}, {0, 3, 3}, {0, 4, 3}, {0, 1, 3}}});
  // Tempos whose tick is no whole number of frames: the rows keep their exact times.
  std::vector<rowstart> long133, long255;
  for (int k = 0; k < 200; ++k) long133.push_back({uint16_t(k / 8 % 2), uint16_t(k % 8 + 1), 5});
  for (int k = 0; k < 300; ++k) long255.push_back({0, uint16_t(k % 16 + 1), 1});
  cases.push_back({"speed 5 at tempo 133, 200 rows", smallmodule({8}, {0, 0}, 5, 133), long133});
  cases.push_back({"speed 1 at tempo 255, 300 rows", smallmodule({16}, {0}, 1, 255), long255});
  cases.push_back({"a tempo effect times its own row on",
                   withcell(smallmodule({4}, {0}, 3, 125), 0, 2, 1, {0, 0, 0, 0x0F, 97}),
                   {{0, 1, 3}, {0, 2, 3}, {0, 3, 3, 97}, {0, 4, 3}, {0, 1, 3}, {0, 2, 3}}});
  cases.push_back({"pattern break into row 5 gives 6",
                   withcell(smallmodule({8, 8}, {0, 1}, 2), 0, 2, 1, {0, 0, 0, 0x0D, 0x05}),
                   {{0, 1, 2}, {0, 2, 2}, {0, 3, 2}, {1, 6, 2}, {1, 7, 2}, {1, 8, 2}, {0, 1, 2}}});
  cases.push_back({"position jump to order 3",
                   withcell(smallmodule({2, 2}, {0, 1, 1, 1}, 2), 0, 0, 1, {0, 0, 0, 0x0B, 0x03}),
                   {{0, 1, 2}, {3, 1, 2}, {3, 2, 2}, {0, 1, 2}}});
  cases.push_back({"pattern delay keeps the position for three times the row",
                   withcell(smallmodule({3}, {0}, 2), 0, 1, 1, {0, 0, 0, 0x0E, 0xE2}),
                   {{0, 1, 2}, {0, 2, 6}, {0, 3, 2}, {0, 1, 2}}});
  cases.push_back({"the end of the order list continues at the restart position",
                   withrestart(smallmodule({2, 2, 2}, {0, 1, 2}, 1), 1),
                   {{0, 1, 1}, {0, 2, 1}, {1, 1, 1}, {1, 2, 1}, {2, 1, 1}, {2, 2, 1}, {1, 1, 1},
                    {1, 2, 1}, {2, 1, 1}}});
  return cases;
}

class positions : public musicfixture {};

TEST_F(positions, everyRowStartsAtItsTimeFromSpeedAndTempo) {
  for (const timelinecase& c : timelinecases()) {
    SCOPED_TRACE(c.name);
    modulehandle m = load(c.module);
    ASSERT_NE(m, nullptr);
    setamplify(200);
    pcclockadvance(1000);  // the playback starts somewhere between two frames
    const uint64_t start = musicframeat(pcclocknow());
    playmodule(m);
    ASSERT_EQ(musicerror, 0);
    EXPECT_EQ(musicpos, 0);
    EXPECT_EQ(musicrow, 0);
    // A row begins after the ticks before it, 2.5 / tempo s each, on the frame at or before then.
    uint64_t ticks = 0;
    uint16_t tempo = c.module.tempo;
    double segment = 0.0;  // frames up to where the tempo last changed
    uint16_t pos = 0, row = 0;
    for (const rowstart& r : c.rows) {
      if (r.tempo && r.tempo != tempo) {
        segment += double(ticks * uint64_t(hostaudiorate) * 5) / double(2 * tempo);
        ticks = 0;
        tempo = r.tempo;
      }
      const uint64_t frame =
          uint64_t(segment + double(ticks * uint64_t(hostaudiorate) * 5) / double(2 * tempo));
      pcclockadvanceto(heardtime(start + frame) - 1);
      EXPECT_EQ(musicpos, pos) << "just before frame " << frame;
      EXPECT_EQ(musicrow, row) << "just before frame " << frame;
      pcclockadvanceto(heardtime(start + frame));
      EXPECT_EQ(musicpos, r.pos) << "at frame " << frame;
      EXPECT_EQ(musicrow, r.row) << "at frame " << frame;
      pos = r.pos;
      row = r.row;
      ticks += uint64_t(r.ticks);
    }
    stopmodule();
    freemodule(m);
  }
}

TEST_F(positions, zeroAfterPlayAndKeptAfterStop) {
  modulehandle m = load(smallmodule({64}, {0, 0}));
  playmodule(m);
  EXPECT_EQ(musicpos, 0);
  EXPECT_EQ(musicrow, 0);
  pcclockadvance(pcclockrate / 100);  // 10 ms: the first row has begun
  EXPECT_EQ(musicrow, 1);
  pcclockadvance(pcclockrate * 10);  // 10 s = 83 rows of 0.12 s
  EXPECT_EQ(musicpos, 1);
  EXPECT_EQ(musicrow, 84 - 64);
  stopmodule();
  pcclockadvance(pcclockrate * 5);
  EXPECT_EQ(musicpos, 1);
  EXPECT_EQ(musicrow, 20);
  playmodule(m);  // clears them again, until the first row is heard
  EXPECT_EQ(musicpos, 0);
  EXPECT_EQ(musicrow, 0);
  pcclockadvance(1);
  EXPECT_EQ(musicrow, 1);
}

TEST_F(positions, shortOrderListNeverReachesALaterPosition) {
  // A scene ending at position 2 never ends under a module of two orders.
  modulehandle m = load(withrestart(smallmodule({4, 4}, {0, 1}, 1, 255), 0));
  playmodule(m);
  uint16_t highest = 0;
  for (int step = 0; step < 3000; ++step) {
    pcclockadvance(pcclockrate / 100);
    if (musicpos > highest) highest = musicpos;
  }
  EXPECT_EQ(highest, 1);
  EXPECT_GT(musicloops(), 10);
}

TEST_F(positions, runsRepeatExactly) {
  auto run = [&] {
    pcclockinit(pcclockvirtual);
    pctimerreset();
    initsound();
    detectsound();
    modulehandle m = load(smallmodule({16, 16}, {0, 1}, 3, 133));
    playmodule(m);
    std::vector<uint32_t> seen;
    for (int step = 0; step < 500; ++step) {
      pcclockadvance(pcclockrate / 70);
      seen.push_back(uint32_t(musicpos) << 16 | musicrow);
    }
    return seen;
  };
  EXPECT_EQ(run(), run());
}

}  // namespace
