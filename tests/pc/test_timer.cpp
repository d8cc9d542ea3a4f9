// Tests of the emulated timer chip: registration rates, slots, the chip's period, the order of
// interrupts, the BIOS tick count under any period, and the real-clock thread.
#include "pc/timer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "pc/clock.h"
#include "pc/memory.h"
#include "tests/support/pcfixture.h"

namespace {

int callsa = 0, callsb = 0;
void tickera() { callsa++; }
void tickerb() { callsb++; }

std::vector<uint64_t> firedat;
void recordirq() { firedat.push_back(pctimerirqtime()); }

class timertest : public pcfixture {
 protected:
  void SetUp() override {
    pcfixture::SetUp();
    pctimerstart();
    pctimerreset();
    callsa = callsb = 0;
    firedat.clear();
  }
  void TearDown() override {
    pctimerreset();
    pcfixture::TearDown();
  }
};

constexpr uint64_t second = pcclockrate;

TEST_F(timertest, oneRegistrationFiresAtItsAverageRate) {
  struct ratecase {
    uint32_t period;
    double persecond;
  };
  for (ratecase c : {ratecase{23863, 50.0013}, {119318, 10.0}, {1193, 1000.15}, {65536, 18.2065},
                     {70000, 17.0454}, {600000, 1.9886}}) {
    pctimerreset();
    callsa = 0;
    ASSERT_TRUE(pctimeradd(tickera, c.period));
    const uint64_t start = pcclocknow();
    pcclockadvanceto(start + 20 * second);
    // The first interrupt may still end the default cycle; after that the average is exact.
    EXPECT_NEAR(callsa, 20 * c.persecond, 2.0) << "period " << c.period;
    pctimerremove(tickera);
  }
}

TEST_F(timertest, registrationsOfOneCallbackAddUp) {
  // The frame clock: 50 a second, then 60, then 70.
  pctimeradd(tickera, 23863);
  pcclockadvance(10 * second);
  EXPECT_NEAR(callsa, 500, 2);
  pctimeradd(tickera, 119318);
  callsa = 0;
  pcclockadvance(10 * second);
  EXPECT_NEAR(callsa, 600, 2);
  pctimeradd(tickera, 119318);
  callsa = 0;
  pcclockadvance(10 * second);
  EXPECT_NEAR(callsa, 700, 2);
  EXPECT_EQ(pctimerperiod(), 23863u);
}

TEST_F(timertest, fourSlotsAndRemovalOfTheFirstRegistration) {
  EXPECT_FALSE(pctimeradd(nullptr, 100));
  EXPECT_FALSE(pctimeradd(tickera, 0));
  EXPECT_TRUE(pctimeradd(tickera, 50000));
  EXPECT_TRUE(pctimeradd(tickerb, 30000));
  EXPECT_TRUE(pctimeradd(tickera, 20000));
  EXPECT_TRUE(pctimeradd(tickera, 90000));
  EXPECT_FALSE(pctimeradd(tickerb, 10));  // a fifth
  EXPECT_EQ(pctimercount(), 4);
  EXPECT_EQ(pctimerperiod(), 20000u);
  EXPECT_TRUE(pctimerremove(tickera));  // the 50000 one
  EXPECT_EQ(pctimerperiod(), 20000u);
  EXPECT_TRUE(pctimerremove(tickera));  // the 20000 one
  EXPECT_EQ(pctimerperiod(), 30000u);
  EXPECT_TRUE(pctimerremove(tickerb));
  EXPECT_EQ(pctimerperiod(), 65536u);  // only a period above the chip's range is left
  EXPECT_TRUE(pctimerremove(tickera));
  EXPECT_FALSE(pctimerremove(tickera));
  EXPECT_EQ(pctimercount(), 0);
}

TEST_F(timertest, interruptsRunInOrderAtTheChipsPeriod) {
  pcclockadvance(30000);  // into the default cycle
  const uint64_t start = pcclocknow();
  pctimeradd(recordirq, 10000);  // reprograms the chip: counts from now
  pcclockadvanceto(start + 200000);  // one advance covering many interrupts
  ASSERT_EQ(firedat.size(), 20u);
  for (size_t i = 0; i < firedat.size(); ++i) {
    EXPECT_EQ(firedat[i], start + (i + 1) * 10000) << i;
  }
  // A slower registration joins mid-cycle: the chip keeps its phase and the newcomer is owed
  // only the rest of the cycle, so its first call comes 25000 ticks after it joined.
  firedat.clear();
  pcclockadvance(5000);
  pctimeradd(tickera, 25000);
  pcclockadvance(25000 - 1);
  EXPECT_EQ(callsa, 0);
  pcclockadvance(5000 + 1);  // the first interrupt at or after 25000 ticks
  EXPECT_EQ(callsa, 1);
}

TEST_F(timertest, biosTickCountKeepsItsRateUnderAnyPeriod) {
  for (uint32_t period : {0u, 23863u, 1193u, 119318u, 40000u}) {
    pctimerreset();
    pcpoke32(pcbiosticks, 1000);
    if (period) pctimeradd(tickera, period);
    const uint64_t start = pcclocknow();
    pcclockadvanceto(start + 60 * second);
    // 1193180 / 65536 = 18.2065 a second.
    EXPECT_NEAR(double(pcpeek32(pcbiosticks) - 1000), 60 * 18.2065, 1.5) << "period " << period;
    pctimerremove(tickera);
  }
}

TEST_F(timertest, biosTickCountStartsFromMidnightAndWrapsThere) {
  // The virtual clock starts at midnight: the count starts at 0 and gains 18 in the first second.
  EXPECT_EQ(pcpeek32(pcbiosticks), 0u);
  pcclockadvance(second);
  EXPECT_EQ(pcpeek32(pcbiosticks), 18u);
  pcpoke32(pcbiosticks, 0x1800AF);  // the last tick of the day
  pcpoke8(0x470, 0);
  pcclockadvance(65536);
  EXPECT_EQ(pcpeek32(pcbiosticks), 0u);
  EXPECT_EQ(pcpeek8(0x470), 1u);
}

void changesitself() {
  callsa++;
  pctimerchange(changesitself, 5000);  // reprograms from inside its own interrupt
}

TEST_F(timertest, callbacksMayReprogramTheChip) {
  pctimeradd(changesitself, 60000);
  pcclockadvance(60000);
  EXPECT_EQ(callsa, 1);
  EXPECT_EQ(pctimerperiod(), 5000u);
  const int before = callsa;
  pcclockadvance(50000);
  EXPECT_NEAR(callsa - before, 10, 1);
  pctimerremove(changesitself);
}

TEST_F(timertest, realClockThreadRunsTheInterrupts) {
  pcclockinit(pcclockreal);
  pctimerreset();
  pctimeradd(tickera, 1193);  // 1000 a second
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  pctimerremove(tickera);
  pcclockinit(pcclockvirtual);
  EXPECT_GT(callsa, 100);
  EXPECT_LT(callsa, 300);
}

}  // namespace
