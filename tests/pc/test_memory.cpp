// Tests of the address space and the DPMI host: resolution never past what is mapped, the DOS
// allocator, physical mappings, the real-mode call structure, the BIOS tick count's start.
#include <gtest/gtest.h>

#include <cstddef>

#include "pc/clock.h"
#include "pc/dpmi.h"
#include "host/machine.h"
#include "pc/memory.h"
#include "tests/support/pcfixture.h"

namespace {

using memory = pcfixture;

// Each case asks for a whole range, so a range that starts inside and ends one byte past, such as
// 1 + pcconvsize, must fail as a whole.
TEST_F(memory, conventionalMemoryResolvesUpToOneMebibyteAndNoFurther) {
  struct rangecase {
    uint32_t linear, size;
    bool resolves;
  };
  // 0xFFFFFFF0 + 0x20 wraps to 0x10 in 32 bits, so a bounds check on the wrapped sum alone would
  // let that case through.
  const rangecase cases[] = {
      {0, 1, true},          {0, pcconvsize, true},          {pcconvsize - 1, 1, true},
      {pcconvsize - 1, 2, false}, {pcconvsize, 1, false},    {0xA0000, 64000, true},
      {0xFFFFFFFF, 1, false}, {0xFFFFFFF0, 0x20, false},     {1, pcconvsize, false},
  };
  for (const rangecase& c : cases) {
    EXPECT_EQ(pcresolve(c.linear, c.size) != nullptr, c.resolves) << std::hex << c.linear << "+" << c.size;
  }
  // Conventional memory is one contiguous host block: a linear address is also the offset from the
  // pointer for address 0.
  EXPECT_EQ(pcresolve(0x12345, 4), pcresolve(0, 1) + 0x12345);
  EXPECT_EQ(pcreallinear(0x0040, 0x006C), pcbiosticks);
  EXPECT_EQ(pcreallinear(0xA000, 0), pcvgawindow);
  EXPECT_EQ(pcreallinear(0xFFFF, 0xFFFF), 0x10FFEFu);  // above 1 MiB: nothing answers there
  EXPECT_EQ(pcresolve(pcreallinear(0xFFFF, 0xFFFF), 1), nullptr);
}

TEST_F(memory, peeksAndPokesAreLittleEndianAndIgnoreUnmappedAddresses) {
  pcpoke32(0x500, 0x11223344);
  EXPECT_EQ(pcpeek8(0x500), 0x44);
  EXPECT_EQ(pcpeek16(0x502), 0x1122);
  // The bytes from 0x500 were 44 33 22 11; this puts EF over the 11 and BE after it, so the four
  // from 0x501 are 33 22 EF BE.
  pcpoke16(0x503, 0xBEEF);  // unaligned
  EXPECT_EQ(pcpeek32(0x501), 0xBEEF2233u);
  EXPECT_EQ(pcpeek8(0x503), 0xEF);
  EXPECT_EQ(pcpeek8(0x504), 0xBE);
  // The write is dropped whole: the two bytes that would have fitted still read 0.
  pcpoke32(pcconvsize - 2, 0xFFFFFFFF);  // straddles the end: dropped
  EXPECT_EQ(pcpeek16(pcconvsize - 2), 0);
  EXPECT_EQ(pcpeek32(0x80000000), 0u);
}

TEST_F(memory, tickCountStartsAtTheTicksSinceMidnight) {
  // The clock is chosen before pcreset because the reset takes the starting count from the clock
  // in force.
  pcclockinit(pcclockvirtual);
  pcreset();
  EXPECT_EQ(pcpeek32(pcbiosticks), 0u);  // the virtual clock starts at midnight
  pcclockinit(pcclockreal);
  pcreset();
  uint32_t expected = uint32_t(pcclockmidnightseconds() * pcclockrate / 65536.0);
  EXPECT_EQ(pcpeek32(pcbiosticks), expected);
  EXPECT_LT(expected, 1573041u);  // 24 h of ticks: 0x1800B0
}

// Runs one DPMI call with the function number in AX and returns the registers as int31 left them;
// a refusal shows in carry. Registers not passed are 0.
pcregs call31(uint16_t ax, uint32_t bx = 0, uint32_t cx = 0, uint32_t si = 0, uint32_t di = 0) {
  pcregs r{};
  r.eax = ax;
  r.ebx = bx;
  r.ecx = cx;
  r.esi = si;
  r.edi = di;
  int31(r);
  return r;
}

TEST_F(memory, dosBlocksAreDisjointAndRunOutCleanly) {
  pcregs a = call31(0x0100, 32);
  pcregs b = call31(0x0100, 16);
  ASSERT_FALSE(a.carry);
  ASSERT_FALSE(b.carry);
  EXPECT_EQ(uint16_t(a.eax), pcdosfirstsegment);
  EXPECT_EQ(uint16_t(b.eax), pcdosfirstsegment + 32);
  EXPECT_NE(uint16_t(a.edx), uint16_t(b.edx));
  // A refused request reports DOS error 8 in AX and the largest free block in BX, in paragraphs;
  // 32 + 16 = 48 are taken by now.
  pcregs huge = call31(0x0100, 0xFFFF);
  EXPECT_TRUE(huge.carry);
  EXPECT_EQ(uint16_t(huge.eax), 0x0008);
  EXPECT_EQ(uint16_t(huge.ebx), pcdosendsegment - pcdosfirstsegment - 48);
  pcregs rest = call31(0x0100, uint16_t(huge.ebx));  // exactly what is left still fits
  EXPECT_FALSE(rest.carry);
  EXPECT_TRUE(call31(0x0100, 1).carry);
  EXPECT_TRUE(call31(0x0100, 0).carry);
}

TEST_F(memory, physicalMappingsReachOnlyTheVideoMemoryTheyCover) {
  // BX:CX is the physical address and SI:DI the size, so 0x0010:0x0000 is 0x100000 bytes; the
  // linear address comes back in BX:CX.
  pcregs map = call31(0x0800, pcvideophysical >> 16, 0x1000, 0x0010, 0x0000);  // 1 MiB from +4 KiB
  ASSERT_FALSE(map.carry);
  uint32_t linear = (map.ebx & 0xFFFF) << 16 | (map.ecx & 0xFFFF);
  EXPECT_GE(linear, pcconvsize);
  EXPECT_EQ(pcresolve(linear, 1 << 20), pcvideomemory() + 0x1000);
  EXPECT_EQ(pcresolve(linear, (1 << 20) + 1), nullptr);
  EXPECT_EQ(pcresolve(linear - 1, 2), nullptr);

  EXPECT_TRUE(call31(0x0800, 0x000B, 0x8000, 0, 0x1000).carry);                 // not video memory
  // The size 0x0100:0x0001 is 16 MiB and one byte.
  EXPECT_TRUE(call31(0x0800, pcvideophysical >> 16, 0, 0x0100, 0x0001).carry);  // past its end
  EXPECT_TRUE(call31(0x0800, pcvideophysical >> 16, 0, 0, 0).carry);            // empty

  EXPECT_FALSE(call31(0x0801, linear >> 16, linear & 0xFFFF).carry);
  EXPECT_EQ(pcresolve(linear, 1), nullptr);
  EXPECT_TRUE(call31(0x0801, linear >> 16, linear & 0xFFFF).carry);  // already free
  // All pcmaxmappings slots are free here only if the refused calls above took none and the free
  // gave its slot back; mappings of the same address each take their own.
  for (int i = 0; i < pcmaxmappings; ++i) EXPECT_NE(pcmapphysical(pcvideophysical, 16), 0u);
  EXPECT_EQ(pcmapphysical(pcvideophysical, 16), 0u);  // every slot in use
}

TEST_F(memory, realModeCallStructureHasTheDpmiLayout) {
  // Eight 32-bit registers fill bytes 0 to 31 and 16-bit fields follow without padding, so sp is
  // at 46 and ss at 48.
  EXPECT_EQ(offsetof(dpmirealregs, edi), 0u);
  EXPECT_EQ(offsetof(dpmirealregs, ebx), 16u);
  EXPECT_EQ(offsetof(dpmirealregs, eax), 28u);
  EXPECT_EQ(offsetof(dpmirealregs, flags), 32u);
  EXPECT_EQ(offsetof(dpmirealregs, es), 34u);
  EXPECT_EQ(offsetof(dpmirealregs, sp), 46u);
  EXPECT_EQ(offsetof(dpmirealregs, ss), 48u);
  pcregs r{};
  r.eax = 0x0300;
  r.ebx = 0x21;  // only interrupt 10h is simulated
  dpmirealregs call{};
  // The structure is passed by pointer in esedi, which call31 cannot set, so the registers are
  // filled by hand.
  r.esedi = &call;
  int31(r);
  EXPECT_TRUE(r.carry);
  EXPECT_TRUE(call31(0x0501).carry);  // a function the host does not offer
}

}  // namespace
