// regs: the register images that the emulated interrupts take: pcregs for a protected-mode call
// (int 10h, int 31h) and dpmirealregs for the real-mode call that DPMI 0300h simulates.
//
// The program is flat: ES:EDI is a pointer in its address space, which here is host memory, so
// pcregs carries it as a host pointer (esedi) and never as a 32-bit number.
#pragma once
#include <cstdint>

struct pcregs {
  uint32_t eax, ebx, ecx, edx, esi, edi;
  void* esedi;   // ES:EDI as the flat program sees it
  bool carry;    // carry flag on return: set = failure
};

// The 50-byte real-mode call structure of DPMI 0300h, laid out as DPMI 0.9 publishes it.
#pragma pack(push, 1)
struct dpmirealregs {
  uint32_t edi, esi, ebp, reserved, ebx, edx, ecx, eax;
  uint16_t flags, es, ds, fs, gs, ip, cs, sp, ss;
};
#pragma pack(pop)
static_assert(sizeof(dpmirealregs) == 50);
