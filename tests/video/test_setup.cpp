// Tests of vmode.cfg and the mode set-up: the variables, the lines printed, the palette, the
// doubling buffer, short files, the refusals and closevideo.
#include <gtest/gtest.h>

#include "pc/bios.h"
#include "pc/display.h"
#include "host/host.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "tests/video/videofixture.h"
#include "video/vga.h"
#include "video/video.h"

namespace {

using setup = videofixture;

// The whole output expected for mode 0x13, which is printed in decimal, hence 19. One test
// compares it in full, and the length table below searches for it when the doubling byte is
// absent.
const std::string vgalines =
    "\xFE Initializing VGSA engine 32 (software emulation)\n"
    "\xFE VGA mode: 19 320x200x8 \n";

// Palette entries take three bytes each, so entry i starts at 3 * i. The grey level is i * 63 /
// 192 in whole numbers: entry 96 gives 6048 / 192 = 31.5, cut to 31, and entry 192 gives the full
// 63. Entry 200 is filled beforehand so that a ramp running past 192 would show.
TEST_F(setup, vgaFileGivesFullSizeNoBufferAndTheGreyRamp) {
  setdac(200, 1, 2, 3);  // above the ramp: must stay
  capturedrun r = runcapturing([&] { initvideo(writecfg(0x13, 320, 200, 8, 0).c_str()); });
  EXPECT_FALSE(r.exited);
  EXPECT_EQ(r.out, vgalines);
  EXPECT_EQ(xres, 320);
  EXPECT_EQ(yres, 200);
  EXPECT_EQ(doublingbuffer, nullptr);
  EXPECT_EQ(vesamapped, 0);
  EXPECT_EQ(pcdisplay().kind, pcdisplayvga);
  const auto& dac = pcdac();
  for (int i = 0; i <= 192; ++i) {
    uint8_t v = uint8_t(i * 63 / 192);
    ASSERT_EQ(dac[3 * i], v) << i;
    ASSERT_EQ(dac[3 * i + 1], v) << i;
    ASSERT_EQ(dac[3 * i + 2], v) << i;
  }
  EXPECT_EQ(dac[3 * 96], 31);
  EXPECT_EQ(dac[3 * 192], 63);
  EXPECT_EQ(dac[3 * 200], 1);
  EXPECT_EQ(dac[3 * 200 + 2], 3);
  closevideo();
  EXPECT_EQ(pcdisplay().kind, pcdisplaytext);
}

// The file's 640x480 stays in screenxres and screenyres, while xres and yres become the halved
// size that is drawn and printed. Mode 273 is 0x111 in decimal.
TEST_F(setup, doubledVesaFileHalvesTheRenderSizeAndLeavesThePalette) {
  capturedrun r = runcapturing([&] { initvideo(writecfg(0x111, 640, 480, 16, 1).c_str()); });
  ASSERT_FALSE(r.exited) << r.out;
  EXPECT_EQ(r.out,
            "\xFE Initializing VESA engine 3.0 (hardware support)\n"
            "\xFE VESA mode: 273 320x240x16 \n"
            "\xFE 1 to 4 pixel software Emulation\n");
  EXPECT_EQ(screenxres, 640);
  EXPECT_EQ(screenyres, 480);
  EXPECT_EQ(xres, 320);
  EXPECT_EQ(yres, 240);
  EXPECT_EQ(vesamapped, 1);
  ASSERT_NE(doublingbuffer, nullptr);
  // The buffer is sized for the screen, not for the halved picture: 640 * 480 pixels of 4 bytes. A
  // buffer of 320 * 240 pixels would end long before this index.
  doublingbuffer[640 * 480 - 1] = 1;  // the whole 1,228,800 bytes exist (ASan checks)
  EXPECT_NE(pcresolve(framebuffer, 640 * 480 * 2), nullptr);
  EXPECT_EQ(pcdisplay().mode, 0x111);
  for (uint8_t c : pcdac()) ASSERT_EQ(c, 0);
  // Closing also clears the doubling flag and the buffer pointer, so neither carries over into a
  // later set-up.
  closevideo();
  EXPECT_EQ(pixeldoubling, 0);
  EXPECT_EQ(doublingbuffer, nullptr);
  EXPECT_EQ(pcdisplay().kind, pcdisplaytext);
}

TEST_F(setup, doublingByteOtherThanOneIsOff) {
  capturedrun r = runcapturing([&] { initvideo(writecfg(0x111, 640, 480, 16, 2).c_str()); });
  ASSERT_FALSE(r.exited) << r.out;
  EXPECT_EQ(r.out.find("Emulation"), std::string::npos);
  EXPECT_EQ(xres, 640);
  EXPECT_EQ(yres, 480);
  EXPECT_EQ(doublingbuffer, nullptr);
  closevideo();
}

TEST_F(setup, missingFileEndsWithTheConfigMessageInTextMode) {
  capturedrun r = runcapturing([&] { initvideo((folder + "/none.cfg").c_str()); });
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "config file error!?\n");
  EXPECT_EQ(pcdisplay().kind, pcdisplaytext);
  // Only a file that cannot be opened gives 1 here; the short files in the next test, even an
  // empty one, give 0.
  EXPECT_EQ(readvmodecfg((folder + "/none.cfg").c_str()), 1);
}

