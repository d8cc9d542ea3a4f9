// Tests of the video BIOS: the mode table, the VBE blocks as a real-mode caller reads them, mode
// sets, and what the display then shows.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "pc/bios.h"
#include "pc/display.h"
#include "pc/dpmi.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "tests/support/pcfixture.h"

namespace {

using bios = pcfixture;

// Builds the value byte by byte, so an unaligned address or the host's byte order makes no
// difference. get32 puts the second word on top, which for a real-mode far pointer leaves the
// offset in the low half and the segment in the high half.
uint16_t get16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
uint32_t get32(const uint8_t* p) { return get16(p) | uint32_t(get16(p + 2)) << 16; }

// A real-mode int 10h the way vbeinfo and vbesetmode make it: registers in the call structure,
// buffer at segment:0.
uint16_t realcall(uint16_t ax, uint16_t cx, uint16_t segment) {
  // Zeroing the structure leaves EDI at 0, so ES:DI points at segment:0. There are two register
  // sets: r asks the DPMI host for function 0300h with interrupt 10h in BL, while call holds what
  // the BIOS sees. The BIOS status therefore comes back in call.eax, and r.carry tells only
  // whether the simulation itself ran.
  dpmirealregs call{};
  call.eax = ax;
  call.ecx = cx;
  call.es = segment;
  pcregs r{};
  r.eax = 0x0300;
  r.ebx = 0x10;
  r.esedi = &call;
  int31(r);
  EXPECT_FALSE(r.carry);
  return uint16_t(call.eax);
}

TEST_F(bios, modeTableHasStandardAndOwnNumbersEachOnce) {
  struct expected {
    uint16_t number, width, height;
    uint8_t bpp;
  };
  const expected named[] = {
      {0x100, 640, 400, 8},   {0x101, 640, 480, 8},   {0x103, 800, 600, 8},  {0x10D, 320, 200, 15},
      {0x10E, 320, 200, 16},  {0x10F, 320, 200, 24},  {0x110, 640, 480, 15}, {0x111, 640, 480, 16},
      {0x112, 640, 480, 24},  {0x115, 800, 600, 24},  {0x120, 320, 200, 32}, {0x121, 640, 480, 32},
  };
  for (const expected& e : named) {
    const pcvbemode* m = pcvbefindmode(e.number);
    ASSERT_NE(m, nullptr) << std::hex << e.number;
    EXPECT_EQ(m->width, e.width);
    EXPECT_EQ(m->height, e.height);
    EXPECT_EQ(m->bpp, e.bpp);
    EXPECT_TRUE(m->linear);
    // The pointers are compared, so searching by size and depth must end at the very entry that
    // the number gives. A second entry of the same shape placed earlier in the table could break
    // this.
    EXPECT_EQ(pcvbefindmode(e.width, e.height, e.bpp), m);
  }
  // 320x240 and 640x400 at every depth; numbers unique.
  for (int depth : {8, 15, 16, 24, 32}) {
    EXPECT_NE(pcvbefindmode(320, 240, depth), nullptr) << depth;
    EXPECT_NE(pcvbefindmode(640, 400, depth), nullptr) << depth;
  }
  std::set<uint16_t> numbers;
  for (const pcvbemode& m : pcvbemodes()) EXPECT_TRUE(numbers.insert(m.number).second) << m.number;
  EXPECT_FALSE(pcvbefindmode(0x102)->linear);
  EXPECT_EQ(pcvbefindmode(0x4111), pcvbefindmode(0x111));  // the linear-framebuffer bit is not part of it
}

TEST_F(bios, controllerBlockListsEveryModeAndTheMemory) {
  uint16_t segment = 0x2000;
  uint8_t* block = pcresolve(pcreallinear(segment, 0), 512);
  // A caller that writes VBE2 here asks for the VBE 2.0 form of the block, which is 512 bytes
  // long. The BIOS overwrites the signature with VESA.
  std::memcpy(block, "VBE2", 4);
  ASSERT_EQ(realcall(0x4F00, 0, segment), 0x004F);
  EXPECT_EQ(std::memcmp(block, "VESA", 4), 0);
  EXPECT_EQ(get16(block + 4), 0x0200);
  EXPECT_EQ(get16(block + 18), 128);  // 8 MiB
  // The mode list is a far pointer: the high word is the segment and the low word the offset. The
  // walk below ends only at the FFFFh terminator, and only the number of modes is compared with
  // the table, not their values.
  uint32_t list = get32(block + 14);
  const uint8_t* modes = pcresolve(pcreallinear(uint16_t(list >> 16), uint16_t(list)), 2);
  std::vector<uint16_t> listed;
  for (; get16(modes) != 0xFFFF; modes += 2) listed.push_back(get16(modes));
  EXPECT_EQ(listed.size(), pcvbemodes().size());
  uint32_t oem = get32(block + 6);
  const char* name = reinterpret_cast<const char*>(pcresolve(pcreallinear(uint16_t(oem >> 16), uint16_t(oem)), 1));
  EXPECT_STREQ(name, "Nordlys emulated VGA");
}

TEST_F(bios, modeBlockDescribesTheLinearFramebuffer) {
  uint16_t segment = 0x3000;
  const uint8_t* block = pcresolve(pcreallinear(segment, 0), 256);
  struct fieldcase {
    uint16_t mode;
    uint16_t pitch;
    uint8_t bpp, model, redsize, redpos, greensize, greenpos;
  };
  // The pitch counts whole bytes per pixel, so 15 bits at 640 wide still take 640 x 2 = 1280
  // bytes. Model 4 is packed pixels and 6 is direct colour. At 16 bits the green field gains a bit
  // and pushes red from position 10 to 11.
  const fieldcase cases[] = {
      {0x101, 640, 8, 4, 0, 0, 0, 0},     {0x110, 1280, 15, 6, 5, 10, 5, 5},
      {0x111, 1280, 16, 6, 5, 11, 6, 5},  {0x112, 1920, 24, 6, 8, 16, 8, 8},
      {0x121, 2560, 32, 6, 8, 16, 8, 8},
  };
  for (const fieldcase& c : cases) {
    ASSERT_EQ(realcall(0x4F01, c.mode, segment), 0x004F);
    EXPECT_EQ(get16(block) & 0x81, 0x81) << c.mode;  // supported, linear framebuffer
    EXPECT_EQ(get16(block + 16), c.pitch);
    EXPECT_EQ(block[25], c.bpp);
    EXPECT_EQ(block[27], c.model);
    EXPECT_EQ(block[31], c.redsize);
    EXPECT_EQ(block[32], c.redpos);
    EXPECT_EQ(block[33], c.greensize);
    EXPECT_EQ(block[34], c.greenpos);
    EXPECT_EQ(get32(block + 40), pcvideophysical);
  }
  // A banked mode still describes itself with success, but without the linear bit and with a
  // physical address of 0. An unknown mode instead returns 014Fh: AL says the function exists, AH
  // that it failed.
  ASSERT_EQ(realcall(0x4F01, 0x102, segment), 0x004F);
  EXPECT_EQ(get16(block) & 0x80, 0);
  EXPECT_EQ(get32(block + 40), 0u);
  EXPECT_EQ(realcall(0x4F01, 0x1FF, segment), 0x014F);
  EXPECT_EQ(realcall(0x4F09, 0, segment) & 0xFF, 0x00);  // unknown VBE function: AL is not 4Fh
}

TEST_F(bios, modeSetsChangeWhatTheDisplayShows) {
  struct setcase {
    uint16_t bx;
    uint16_t ax;
    pcdisplaykind kind;
  };
  // Bit 14 of BX asks for the linear framebuffer. Mode 102h has none, so 4102h fails while plain
  // 0102h succeeds. 4013h is accepted as VGA mode 13h in spite of the bit.
  const setcase cases[] = {
      {0x4111, 0x004F, pcdisplayvesa}, {0x4102, 0x014F, pcdisplaytext}, {0x0102, 0x004F, pcdisplayvesa},
      {0x41FF, 0x014F, pcdisplaytext}, {0x4013, 0x004F, pcdisplayvga},
  };
  for (const setcase& c : cases) {
    // Starting each case from text mode makes a refused set visible: the display must still be of
    // the text kind afterwards.
    biossetmode(0x03);
    pcregs r{};
    r.eax = 0x4F02;
    r.ebx = c.bx;
    int10(r);
    EXPECT_EQ(uint16_t(r.eax), c.ax) << std::hex << c.bx;
    EXPECT_EQ(pcdisplay().kind, c.kind) << std::hex << c.bx;
  }
  pcregs info{};
  info.eax = 0x4F01;  // no ES:DI in protected mode
  int10(info);
  EXPECT_EQ(uint16_t(info.eax), 0x014F);
}

TEST_F(bios, vgaModeShowsTheWindowThroughTheDac) {
  biossetmode(0x13);
  ASSERT_EQ(pcdisplay().kind, pcdisplayvga);
  EXPECT_EQ(pcdisplay().width, 320);
  EXPECT_EQ(pcdisplay().height, 200);
  outp(0x3C8, 7);
  outp(0x3C9, 63);
  outp(0x3C9, 0xFF);  // only 6 bits reach the DAC
  outp(0x3C9, 21);
  pcpoke8(pcvgawindow + 5, 7);
  std::vector<uint32_t> rgb(pcdisplaymaxpixels);
  ASSERT_EQ(pcdisplayrgb(rgb), 64000);
  // The 6-bit components widen to the full 8-bit range: 63 becomes FFh and 21 becomes 21 x 255 /
  // 63 = 85, or 55h. The FFh written for green is first cut to 63.
  EXPECT_EQ(rgb[5], 0xFFFF55u);
  EXPECT_EQ(rgb[4], 0u);
  // Text mode: an empty 640x400 screen, whatever the memory holds.
  biossetmode(0x03);
  ASSERT_EQ(pcdisplayrgb(rgb), 640 * 400);
  for (int i = 0; i < 640 * 400; ++i) ASSERT_EQ(rgb[i], 0u);
  std::vector<uint32_t> small(100);
  EXPECT_EQ(pcdisplayrgb(small), 0);  // too small: nothing written
}

TEST_F(bios, modeSetClearsMemoryUnlessBitSevenOrFifteen) {
  pcpoke8(pcvgawindow, 9);
  // 93h is mode 13h with bit 7 set, so the byte poked above survives; the plain 13h that follows
  // clears it.
  biossetmode(0x93);
  EXPECT_EQ(pcpeek8(pcvgawindow), 9);
  biossetmode(0x13);
  EXPECT_EQ(pcpeek8(pcvgawindow), 0);
  pcvideomemory()[0] = 9;
  pcregs r{};
  r.eax = 0x4F02;
  // C111h is mode 111h with bit 14 for the linear framebuffer and bit 15 for keeping the memory.
  // EAX has to be loaded again before the next call because int10 leaves its status there.
  r.ebx = 0xC111;
  int10(r);
  EXPECT_EQ(pcvideomemory()[0], 9);
  r.eax = 0x4F02;
  r.ebx = 0x4111;
  int10(r);
  EXPECT_EQ(pcvideomemory()[0], 0);
}

}  // namespace
