// outscale: the recorded picture's size and the scaler that makes it from the display's picture.
//
//   outsize size = chooseoutsize(320, 200, {}, false);    // 1280 x 960: x4, then 4:3
//   outscaler scaler;
//   setoutscaler(scaler, 320, 200, size);                 // tables, once per display size
//   scaleout(scaler, rgb, pixels);                        // size.width x size.height pixels
//
// The display is first scaled up by a whole factor with nearest-neighbour pixels (crisp, the same
// factor both ways), then stretched to the output size (the 4:3 picture of a CRT by default): the
// stretch blends two neighbouring rows (or columns) only where it falls across the edge between
// two display pixels, so pixels stay sharp and no row is simply doubled.
// Without a size asked for, the output is 1280 wide (or the display's width when wider) and 4:3
// high; with noaspect it is the whole-factor picture itself (1280 x 800 for 320 x 200), and an
// asked size then only bounds the factor. Sizes are even (H.264 needs that), 16 .. 7680 wide and
// 16 .. 4320 high. Pixels are 0x00RRGGBB; the fourth byte of the result is 0.
#pragma once
#include <array>
#include <cstdint>

#include "pc/display.h"

struct outsize {
  int32_t width = 0;
  int32_t height = 0;
};

constexpr int32_t outmaxwidth = 7680;
constexpr int32_t outmaxheight = 4320;
constexpr int32_t outminside = 16;

// The whole factor: the largest one whose picture fits the bound, at least 1.
int32_t wholefactor(int32_t displaywidth, int32_t displayheight, outsize bound);

// The output size for a display of that size; asked = {0, 0} for the default.
outsize chooseoutsize(int32_t displaywidth, int32_t displayheight, outsize asked, bool noaspect);

// The output size for the render mode's square-pixel frames: the asked size, or the frame's own,
// made smaller with its shape where it is wider or taller than a video may be.
outsize chooseframesize(int32_t framewidth, int32_t frameheight, outsize asked);

// Reads "WxH" (video/rendersize.h); false for anything else or an odd, too small or too large size.
bool parseoutsize(const char* text, outsize& size);

// Per output column (or row): the display column it starts from, the next one and the weight of
// the next one in 1/256.
struct outtap {
  int16_t first;
  int16_t second;
  int16_t weight;
};

struct outscaler {
  int32_t srcwidth = 0, srcheight = 0;
  outsize size;
  int32_t factor = 1;
  std::array<outtap, outmaxwidth> columns;
  std::array<outtap, outmaxheight> rows;
  // Two display rows stretched to the output width, and which display rows they hold.
  std::array<uint32_t, outmaxwidth> line[2];
  int32_t linerow[2] = {-1, -1};
};

void setoutscaler(outscaler& scaler, int32_t srcwidth, int32_t srcheight, outsize size);
void scaleout(outscaler& scaler, const uint32_t* src, uint32_t* dst);
