// Tests of the tick length at every tempo: over 10,000 ticks the rows of a steady module begin
// within one frame of their exact times, k x speed x 2.5 / tempo s, at tempos from 32 to 255
// and speeds from 1 to 31. A row's first frame is where the mix put it, after the frames of every
// tick before it, so these times are also the frames mixed (tick by tick at speed 1).
#include <gtest/gtest.h>

#include <xmp.h>

#include <cmath>
#include <vector>

#include "tests/music/musicfixture.h"

namespace {

constexpr int rowsapattern = 256;
constexpr uint64_t tickstoplay = 10000;

// A module of one 256-row pattern played over and over, silent (what libxmp mixes per tick
// does not depend on what sounds).
xmmodule steadymodule(uint16_t speed, uint16_t tempo, int orders) {
  xmmodule m = smallmodule({uint16_t(rowsapattern)}, {0}, speed, tempo);
  m.orders.assign(size_t(orders), 0);
  m.patterns[0] = xmblankpattern(rowsapattern, m.channels);
  return m;
}

struct tempocase {
  uint16_t tempo;
  uint16_t speed;
};

// Every seventh tempo from 32 to 255, and the ends, with speeds spread over 1..31; among them
// ticks of whole frames (32, 60, 200, ...) and every kind of fraction (135: 888.89 frames).
std::vector<tempocase> tempocases() {
  std::vector<tempocase> cases;
  int i = 0;
  for (int tempo = 32; tempo <= 255; tempo += 7, ++i) {
    cases.push_back({uint16_t(tempo), uint16_t(1 + (i * 11) % 31)});
  }
  cases.push_back({125, 6});
  cases.push_back({135, 4});
  cases.push_back({254, 31});
  cases.push_back({255, 1});
  cases.push_back({33, 1});
  return cases;
}

class tempo : public musicfixture {};

// What the adapter's stretch rests on, measured on libxmp itself: at its own tempo factor every
// tick is the exact 2.5 / tempo s cut down to whole frames, the same every tick (at 135: 888 for
// 888.89, so 0.1 % fast unstretched), and a factor lengthens the tick it is set before.
TEST_F(tempo, libxmpCutsEveryTickDownToWholeFrames) {
  forgebytes bytes;
  for (int t = 32; t <= 255; ++t) {
    SCOPED_TRACE(testing::Message() << "tempo " << t);
    bytes.clear();
    putxm(bytes, steadymodule(3, uint16_t(t), 1));
    xmp_context c = xmp_create_context();
    ASSERT_EQ(xmp_load_module_from_memory(c, bytes.data(), long(bytes.size())), 0);
    ASSERT_EQ(xmp_start_player(c, hostaudiorate, 0), 0);
    const double exact = hostaudiorate * 2.5 / t;
    xmp_frame_info info;
    for (int tick = 0; tick < 4; ++tick) {
      xmp_play_frame(c);
      xmp_get_frame_info(c, &info);
      EXPECT_EQ(info.buffer_size / 4, int(std::floor(exact)));
    }
    // Asking for half a frame more than the next whole one gets exactly that one.
    const double want = std::floor(exact) + 1;
    xmp_set_tempo_factor(c, (want + 0.5) / exact);
    xmp_play_frame(c);
    xmp_get_frame_info(c, &info);
    EXPECT_EQ(info.buffer_size / 4, int(want));
    xmp_end_player(c);
    xmp_release_module(c);
    xmp_free_context(c);
  }
}

TEST_F(tempo, rowsBeginWithinOneFrameOfTheirExactTimesAtEveryTempo) {
  for (const tempocase& c : tempocases()) {
    SCOPED_TRACE(testing::Message() << "tempo " << c.tempo << " speed " << c.speed);
    const uint64_t rows = (tickstoplay + c.speed - 1) / c.speed;
    const int orders = int(rows / rowsapattern) + 2;
    modulehandle m = load(steadymodule(c.speed, c.tempo, orders));
    ASSERT_NE(m, nullptr);
    pcclockadvance(777);  // start between two frames
    const uint64_t start = musicframeat(pcclocknow());
    playmodule(m);
    ASSERT_EQ(musicerror, 0);
    int late = 0, early = 0;
    for (uint64_t k = 1; k < rows; ++k) {
      const double exact = double(k * c.speed) * hostaudiorate * 2.5 / c.tempo;  // frames
      const uint16_t pos = uint16_t(k / rowsapattern), row = uint16_t(k % rowsapattern + 1);
      // One frame before the exact time the row before still plays; one frame after, this one.
      const auto before = uint64_t(std::floor(exact)) - 1, after = uint64_t(std::ceil(exact));
      pcclockadvanceto(heardtime(start + before));
      if (musicpos == pos && musicrow == row) early++;
      pcclockadvanceto(heardtime(start + after));
      if (musicpos != pos || musicrow != row) late++;
      if (late + early > 0) {
        ADD_FAILURE() << "row " << k << " (" << exact << " frames) " << (late ? "late" : "early");
        break;
      }
    }
    stopmodule();
    freemodule(m);
  }
}

}  // namespace
