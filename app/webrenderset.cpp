// webrenderset: the render set in the web page, which has no render mode: the page always plays
// the show at the design's size, and the render set's pictures come from the asset forge, which
// the page does not carry. The show never asks for it there; if it did, the run would end with
// one line and status 1, as for a set that cannot be made.
#include <cstdio>

#include "demo/renderset.h"
#include "pc/pcexit.h"

void renderbegin(int32_t, int32_t) {
  std::printf("the render mode is not part of the web page\n");
  pcexit(1);
}

void renderprepare(int32_t) {}
void renderend() {}
uint32_t* renderpic(renderpicture) { return nullptr; }
pixelruns renderruns(renderpicture) { return {}; }
const uint8_t* rendermask(renderpicture) { return nullptr; }
const uint16_t* renderheimap() { return nullptr; }
const uint16_t* renderyomap() { return nullptr; }
int32_t rendertexels() { return 256; }
