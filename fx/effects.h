// effects: the full-frame compositing and filter operations on 32-bit 0x00RRGGBB buffers.
//
//   crossfade(a, b, destination, count, weight)  destination = a * weight + b * (255 - weight),
//                                                per channel through multable; fourth byte 0
//   smear(source, destination, offset)           average of the pixels offset to either side and
//                                                one row above and below (320 x 200 layout)
//   addsat(source, destination)                  destination += source, each of the four bytes
//                                                saturating at 255 on its own (xres x yres pixels)
//   mulmask(mask, destination)                   destination channels *= mask blue / 256
//                                                (xres x yres pixels; fourth byte kept)
//   overlaypic(picture, destination, offset)     colour-keyed copy of a 320 x 200 picture, shifted
//                                                offset columns to the left
//
// Each is one pass with no state of its own and no allocation. crossfade reads multable, so
// maketables() must have run first. smear and overlaypic always treat their buffers as 200 rows of
// 320 pixels (the first 64,000 pixels, whatever xres and yres are); their callers provide at least
// that many. They write the blue, green and red bytes only and leave the fourth byte as it was.
//
// The loops run eight pixels at a time with AVX2 where the processor has it, four with SSE2
// otherwise, and one at a time for the last few; all give the same result bit for bit.
#pragma once
#include <cstdint>

// True when the AVX2 bodies run: set at start-up from the processor. Setting it false holds the
// effects to SSE2 (the tests run both); setting it true where there is no AVX2 is not allowed.
extern bool fxuseavx2;

// Per channel: multable[weight][a] + multable[255 - weight][b], at most 254, so nothing carries.
// Writes count pixels (nothing when count <= 0). A weight outside 0..255 is held to that range.
void crossfade(const uint32_t* a, const uint32_t* b, uint32_t* destination, int32_t count,
               int32_t weight);

// destination[k] = (source[k + offset] + source[k - 320] + source[k + 320] + source[k - offset]) >> 2
// per channel, for k = 0 .. 63,999; horizontal neighbours are taken by index, so near a row's end
// they come from the neighbouring row. A neighbour outside the 64,000 pixels takes the nearest pixel
// inside, by index. Source and destination must be distinct buffers.
void smear(const uint32_t* source, uint32_t* destination, int32_t offset);

void addsat(const uint32_t* source, uint32_t* destination);

// Each of blue, green and red becomes (byte * m) >> 8 with m the mask pixel's blue byte: 255 turns
// c into c - 1, 0 gives black. The mask's other bytes are not read.
void mulmask(const uint32_t* mask, uint32_t* destination);

// For destination column x of each row, draws picture column x + offset when 0 < x + offset < 320
// (the picture's column 0 is never drawn) and that pixel's three channels are all non-zero: any
// pixel with a zero channel, pure red, green or blue among them, is transparent.
void overlaypic(const uint32_t* picture, uint32_t* destination, int32_t offset);
