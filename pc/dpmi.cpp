// dpmi: interrupt 31h: DOS memory blocks, real-mode interrupt simulation, physical mappings.
#include "pc/dpmi.h"

#include "pc/bios.h"
#include "pc/memory.h"

namespace {

uint32_t nextsegment = pcdosfirstsegment;  // DOS blocks are handed out upwards, never freed
// Serves only to number the selectors; the space left is worked out from nextsegment.
uint16_t numblocks = 0;

constexpr uint16_t errunsupported = 0x8001;
constexpr uint16_t errinsufficient = 0x0008;
constexpr uint16_t errinvalidvalue = 0x8021;
constexpr uint16_t errinvalidlinear = 0x8025;

// Keeps the upper half of EAX: 0x12340300 with ax 0x8001 becomes 0x12348001.
void setax(pcregs& r, uint16_t ax) { r.eax = (r.eax & 0xFFFF0000u) | ax; }
void fail(pcregs& r, uint16_t code) {
  setax(r, code);
  r.carry = true;
}

void allocdos(pcregs& r) {
  uint32_t paragraphs = r.ebx & 0xFFFF;
  // Cannot wrap, because a grant never exceeds what is left and nextsegment so stops at the end
  // segment. Initially 0x9000 paragraphs of 16 bytes are free.
  uint32_t freeparagraphs = pcdosendsegment - nextsegment;
  if (paragraphs == 0 || paragraphs > freeparagraphs) {
    fail(r, errinsufficient);
    r.ebx = (r.ebx & 0xFFFF0000u) | freeparagraphs;
    return;
  }
  // Taken before the advance: after a reset, a request for 0x20 paragraphs gets 0x1000 and the
  // next block starts at 0x1020.
  uint16_t segment = uint16_t(nextsegment);
  nextsegment += paragraphs;
  ++numblocks;
  setax(r, segment);
  // Selectors are not emulated (the program reaches the block at segment * 16); each block still
  // gets its own LDT-style number.
  r.edx = (r.edx & 0xFFFF0000u) | uint16_t(0x0100 + 8 * numblocks);
}

void simulaterealint(pcregs& r) {
  if ((r.ebx & 0xFF) != 0x10) {
    fail(r, errunsupported);
    return;
  }
  // Checked before the dereference below. The interrupt's results go into the caller's image,
  // while r itself keeps its registers.
  if (r.esedi == nullptr) {
    fail(r, errinvalidvalue);
    return;
  }
  realint10(*static_cast<dpmirealregs*>(r.esedi));
}

void mapphysical(pcregs& r) {
  uint32_t physical = (r.ebx & 0xFFFF) << 16 | (r.ecx & 0xFFFF);
  uint32_t size = (r.esi & 0xFFFF) << 16 | (r.edi & 0xFFFF);
  uint32_t linear = pcmapphysical(physical, size);
  // Linear address 0 stands for a failed mapping, so BX:CX is written only on success; 0xE0001000
  // would return as BX = 0xE000, CX = 0x1000.
  if (linear == 0) {
    fail(r, errinvalidvalue);
    return;
  }
  r.ebx = (r.ebx & 0xFFFF0000u) | (linear >> 16);
  r.ecx = (r.ecx & 0xFFFF0000u) | (linear & 0xFFFF);
}

void unmapphysical(pcregs& r) {
  uint32_t linear = (r.ebx & 0xFFFF) << 16 | (r.ecx & 0xFFFF);
  if (!pcunmap(linear)) fail(r, errinvalidlinear);
}

}  // namespace

void int31(pcregs& r) {
  // Cleared up front, so the handlers touch carry only through fail.
  r.carry = false;
  switch (r.eax & 0xFFFF) {
    case 0x0100: allocdos(r); break;
    case 0x0300: simulaterealint(r); break;
    case 0x0800: mapphysical(r); break;
    case 0x0801: unmapphysical(r); break;
    default: fail(r, errunsupported); break;
  }
}

// Segments handed out earlier will be given out again, so callers must drop them; the memory's
// contents are not cleared here.
void pcdosreset() {
  nextsegment = pcdosfirstsegment;
  numblocks = 0;
}
