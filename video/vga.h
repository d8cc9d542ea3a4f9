// vga: the VGA as the video output touches it: BIOS mode set, DAC entries, retrace wait.
//
// setvideomode(mode): int 10h AH=00h (0x13 for the VGA display, 0x03 for text).
// setdac(index, r, g, b): port 3C8h <- index, then r, g, b to 3C9h; components 0..63.
// waitretrace(): polls bit 3 of port 3DAh until it is set; returns at once during a retrace. On the
// emulated PC each poll outside the retrace sleeps (or advances virtual time) until it begins.
#pragma once
#include <cstdint>

void setvideomode(uint8_t mode);
void setdac(uint8_t index, uint8_t r, uint8_t g, uint8_t b);
void waitretrace();