// A short file leaves every field it does not wholly hold at its previous value.
TEST_F(setup, shortFilesKeepTheFieldsTheyDoNotReach) {
  struct shortcase {
    size_t length;
    int32_t mode, xres, yres, bpp;
    uint8_t doubling;
  };
  // Fields end at bytes 4, 8, 12, 16 and 17. At length 6 the mode is whole but the width is cut,
  // so only the mode changes. Width and height equal their initial values, so the next visible
  // change is the depth at 16. At 17 the doubling byte arrives and halves 320x200 to 160x100, with
  // the screen size unchanged.
  const shortcase cases[] = {
      {0, 0x13, 320, 200, 8, 0},   {3, 0x13, 320, 200, 8, 0},  {4, 0x10E, 320, 200, 8, 0},
      {6, 0x10E, 320, 200, 8, 0},  {8, 0x10E, 320, 200, 8, 0}, {12, 0x10E, 320, 200, 8, 0},
      {16, 0x10E, 320, 200, 16, 0}, {17, 0x10E, 160, 100, 16, 1},
  };
  for (const shortcase& c : cases) {
    // The mode variables are globals that outlive a pass, so without this a field kept from the
    // previous case would pass for an initial value.
    resetvmode();
    ASSERT_EQ(readvmodecfg(writecfg(0x10E, 320, 200, 16, 1, c.length).c_str()), 0);
    EXPECT_EQ(mode, c.mode) << c.length;
    EXPECT_EQ(xres, c.xres) << c.length;
    EXPECT_EQ(yres, c.yres) << c.length;
    EXPECT_EQ(bpp, c.bpp) << c.length;
    EXPECT_EQ(pixeldoubling, c.doubling) << c.length;
    EXPECT_EQ(screenxres, 320) << c.length;
    EXPECT_EQ(screenyres, 200) << c.length;
  }
}

// The set-up refuses what names no mode: a folder, or a file cut inside the four mode fields
// (the initial values would otherwise play in VGA 8-bit); without the doubling byte it plays.
TEST_F(setup, aFolderOrAFileCutInsideTheModeIsAConfigurationError) {
  const std::string dir = folder + "/dir.cfg";
  std::filesystem::create_directory(dir);
  // The length is signed so that -1 can stand for the folder; it is converted to size_t only when
  // it is not negative. The byte-count texts are fragments, since they are searched for in the
  // output rather than compared whole.
  const struct {
    int32_t length;  // -1: the folder
    bool refused;
    std::string line;
  } cases[] = {
      {-1, true, dir + " is a folder, not a video configuration\n"},
      {0, true, " holds 0 bytes: a video configuration has 17"},
      {3, true, " holds 3 bytes: a video configuration has 17"},
      {15, true, " holds 15 bytes: a video configuration has 17"},
      {16, false, vgalines},
  };
  for (const auto& c : cases) {
    resetvmode();
    const std::string path = c.length < 0 ? dir : writecfg(0x13, 320, 200, 8, 0, size_t(c.length));
    capturedrun r = runcapturing([&] { initvideo(path.c_str()); });
    EXPECT_EQ(r.exited, c.refused) << c.length;
    EXPECT_NE(r.out.find(c.line), std::string::npos) << c.length << "\n" << r.out;
    if (c.refused) {
      EXPECT_EQ(r.status, 1);
      // Each set-up line starts with the byte 0xFE, so its absence shows that the file was refused
      // before any of them was printed.
      EXPECT_EQ(r.out.find("\xFE"), std::string::npos) << "refused before the set-up lines";
      EXPECT_EQ(pcdisplay().kind, pcdisplaytext);
    } else {
      closevideo();
    }
  }
}

// Each %s in line stands for the path of the written file, known only at run time. The name
// becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
struct refusalcase {
  const char* name;
  int32_t mode, width, height, bpp;
  uint8_t doubling;
  const char* line;  // the last line printed
};

class refusal : public videofixture, public testing::WithParamInterface<refusalcase> {};

