// vesa: VBE 4F00h/4F01h through DPMI 0300h, 4F02h as a protected-mode int 10h, the framebuffer
// mapped with DPMI 0800h and released with 0801h.
#include "video/vesa.h"

#include <cstring>

#include "pc/bios.h"
#include "pc/dpmi.h"
#include "pc/memory.h"

namespace {

uint16_t infosegment = 0;   // the controller block, 32 paragraphs; 0 until vbeinfo ran
uint16_t infoselector = 0;
uint32_t mappedsize = 0;

// DPMI 0100h: a block of conventional memory; its real-mode segment, or 0 when none is free.
uint16_t allocdos(uint16_t paragraphs, uint16_t& selector) {
  pcregs r{};
  r.eax = 0x0100;
  r.ebx = paragraphs;
  int31(r);
  if (r.carry) return 0;
  selector = uint16_t(r.edx);
  return uint16_t(r.eax);
}

// Interrupt 10h in real mode through DPMI 0300h; returns the AX it left.
uint16_t realvbecall(dpmirealregs& call) {
  pcregs r{};
  r.eax = 0x0300;
  r.ebx = 0x0010;  // BL = 10h, BH = 0
  r.ecx = 0;       // no words copied to the real-mode stack
  r.esedi = &call;
  int31(r);
  if (r.carry) return 0;
  return uint16_t(call.eax);
}

}  // namespace

int32_t vbeinfo() {
  infosegment = allocdos(32, infoselector);
  uint8_t* block = pcresolve(pcreallinear(infosegment, 0), 512);
  if (infosegment == 0 || !block) return 0;
  std::memcpy(block, "VBE2", 4);  // ask for the VBE 2.0 block
  dpmirealregs call{};
  call.eax = 0x4F00;
  call.es = infosegment;
  call.edi = 0;
  if (realvbecall(call) != 0x004F) return 0;
  return block[5] >= 2 ? 1 : 0;  // major version, high byte of the version at offset 4
}

uint32_t vbesetmode(int32_t mode) {
  mappedsize = 0;
  uint16_t selector = 0;
  uint16_t segment = allocdos(16, selector);
  const uint8_t* info = pcresolve(pcreallinear(segment, 0), 256);
  if (segment == 0 || !info) return 0;
  dpmirealregs call{};
  call.eax = 0x4F01;
  call.ecx = uint32_t(mode);
  call.es = segment;
  call.edi = 0;
  if (realvbecall(call) != 0x004F) return 0;
  uint16_t attributes = uint16_t(info[0] | info[1] << 8);
  if (!(attributes & 0x80)) return 0;  // no linear framebuffer: leave the mode alone
  uint32_t physical;
  std::memcpy(&physical, info + 40, 4);

  pcregs set{};
  set.eax = 0x4F02;
  set.ebx = uint32_t(mode) | 0x4000;
  int10(set);
  if (uint16_t(set.eax) != 0x004F) return 0;

  // The mapping covers the whole video memory: total memory (64 KiB units) from the controller
  // block. Without a controller block the size is 0 and the mapping fails.
  uint32_t units = infosegment ? pcpeek16(pcreallinear(infosegment, 18)) : 0;
  pcregs map{};
  map.eax = 0x0800;
  map.ebx = physical >> 16;
  map.ecx = physical & 0xFFFF;
  map.esi = units;  // SI:DI = units * 65536
  map.edi = 0;
  int31(map);
  // A failed mapping leaves BX:CX holding the physical address: it must not pass for a linear one.
  if (map.carry) return 0;
  mappedsize = units << 16;
  return (map.ebx & 0xFFFF) << 16 | (map.ecx & 0xFFFF);
}

void vbeunmap(uint32_t address) {
  pcregs r{};
  r.eax = 0x0801;
  r.ebx = address >> 16;
  r.ecx = address & 0xFFFF;
  int31(r);
  mappedsize = 0;
}

uint32_t vbemappedsize() { return mappedsize; }
