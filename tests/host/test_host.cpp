// Tests of the host side on the virtual clock: refresh slots taken by presents and idle key tests,
// the present hook, the sticky key, the retrace bit of 3DAh and the DAC's index behaviour.
#include <gtest/gtest.h>

#include <vector>

#include "pc/bios.h"
#include "pc/clock.h"
#include "host/host.h"
#include "host/keyboard.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "tests/support/pcfixture.h"

namespace {

using host = pcfixture;

std::vector<uint64_t> slots;
std::vector<uint32_t> firstpixels;
void recordslot(const uint32_t* rgb, int32_t, int32_t, uint64_t slot) {
  slots.push_back(slot);
  firstpixels.push_back(rgb[0]);
}

TEST_F(host, everySlotHasExactlyOnePicture) {
  slots.clear();
  firstpixels.clear();
  hostonpresent(recordslot);
  biossetmode(0x13);
  outp(0x3C8, 1);
  for (int i = 0; i < 3; ++i) outp(0x3C9, 63);
  // A frame loop: key test, build, present; then two loops that come round without presenting.
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_FALSE(pckeypending());
    pcpoke8(pcvgawindow, uint8_t(frame == 1));
    hostpresent();
  }
  EXPECT_FALSE(pckeypending());
  EXPECT_FALSE(pckeypending());
  EXPECT_FALSE(pckeypending());
  EXPECT_EQ(slots, (std::vector<uint64_t>{1, 2, 3, 4, 5}));
  EXPECT_EQ(firstpixels, (std::vector<uint32_t>{0, 0xFFFFFF, 0, 0, 0}));
  EXPECT_EQ(pcclocknow(), pcrefreshstart(5));
  EXPECT_EQ(hostpresentcount(), 3u);
}

// The render mode's frames come from the caller's buffer: an idle slot shows the last one again,
// and once the caller has let go of it (hostkeepframe) a change to the buffer no longer shows.
TEST_F(host, idleSlotsRepeatTheLastFrameAndKeepItWhenLetGo) {
  hostopen(hostoptions{.offscreen = true, .framewidth = 4, .frameheight = 2});
  slots.clear();
  firstpixels.clear();
  hostonpresent(recordslot);
  std::vector<uint32_t> frame(8, 0x112233u);
  hostkeepframe();  // nothing presented yet: nothing to keep
  EXPECT_FALSE(pckeypending());
  hostpresentframe(frame.data(), 4, 2);
  EXPECT_FALSE(pckeypending());
  EXPECT_FALSE(pckeypending());  // an idle slot: the frame again
  hostkeepframe();
  frame.assign(8, 0x445566u);
  EXPECT_FALSE(pckeypending());  // still the kept frame
  hostpresentframe(frame.data(), 4, 2);
  EXPECT_EQ(slots, (std::vector<uint64_t>{1, 2, 3, 4}));
  EXPECT_EQ(firstpixels, (std::vector<uint32_t>{0x112233u, 0x112233u, 0x112233u, 0x445566u}));
}

// On the real clock a loop that only tests the key sleeps into the next refresh slot each time round.
TEST_F(host, idleKeyTestsOnTheRealClockWaitForTheNextSlot) {
  pcclockinit(pcclockreal);
  pckeypending();
  for (int round = 0; round < 3; ++round) {
    uint64_t before = pcrefreshslot(pcclocknow());
    pckeypending();
    EXPECT_GE(pcrefreshslot(pcclocknow()), before + 1);
  }
}

TEST_F(host, keyIsStickyAndNotConsumed) {
  EXPECT_FALSE(pckeypending());
  pckeypress();
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(pckeypending());
  pckeyreset();
  EXPECT_FALSE(pckeypending());
}

TEST_F(host, retraceBitIsSetAtTheStartOfEachRefresh) {
  pcclockadvanceto(pcrefreshstart(10));
  EXPECT_EQ(inp(0x3DA) & 0x08, 0x08);
  pcclockadvance(pcretraceticks - 1);
  EXPECT_EQ(inp(0x3DA) & 0x08, 0x08);
  pcclockadvance(1);
  // Outside the retrace: the read reports no retrace and takes until the next one begins.
  EXPECT_EQ(inp(0x3DA) & 0x08, 0);
  EXPECT_EQ(pcclocknow(), pcrefreshstart(11));
  EXPECT_EQ(inp(0x3DA) & 0x08, 0x08);
  EXPECT_EQ(pcclocknow(), pcrefreshstart(11));
}

TEST_F(host, dacIndexMovesOnAfterThreeComponentsAndWraps) {
  outp(0x3C8, 255);
  for (uint8_t v : {1, 2, 3, 4, 5, 6}) outp(0x3C9, v);
  EXPECT_EQ(pcdac()[765], 1);
  EXPECT_EQ(pcdac()[767], 3);
  EXPECT_EQ(pcdac()[0], 4);
  EXPECT_EQ(pcdac()[2], 6);
  outp(0x3C7, 255);
  EXPECT_EQ(inp(0x3C9), 1);
  EXPECT_EQ(inp(0x3C9), 2);
  EXPECT_EQ(inp(0x3C9), 3);
  EXPECT_EQ(inp(0x3C9), 4);
  EXPECT_EQ(inp(0x123), 0xFF);
}

}  // namespace
