// vga: BIOS mode set, DAC entries and the retrace wait, through the ports and interrupt 10h.
#include "video/vga.h"

#include "pc/bios.h"
#include "pc/ports.h"

void setvideomode(uint8_t mode) { biossetmode(mode); }

void setdac(uint8_t index, uint8_t r, uint8_t g, uint8_t b) {
  outp(0x3C8, index);
  outp(0x3C9, r);
  outp(0x3C9, g);
  outp(0x3C9, b);
}

void waitretrace() {
  while (!(inp(0x3DA) & 0x08)) {
  }
}
