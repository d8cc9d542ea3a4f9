// Real-time checks of the player, run only when NORDLYS_REALTIME=1 is set (they take seconds and
// the live one needs a sound device): the silent output keeps real speed, a device plays without
// underruns and its positions follow the rows.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/music/musicfixture.h"

namespace {

using steady = std::chrono::steady_clock;

class realtime : public musicfixture {
 protected:
  void SetUp() override {
    const char* wanted = std::getenv("NORDLYS_REALTIME");
    if (!wanted || std::string(wanted) != "1") GTEST_SKIP() << "set NORDLYS_REALTIME=1 to run";
    musicfixture::SetUp();
    pcclockinit(pcclockreal);
    pctimerreset();
  }
  void TearDown() override {
    if (folder.empty()) return;  // skipped
    musicfixture::TearDown();
    hostaudioallowdevice(false);
    pcclockinit(pcclockvirtual);
  }

  // Plays a 64-row module (0.12 s a row) for the given time, watching the rows every millisecond;
  // returns the seconds from the first row's start to the start of row index `last`.
  double timerows(int last, double seconds) {
    modulehandle m = load(smallmodule({64, 64}, {0, 1}));
    setamplify(200);
    playmodule(m);
    EXPECT_EQ(musicerror, 0);
    const steady::time_point begin = steady::now();
    steady::time_point first{}, reached{};
    int seen = -1;
    while (steady::now() - begin < std::chrono::duration<double>(seconds)) {
      const int rows = int(musicpos) * 64 + int(musicrow) - 1;  // row index over both patterns
      if (rows != seen) {
        if (rows == 0) first = steady::now();
        if (rows == last) reached = steady::now();
        seen = rows;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    stopmodule();
    freemodule(m);
    return std::chrono::duration<double>(reached - first).count();
  }
};

TEST_F(realtime, silentOutputKeepsRealSpeed) {
  detectsound();
  ASSERT_EQ(hostaudioselected(), hostaudiosilent);
  const double took = timerows(83, 10.2);
  EXPECT_NEAR(took, 83 * 0.12, 83 * 0.12 * 0.01);
}

TEST_F(realtime, devicePlaysWithoutUnderruns) {
  hostaudioallowdevice(true);
  detectsound();
  if (hostaudioselected() != hostaudiodevice) GTEST_SKIP() << "no sound device";
  const double took = timerows(40, 5.0);
  EXPECT_NEAR(took, 40 * 0.12, 0.01);
  EXPECT_EQ(hostaudiounderruns(), 0u);
}

}  // namespace
