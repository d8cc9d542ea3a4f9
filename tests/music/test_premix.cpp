// The soundtrack mixed ahead gives the player's own mix: the same frames, positions and loop
// counts, whether a playback reads a new track, reads it again, or leaves it midway for its own mix.
#include <vector>

#include "music/premix.h"
#include "tests/music/musicfixture.h"

namespace {

struct heard {
  std::vector<int16_t> sound;
  std::vector<uint32_t> positions;  // pos, row and loops at every display slot
  bool operator==(const heard&) const = default;
};

class premix : public musicfixture {
 protected:
  void TearDown() override {
    premixenable(false);
    musicfixture::TearDown();
  }
  // 3 s of the module from its start; the level changes to 150 at slot `louder` (0: never).
  heard play(modulehandle m, uint64_t louder = 0) {
    heard h;
    static int16_t buffer[2 * 16384];
    setamplify(200);
    const uint64_t first = pcrefreshslot(pcclocknow()) + 1;
    pcclockadvanceto(pcrefreshstart(first));
    playmodule(m);
    for (uint64_t slot = 1; slot < 210; ++slot) {
      if (slot == louder) setamplify(150);
      pcclockadvanceto(pcrefreshstart(first + slot));
      const int32_t n = musictake(pcclocknow(), buffer, 16384);
      h.sound.insert(h.sound.end(), buffer, buffer + 2 * n);
      h.positions.push_back(uint32_t(musicpos) << 20 | uint32_t(musicrow) << 8 | uint32_t(musicloops()));
    }
    stopmodule();
    return h;
  }
};

TEST_F(premix, tracksGiveThePlayersOwnMix) {
  // Tempo 255 cuts ticks to whole frames; the short order list loops within the three seconds.
  xmmodule tune = smallmodule({8, 4}, {0, 1, 0}, 3, 255);
  xmcell(tune.patterns[1], tune.channels, 2, 1) = {xmnote(5, 0), 1, 0, 0x0f, 200};  // a tempo change
  modulehandle m = load(tune);
  const heard own = play(m);
  const heard ownlouder = play(m, 90);
  ASSERT_GT(own.sound.size(), 200000u);
  ASSERT_NE(own.positions.front(), own.positions.back());
  premixenable(true);
  EXPECT_TRUE(play(m) == own) << "a new track";
  EXPECT_TRUE(play(m) == own) << "the track read again";
  EXPECT_TRUE(play(m, 90) == ownlouder) << "the level changed midway";
  EXPECT_TRUE(play(m) == own) << "the track after a playback that left it";
}

}  // namespace
