// Tests of the clock: refresh slots, the virtual clock's advances and listeners, the real clock.
#include "pc/clock.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint64_t> heard;
void listener(uint64_t now) { heard.push_back(now); }

TEST(refreshslot, startsAreTheFirstTickOfEachSlot) {
  for (uint64_t slot : {0ull, 1ull, 2ull, 69ull, 70ull, 71ull, 123456ull}) {
    uint64_t start = pcrefreshstart(slot);
    EXPECT_EQ(pcrefreshslot(start), slot);
    if (start > 0) {
      EXPECT_EQ(pcrefreshslot(start - 1), slot - 1);
    }
  }
  EXPECT_EQ(pcrefreshstart(70), pcclockrate);  // 70 slots make one second
}

TEST(virtualclock, advancesOnlyWhenToldAndTellsListeners) {
  pcclockinit(pcclockvirtual);
  heard.clear();
  pcclockonadvance(listener);
  pcclockonadvance(listener);  // a second registration is ignored
  EXPECT_EQ(pcclocknow(), 0u);
  pcclockadvance(100);
  pcclockadvanceto(50);  // backwards: no change, no call
  pcclockadvanceto(1000);
  pcclockwaituntil(2000);
  EXPECT_EQ(pcclocknow(), 2000u);
  EXPECT_EQ(heard, (std::vector<uint64_t>{100, 1000, 2000}));
  EXPECT_EQ(pcclockmidnightseconds(), 0.0);
  pcclockremovelistener(listener);
  pcclockadvance(1);
  EXPECT_EQ(heard.size(), 3u);
}

TEST(realclock, movesForwardAndIgnoresAdvances) {
  pcclockinit(pcclockreal);
  uint64_t before = pcclocknow();
  pcclockadvance(pcclockrate * 100);
  pcclockwaituntil(before + pcclockrate / 100);  // 10 ms
  uint64_t after = pcclocknow();
  EXPECT_GE(after, before + pcclockrate / 100);
  EXPECT_LT(after, before + pcclockrate * 50);
  EXPECT_GE(pcclockmidnightseconds(), 0.0);
  EXPECT_LT(pcclockmidnightseconds(), 86400.0);
}

}  // namespace
