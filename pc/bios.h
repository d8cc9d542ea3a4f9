// bios: the emulated video BIOS, interrupt 10h: mode set (AH = 00h) and the VESA BIOS Extension 2.0.
//
//   AH=00h  set mode AL: 0x03 (80 x 25 text, shown as an empty screen) or 0x13 (320 x 200 x 8 at
//           0xA0000); bit 7 of AL keeps the memory, else the mode's memory is cleared
//   4F00h   controller information into ES:DI (real mode only): "VESA", version 2.0, total memory
//           in 64 KiB units, mode list and OEM string inside the 512-byte block
//   4F01h   mode information for CX into ES:DI (real mode only), the 256-byte ModeInfoBlock
//   4F02h   set VESA mode BX (bit 14 = linear framebuffer, bit 15 = keep memory)
//   4F03h   current mode -> BX
// Success returns AX = 004Fh; a failed VBE call AX = 014Fh; an unknown 4Fxxh AX = 0100h (not 4Fh).
// Real-mode calls come through DPMI 0300h (realint10); protected-mode ones through int10, which
// has no ES:DI and so answers 4F00h and 4F01h with failure.
//
// Every mode in the table has a linear framebuffer at pcvideophysical except 0x102, a bank-switched
// 16-colour mode without one (it exists to be refused). A mode whose picture exceeds the video memory
// is listed without the supported bit and refused by 4F02h.
#pragma once
#include <cstdint>
#include <span>

#include "pc/regs.h"

struct pcvbemode {
  uint16_t number;
  uint16_t width;
  uint16_t height;
  uint8_t bpp;      // 4, 8, 15, 16, 24 or 32
  bool linear;      // has a linear framebuffer
};

// The VBE mode table: standard VESA numbers (0x100, 0x101, 0x103, 0x105, 0x107, 0x10D..0x11B) and
// our own: 0x120..0x124 32-bit at 320x200, 640x480, 800x600, 1024x768, 1280x1024;
// 0x130..0x134 320x240 at 8, 15, 16, 24, 32; 0x140..0x143 640x400 at 15, 16, 24, 32 (8 is 0x100).
std::span<const pcvbemode> pcvbemodes();
const pcvbemode* pcvbefindmode(uint16_t number);   // bits 14 and 15 ignored; nullptr if absent
const pcvbemode* pcvbefindmode(int width, int height, int bpp);  // a linear mode, or nullptr

// int 10h AH=00h: what the engine's fatal-error path calls with 0x03 to get text mode back.
void biossetmode(uint8_t mode);

// Protected-mode interrupt 10h (AH=00h, 4F02h, 4F03h).
void int10(pcregs& regs);
// Real-mode interrupt 10h as DPMI 0300h runs it; ES:DI are the structure's es and edi.
void realint10(dpmirealregs& regs);

// Test hooks for other adapters: the version 4F00h answers (default 0x0200) and the total memory
// in 64 KiB units (default 128 = 8 MiB, at most 256). pcreset restores the defaults.
void pcvbesetversion(uint16_t version);
void pcvbesettotalmemory(uint16_t units);
void pcbiosreset();
