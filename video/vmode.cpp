// vmode: storage and initial values of the video mode variables.
#include "video/vmode.h"

int32_t mode = 0x13;
int32_t xres = 320;
int32_t yres = 200;
int32_t bpp = 8;
uint8_t pixeldoubling = 0;
int32_t screenxres = 0;
int32_t screenyres = 0;
uint32_t framebuffer = 0;
int32_t vesamapped = 0;
uint32_t* doublingbuffer = nullptr;

void resetvmode() {
  mode = 0x13;
  xres = 320;
  yres = 200;
  bpp = 8;
  pixeldoubling = 0;
  screenxres = 0;
  screenyres = 0;
  framebuffer = 0;
  vesamapped = 0;
  delete[] doublingbuffer;
  doublingbuffer = nullptr;
}
