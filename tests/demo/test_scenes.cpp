// The scene frames: masks, overlays, flashes, the flow lookup and the clocks the scenes derive, and
// a fast-forward landing on the frames of playing through.
#include <gtest/gtest.h>

#include <cmath>

#include "demo/keys.h"
#include "pc/clock.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "demo/fastforward.h"
#include "demo/exactpasses.h"
#include "demo/scenepass.h"
#include "tests/demo/scenefixture.h"

namespace {

// The expected numbers are the first values of the C standard's sample rand() started from seed 1:
// 1103515245 + 12345 = 1103527590, and its bits from 16 up are 16838. The generator keeps its
// state between calls, so the test resets it before it reads and again before it checks the
// repeat.
TEST(nextrandom, startsTheClassicSequenceAndRepeatsAfterReset) {
  resetrandom();
  EXPECT_EQ(nextrandom(), 16838);
  EXPECT_EQ(nextrandom(), 5758);
  EXPECT_EQ(nextrandom(), 10113);
  for (int i = 0; i < 100000; i++) {
    const int32_t r = nextrandom();
    ASSERT_GE(r, 0);
    ASSERT_LE(r, 32767);
  }
  resetrandom();
  EXPECT_EQ(nextrandom(), 16838);
}

// The clock is cut to a whole frame and held within 0 to n - 1, so 38.7 gives 38 and 40.0 gives
// 39. 1e12 does not fit in 32 bits, so the limit has to apply before the conversion to int32_t. A
// negative clock and an empty track both give frame 0.
TEST(cameraframe, truncatesAndHoldsOnTheLastFrame) {
  struct testcase {
    double clock;
    int32_t n;
    int32_t frame;
  };
  const testcase cases[] = {
      {0.0, 40, 0},  {0.99, 40, 0},  {38.7, 40, 38}, {39.0, 40, 39},
      {40.0, 40, 39}, {1e12, 40, 39}, {3.5, 0, 0},   {-2.0, 40, 0},
  };
  for (const testcase& c : cases) EXPECT_EQ(cameraframe(c.clock, c.n), c.frame) << c.clock;
  // Scene 5 runs at half the clock: 7 ticks are camera frame 3.
  EXPECT_EQ(cameraframe(double(7.0f) * 0.5, 40), 3);
}

TEST(loopframe, wrapsTheTickCountAndSurvivesAnEmptyTrack) {
  EXPECT_EQ(loopframe(0, 40), 0);
  EXPECT_EQ(loopframe(85, 40), 5);
  EXPECT_EQ(loopframe(0xFFFFFFFFu, 10), 5);  // 4294967295 mod 10, unsigned
  // A track without frames has nothing to wrap around; a remainder by zero would be undefined, so
  // zero and negative lengths must give frame 0.
  EXPECT_EQ(loopframe(123, 0), 0);
  EXPECT_EQ(loopframe(123, -3), 0);
}

// The weight swings 110 either side of 128. Only whole frame numbers are sampled and they may miss
// the exact peaks, so each end is checked to within one step.
TEST(swingweight, startsAt128AndSwingsBetween18And238) {
  EXPECT_EQ(swingweight(0.0f), 128);
  int32_t low = 255, high = 0;
  for (int f = 0; f < 2000; f++) {
    low = std::min(low, swingweight(float(f)));
    high = std::max(high, swingweight(float(f)));
  }
  EXPECT_GE(low, 18);
  EXPECT_LE(high, 238);
  EXPECT_LE(low, 19);
  EXPECT_GE(high, 237);
}

TEST(balleoffset, followsTheRowAsUnsignedTimesFour) {
  // The picture slides by four columns a row. At row 1, position 5 gives (1 - 64) * 4 = -252,
  // position 6 gives -1 * 4 = -4, and positions 7 and 8 are the same two with the sign turned.
  // Positions 9 and 10 repeat 5 and 6.
  const int32_t atrow64[] = {0, -256, 0, 256, 0, -256};
  const int32_t atrow1[] = {-252, -4, 252, 4, -252, -4};
  for (uint16_t p = 5; p <= 10; p++) {
    // A value no case expects, so a call that returns true without writing the offset fails.
    int32_t offset = 12345;
    ASSERT_TRUE(balleoffset(p, 64, offset));
    EXPECT_EQ(offset, atrow64[p - 5]) << "P " << p;
    ASSERT_TRUE(balleoffset(p, 1, offset));
    EXPECT_EQ(offset, atrow1[p - 5]) << "P " << p;
  }
  int32_t offset = 0;
  EXPECT_FALSE(balleoffset(4, 10, offset));
  EXPECT_FALSE(balleoffset(11, 10, offset));
}

using scenes = scenefixture;

// Scene 2 with no objects loaded: only the masks and the overlay touch the trails.
TEST_F(scenes, ballSceneMasksByRowAndPosition) {
  // A mask scales each channel by its own blue value over 256, and the overlay is added
  // afterwards: 0x80 * 128 / 256 = 0x40, plus 1 is 0x41. Row 32 belongs to neither half, so there
  // only the 1 is added, giving 0x81.
  struct testcase {
    uint16_t p, r;
    uint32_t expected;
  };
  // voxlhframe halves (blue 128), allahpic blackens (blue 0), scratchframe adds 1.
  const testcase cases[] = {
      {4, 31, 0x414141}, {4, 32, 0x818181}, {4, 33, 0x818181},
      {5, 31, 0x414141}, {5, 32, 0x818181}, {5, 33, 0x010101},
      {7, 1, 0x414141},  {7, 63, 0x010101},
  };
  for (const testcase& c : cases) {
    // The scene draws over what the work buffer already holds, so every case starts from the same
    // grey.
    fillframe(workbuffer, 0x808080);
    fillframe(voxlhframe, 0x000080);
    fillframe(allahpic, 0xFFFF00);
    fillframe(scratchframe, 0x010101);
    at(c.p, c.r);
    presented.pictures.clear();
    sceneframe(2);
    EXPECT_EQ(workbuffer[12345] & 0xFFFFFF, c.expected) << "P " << c.p << " R " << c.r;
    ASSERT_EQ(presented.pictures.size(), 1u);
    EXPECT_EQ(presented.pictures[0][12345], c.expected);
  }
}

TEST_F(scenes, loveOverlayFollowsPositionAndHalfPattern) {
  fillframe(love1pic, 0x111111);
  fillframe(love2pic, 0x222222);
  fillframe(love3pic, 0x333333);
  struct testcase {
    uint16_t p, r;
    uint32_t expected;  // at column 1 (column 0 is never drawn)
  };
  const testcase cases[] = {
      {14, 5, 0},         {15, 31, 0x111111}, {15, 32, 0},        {15, 33, 0x222222},
      {16, 0, 0x333333},  {16, 32, 0x333333}, {17, 1, 0x111111},  {17, 32, 0},
      {17, 64, 0x222222}, {18, 40, 0x333333}, {19, 5, 0},
  };
  // No objects and black pictures under them: the smear leaves workbuffer black for the words.
  for (const testcase& c : cases) {
    at(c.p, c.r);
    sceneframe(5);
    EXPECT_EQ(workbuffer[1], c.expected) << "P " << c.p << " R " << c.r;
    EXPECT_EQ(workbuffer[0], 0u);
  }
}

TEST_F(scenes, balleOverlaySlidesTheRightPicture) {
  fillframe(ballepic, 0x404040);
  fillframe(balle4pic, 0x505050);
  fillframe(balle3fpic, 0x606060);
  struct testcase {
    uint16_t p, r;
    uint32_t atcolumn1, atcolumn300;
  };
  const testcase cases[] = {
      {5, 64, 0x404040, 0x404040},  // offset 0
      {6, 64, 0, 0x404040},         // -256: only columns 257 and up
      {7, 64, 0x505050, 0x505050},  // 0
      {8, 64, 0x505050, 0},         // 256: only columns below 64
      {9, 64, 0x606060, 0x606060},
      {10, 64, 0, 0x606060},
      {4, 64, 0, 0},
      {11, 64, 0, 0},
  };
  for (const testcase& c : cases) {
    fillframe(renderbuffer, 0x777777);
    at(c.p, c.r);
    sceneframe(8);  // no objects: renderbuffer cleared, then the overlay
    EXPECT_EQ(renderbuffer[1], c.atcolumn1) << "P " << c.p;
    EXPECT_EQ(renderbuffer[300], c.atcolumn300) << "P " << c.p;
  }
}

TEST_F(scenes, flashScenesShowNothingAtRowSixteenOfAHalf) {
  fillframe(dhcp1pic, 0x0A0B0C);
  fillframe(dhcp2pic, 0x0C0B0A);
  struct testcase {
    uint16_t r;
    uint32_t shown;  // 0: nothing presented
  };
  // The choice depends on the row within its half of 32: below 16 the first picture, at 16
  // nothing, above 16 the second. Row 48 is 48 - 32 = 16, so it is empty too.
  const testcase cases[] = {{0, 0x0A0B0C}, {15, 0x0A0B0C}, {16, 0}, {17, 0x0C0B0A},
                            {31, 0x0C0B0A}, {32, 0x0A0B0C}, {48, 0}, {63, 0x0C0B0A}};
  for (int scene : {7, 9}) {
    for (const testcase& c : cases) {
      presented.pictures.clear();
      at(3, c.r);
      sceneframe(scene);
      if (c.shown == 0) {
        EXPECT_TRUE(presented.pictures.empty()) << "R " << c.r;
      } else {
        ASSERT_EQ(presented.pictures.size(), 1u) << "R " << c.r;
        EXPECT_EQ(presented.pictures[0][100], c.shown) << "R " << c.r;
      }
    }
  }
}

TEST_F(scenes, flowLookupAtPhaseZeroAnd260) {
  for (int i = 0; i < 65536; i++) lookuptex[i] = uint32_t(i);
  fillframe(scratchframe, 0);
  std::fill(heimap, heimap + 64000, uint8_t(0));
  std::fill(yomap, yomap + 64000, uint8_t(0));
  heimap[1] = 255;  // sinetab[255] = 97.55: 352 wraps to column 96
  yomap[1] = 7;
  heimap[2] = 200;  // sinetab[200] = 1.92: column 201
  struct testcase {
    int32_t offset;
    uint32_t pixel0, pixel1, pixel2;
  };
  const testcase cases[] = {
      {0, 100, 7 * 256 + 96, 201},
      // 260 acts as 4: k = -4 mod 256 = 252, sinetab[252] = 90.2; rows move back by 4.
      {260, 252 * 256 + 90, 3 * 256 + uint32_t(int(255 + sinetab[251]) & 255),
       252 * 256 + uint32_t(int(200 + sinetab[196]) & 255)},
      {4, 252 * 256 + 90, 3 * 256 + uint32_t(int(255 + sinetab[251]) & 255),
       252 * 256 + uint32_t(int(200 + sinetab[196]) & 255)},
  };
  for (const testcase& c : cases) {
    // The lookup lands in scratchframe on its way to flowframe.
    exactpass(flowpass(uint32_t(c.offset), rendernogsf32, 90, nopicture));
    EXPECT_EQ(scratchframe[0], c.pixel0) << c.offset;
    EXPECT_EQ(scratchframe[1], c.pixel1) << c.offset;
    EXPECT_EQ(scratchframe[2], c.pixel2) << c.offset;
  }
}

TEST_F(scenes, flowSceneAdvancesFiveAFrameAndAddsTheMotifInTheFirstHalf) {
  fillframe(grimmyframe, 0x030303);
  flowoffset = 0;
  at(8, 10);
  // 52 frames of 5 make 260: the stored offset runs past 256, and only its use in the lookup
  // wraps.
  for (int i = 0; i < 52; i++) sceneframe(3);
  EXPECT_EQ(flowoffset, 260);
  EXPECT_EQ(presented.pictures.size(), 52u);
  // Same lookup, with and without the motif.
  at(8, 31);
  // Each frame moves the offset on, so it is set back before both renders; otherwise they would
  // differ by more than the motif.
  flowoffset = 4;
  sceneframe(3);
  const uint32_t with = flowframe[500];
  at(8, 32);
  flowoffset = 4;
  sceneframe(3);
  EXPECT_EQ(with, flowframe[500] + 0x030303);
}

TEST_F(scenes, strSceneFirstFrameWeighsThePictureAt128) {
  fillframe(jen2frame, 0xC8C8C8);
  // At frame clock 0 swingweight gives 128, the weight the expected value is worked out from.
  framecount = 0.0f;
  sceneframe(6);
  // Nothing rendered: 200 x 128 / 256 = 100 from the picture, 0 from the scene.
  EXPECT_EQ(workbuffer[777], 0x646464u);
}

TEST_F(scenes, jitterSceneReturnsDuringTheRetrace) {
  sceneframe(4);
  const uint64_t now = pcclocknow();
  EXPECT_LT(now - pcrefreshstart(pcrefreshslot(now)), uint64_t(pcretraceticks));
  EXPECT_EQ(presented.pictures.size(), 1u);
}

// The 3D scenes with a fixture object set whose 40-frame track moves the camera every frame.
class objectscenes : public scenefixture {
 protected:
  // The object set is read inside runcapturing so that a reader that ends the run shows up as a
  // failed assertion. The track length must be exactly 40, because the tests below work out their
  // clock values from it.
  void SetUp() override {
    scenefixture::SetUp();
    const std::string folder = testfolder();
    ASSERT_TRUE(writeobjectset(folder, "set.32d", "set.tja", 4));
    const capturedrun read = runcapturing([&] {
      trackframes = readobjset((folder + "/set.32d").c_str(), (folder + "/set.tja").c_str());
    });
    ASSERT_FALSE(read.exited) << read.out;
    ASSERT_EQ(trackframes, 40);
    // The texels vary along each row rather than being flat, so a change of camera can show in the
    // pixels drawn.
    for (int i = 0; i < 65536; i++) objtex[0][i] = objtex[1][i] = objtex[2][i] = 0x808080u + uint32_t(i & 0x3F);
    fillframe(lightflaretex, 0, 65536);
    fillframe(voxlhframe, 0x0000FF);
    fillframe(scratchframe, 0);
    at(0, 40);
  }
  // Scene 2 drawn once over a black frame at a frame clock value.
  std::vector<uint32_t> ballframeat(float clock) {
    fillframe(workbuffer, 0);
    framecount = clock;
    sceneframe(2);
    return std::vector<uint32_t>(workbuffer, workbuffer + 64000);
  }
  // Scene 8 drawn once at a BIOS tick count.
  std::vector<uint32_t> yomanframeat(uint32_t ticks) {
    pcpoke32(pcbiosticks, ticks);
    sceneframe(8);
    return std::vector<uint32_t>(renderbuffer, renderbuffer + 64000);
  }
};

// With 40 frames the last is 39, so clocks 40 and 5000.5 must repeat it. The comparison with 38
// shows that the camera does move, without which the equal frames would prove nothing.
TEST_F(objectscenes, theBallCameraStopsOnTheTracksLastFrame) {
  const std::vector<uint32_t> last = ballframeat(39.0f);
  EXPECT_EQ(ballframeat(40.0f), last);
  EXPECT_EQ(ballframeat(5000.5f), last);
  EXPECT_NE(ballframeat(38.0f), last);
  EXPECT_EQ(ballframeat(0.75f), ballframeat(0.0f));
}

// Unlike the ball camera this one wraps: 47 and 40007 both leave 7 when divided by 40, while 8 is
// the next frame and must differ.
TEST_F(objectscenes, theYomanCameraLoopsWithTheBiosTickCount) {
  const std::vector<uint32_t> at7 = yomanframeat(7);
  EXPECT_EQ(yomanframeat(47), at7);
  EXPECT_EQ(yomanframeat(40 * 1000 + 7), at7);
  EXPECT_NE(yomanframeat(8), at7);
}

// Every present's picture (empty for one whose picture a fast-forward skipped).
std::vector<std::vector<uint32_t>> shown;
void keepshown(const uint32_t* rgb, int32_t width, int32_t height, uint64_t) {
  shown.emplace_back();
  if (rgb) shown.back().assign(rgb, rgb + size_t(width) * size_t(height));
}

// Frames of scenes 1 to 4 played through, and the same frames with a fast-forward to a moment
// among them: from the moment on, every picture is the one playing through showed. Scene 2 draws
// over its previous frame, which starts from scene 1's last, so a jump into it must draw the
// skipped frames' passes; the flow's phase and the jitters must have moved on as if drawn.
TEST_F(objectscenes, aFastForwardLandsOnTheFramesOfPlayingThrough) {
  for (int i = 0; i < 64000; i++) {
    sos4frame[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
    quispic[i] = uint32_t(i * 40503u) & 0xFFFFFF;
  }
  fillframe(dekorframe, 0x030201);
  fillframe(allahpic, 0x000040);
  for (int i = 0; i < 65536; i++) lookuptex[i] = uint32_t(i) * 77u;
  for (int i = 0; i < 64000; i++) heimap[i] = uint8_t(i), yomap[i] = uint8_t(i / 320);
  struct frame {
    int32_t scene;
    uint16_t pos, row;
  };
  // Scene 2 crosses row 32 (one mask, none, the other).
  const frame frames[] = {
      {1, 1, 5},  {1, 2, 9},  {1, 3, 20}, {2, 5, 28}, {2, 5, 31}, {2, 5, 32}, {2, 5, 33}, {2, 6, 40},
      {2, 7, 2},  {3, 9, 10}, {3, 9, 40}, {3, 10, 3}, {4, 12, 7}, {4, 12, 8},
  };
  constexpr size_t count = std::size(frames);
  auto play = [&](uint64_t moment) {
    pcclockinit(pcclockvirtual);
    hostclose();
    hostopen(hostoptions{.offscreen = true});
    hostonpresent(keepshown);
    shown.clear();
    resetrandom();
    flowoffset = 0;
    fillframe(workbuffer, 0x102030);
    fillframe(scratchframe, 0x010203);  // anus, until the flow scene makes it its intermediate
    fastforwardto(moment, 0);
    int32_t scene = 0;
    for (size_t i = 0; i < count; i++) {
      if (frames[i].scene != scene) beginscene(scene = frames[i].scene);
      at(frames[i].pos, frames[i].row);
      framecount = float(i * 3);
      sceneframe(scene);
    }
    return shown;
  };
  const std::vector<std::vector<uint32_t>> through = play(0);
  ASSERT_EQ(through.size(), count);
  for (size_t from = 1; from < count; from++) {
    SCOPED_TRACE("from frame " + std::to_string(from));
    const std::vector<std::vector<uint32_t>> jumped = play(pcrefreshstart(from) + 1);
    ASSERT_EQ(jumped.size(), count);
    EXPECT_TRUE(jumped[from - 1].empty());
    for (size_t i = from; i < count; i++) {
      ASSERT_FALSE(jumped[i].empty()) << "frame " << i;
      EXPECT_TRUE(jumped[i] == through[i]) << "frame " << i;
    }
  }
}

// The table is 100 + 100 * sin(2 * pi * i / 256): entry 64 is the top at 200, 192 the bottom at 0,
// and 160 is 100 - 70.71 = 29.29. It is filled here because this test runs without the scene
// fixture.
TEST(sinetab, matchesItsListedValues) {
  makesinetab();
  EXPECT_EQ(sinetab[0], 100.0f);
  EXPECT_EQ(sinetab[1], 102.4541244506836f);
  EXPECT_EQ(sinetab[64], 200.0f);
  EXPECT_EQ(sinetab[160], 29.289321899414062f);
  EXPECT_EQ(sinetab[192], 0.0f);
  for (float v : sinetab) {
    EXPECT_GE(v, 0.0f);
    EXPECT_LE(v, 200.0f);
  }
}

}  // namespace
