// Tests of the VBE paths: controller query, a mode without a linear framebuffer, a VBE 1.x answer,
// the size of the mapping, and the release of the mapping.
#include <gtest/gtest.h>

#include "pc/bios.h"
#include "pc/display.h"
#include "pc/memory.h"
#include "tests/support/pcfixture.h"
#include "video/vesa.h"

namespace {

using vesa = pcfixture;

TEST_F(vesa, versionTwoAnswersOneAndAModeIsSetAndMapped) {
  EXPECT_EQ(vbeinfo(), 1);
  uint32_t fb = vbesetmode(0x111);
  ASSERT_NE(fb, 0u);
  EXPECT_EQ(pcdisplay().kind, pcdisplayvesa);
  EXPECT_EQ(pcdisplay().mode, 0x111);
  EXPECT_EQ(pcresolve(fb, 1), pcvideomemory());
}

TEST_F(vesa, modeWithoutLinearFramebufferGivesZeroAndSetsNothing) {
  ASSERT_EQ(vbeinfo(), 1);
  EXPECT_EQ(vbesetmode(0x102), 0u);
  EXPECT_EQ(pcdisplay().kind, pcdisplaytext);
  EXPECT_EQ(pcresolve(0x10000000, 1), nullptr);  // nothing mapped
}

TEST_F(vesa, unknownModeGivesZero) {
  ASSERT_EQ(vbeinfo(), 1);
  EXPECT_EQ(vbesetmode(0x1FF), 0u);
  EXPECT_EQ(vbesetmode(-1), 0u);
  EXPECT_EQ(pcdisplay().kind, pcdisplaytext);
}

TEST_F(vesa, versionOneAnswerGivesZeroButTheModeIsStillTried) {
  pcvbesetversion(0x0102);
  EXPECT_EQ(vbeinfo(), 0);
  uint32_t fb = vbesetmode(0x101);
  EXPECT_NE(fb, 0u);
  EXPECT_EQ(pcdisplay().mode, 0x101);
}

TEST_F(vesa, mappingCoversTotalMemoryTimes65536Bytes) {
  for (uint16_t units : {64, 128, 16}) {
    pcreset();
    pcvbesettotalmemory(units);
    ASSERT_EQ(vbeinfo(), 1);
    uint32_t fb = vbesetmode(0x101);
    ASSERT_NE(fb, 0u) << units;
    uint32_t size = uint32_t(units) * 65536;
    EXPECT_EQ(vbemappedsize(), size);
    EXPECT_EQ(pcresolve(fb, size), pcvideomemory());
    EXPECT_NE(pcresolve(fb + size - 1, 1), nullptr);
    EXPECT_EQ(pcresolve(fb, size + 1), nullptr);   // never past what it maps
    EXPECT_EQ(pcresolve(fb + size, 1), nullptr);
    vbeunmap(fb);
    EXPECT_EQ(pcresolve(fb, 1), nullptr);
  }
}

TEST_F(vesa, modeLargerThanTheVideoMemoryIsRefused) {
  pcvbesettotalmemory(64);  // 4 MiB: 1280x1024x32 needs 5 MiB
  ASSERT_EQ(vbeinfo(), 1);
  EXPECT_EQ(vbesetmode(0x124), 0u);
  EXPECT_NE(vbesetmode(0x123), 0u);
}

TEST_F(vesa, setModeBeforeInfoFailsWithoutATouch) {
  EXPECT_EQ(vbesetmode(0x111), 0u);  // no controller block: a mapping of 0 bytes cannot be made
  EXPECT_EQ(vbemappedsize(), 0u);
}

}  // namespace