TEST_P(refusal, printsOneLineReturnsToTextAndExitsOneBeforeAnyFrame) {
  const refusalcase& c = GetParam();
  std::string path = writecfg(c.mode, c.width, c.height, c.bpp, c.doubling);
  // Four units of 64 KiB are too few for 640 * 480 * 2 = 614,400 bytes. The file itself matches
  // the mode, so the failure comes from setting it. The row is found by its name: renaming it
  // there means renaming it here.
  if (std::string(c.name) == "mode_cannot_be_set") pcvbesettotalmemory(4);  // 256 KiB adapter
  capturedrun r = runcapturing([&] { initvideo(path.c_str()); });
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.status, 1);
  std::string line = c.line;
  for (size_t at; (at = line.find("%s")) != std::string::npos;) line.replace(at, 2, path);
  // Set-up lines may come before the refusal, so only the end of the output is compared. This
  // check must come first, as the subtraction below would wrap around on shorter output.
  ASSERT_GE(r.out.size(), line.size());
  EXPECT_EQ(r.out.substr(r.out.size() - line.size()), line);
  EXPECT_EQ(pcdisplay().kind, pcdisplaytext);
  EXPECT_EQ(hostpresentcount(), 0u);
  EXPECT_EQ(doublingbuffer, nullptr);
  EXPECT_EQ(pcresolve(0x10000000, 1), nullptr);  // no mapping left behind
}

// Several rows also fix the order of the checks. Size 639x480 differs from mode 0x111 too, yet the
// doubling message wins; 12 bits is reported as no depth at all, not as a mismatch; and 320x199
// with doubling gets the mode 0x13 message. Mode -5 prints as its 32-bit pattern, 0xFFFFFFFB.
INSTANTIATE_TEST_SUITE_P(
    videoconfig, refusal,
    testing::Values(
        refusalcase{"vga_wrong_size", 0x13, 640, 480, 8, 0, "%s: mode 0x13 is 320x200x8, not 640x480x8\n"},
        refusalcase{"vga_wrong_depth", 0x13, 320, 200, 32, 0, "%s: mode 0x13 is 320x200x8, not 320x200x32\n"},
        refusalcase{"odd_doubling", 0x111, 639, 480, 16, 1,
                    "%s: pixel doubling needs an even width and height, not 639x480\n"},
        refusalcase{"odd_height_doubling", 0x13, 320, 199, 8, 1, "%s: mode 0x13 is 320x200x8, not 320x199x8\n"},
        refusalcase{"no_such_depth", 0x111, 640, 480, 12, 0,
                    "%s: 12 bits per pixel is not a display depth (8, 15, 16, 24 or 32)\n"},
        refusalcase{"no_such_mode", 0x1FF, 640, 480, 16, 0, "%s: the display has no VESA mode 0x1FF\n"},
        refusalcase{"negative_mode", -5, 640, 480, 16, 0, "%s: the display has no VESA mode 0xFFFFFFFB\n"},
        refusalcase{"size_mismatch", 0x111, 640, 400, 16, 0, "%s: VESA mode 0x111 is 640x480x16, not 640x400x16\n"},
        refusalcase{"depth_mismatch", 0x111, 640, 480, 15, 0, "%s: VESA mode 0x111 is 640x480x16, not 640x480x15\n"},
        refusalcase{"mode_cannot_be_set", 0x111, 640, 480, 16, 0, "VESA mode 0x111 could not be set\n"}),
    [](const testing::TestParamInfo<refusalcase>& info) { return std::string(info.param.name); });

TEST_F(setup, closeAfterVgaReleasesNoMapping) {
  uint32_t other = pcmapphysical(pcvideophysical, 4096);  // somebody else's mapping
  // A leftover address from a mapping the video code did not make. VGA set-up maps nothing, so
  // closevideo must not release whatever framebuffer happens to hold.
  framebuffer = other;
  capturedrun r = runcapturing([&] {
    initvideo(writecfg(0x13, 320, 200, 8, 0).c_str());
    closevideo();
  });
  EXPECT_FALSE(r.exited);
  EXPECT_NE(pcresolve(other, 4096), nullptr);
}

TEST_F(setup, closeAfterVesaReleasesTheMapping) {
  capturedrun r = runcapturing([&] { initvideo(writecfg(0x120, 320, 200, 32, 0).c_str()); });
  ASSERT_FALSE(r.exited) << r.out;
  // The address is copied before closing, so the check afterwards does not depend on what
  // closevideo leaves in framebuffer.
  uint32_t mapped = framebuffer;
  ASSERT_NE(pcresolve(mapped, 320 * 200 * 4), nullptr);
  closevideo();
  EXPECT_EQ(pcresolve(mapped, 1), nullptr);
  EXPECT_EQ(vesamapped, 0);
}

}  // namespace
