// dpmi: the DPMI 0.9 host services of interrupt 31h that the video layer calls.
//
//   0100h allocate DOS memory:  BX = paragraphs -> AX = real-mode segment, DX = selector
//                               (failure: carry, AX = 0008h, BX = largest free block)
//   0300h simulate real-mode interrupt: BL = interrupt (only 10h answers), BH = 0, CX = 0,
//                               ES:EDI = a dpmirealregs image, updated in place with the result
//   0800h map physical address: BX:CX = physical, SI:DI = size -> BX:CX = linear
//   0801h free physical mapping: BX:CX = linear
// Failures set carry with a DPMI 1.0 error code in AX (8021h invalid value, 8025h invalid linear
// address, 8001h unsupported function). Memory blocks are never freed; pcreset drops them all.
//
// The program is flat: ES:EDI is a pointer in its address space, which here is host memory, so
// pcregs carries it as a host pointer (esedi) and never as a 32-bit number.
#pragma once
#include <cstdint>

#include "pc/regs.h"

// Protected-mode interrupt 31h.
void int31(pcregs& regs);

// Conventional memory the DOS allocator hands out: segments 0x1000 up to (not including) 0xA000.
constexpr uint16_t pcdosfirstsegment = 0x1000;
constexpr uint16_t pcdosendsegment = 0xA000;
void pcdosreset();  // forgets every block (pcreset calls it)
