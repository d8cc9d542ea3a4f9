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
// Each pass also exists for frames of any size (the ...frame forms below: width x height pixels,
// rows stride pixels apart). Every pass is split into row bands over the worker pool
// (host/workers.h); each band reads only sources, never what another band writes, so the result
// is the one-thread result at any thread count.
//
// The loops run eight pixels at a time with AVX2 where the processor has it, four with SSE2
// otherwise, and one at a time for the last few; all give the same result bit for bit.
#pragma once
#include <cstdint>

// True when the AVX2 bodies run: set at start-up from the processor. Setting it false holds the
// effects to SSE2 (the tests run both); setting it true where there is no AVX2 is not allowed.
extern bool fxuseavx2;

// A pass that writes at least this many bytes of frame, far more than the cache holds, stores
// them with streaming stores (AVX2 only): to memory without first reading the lines they
// replace, which the next pass would not find in the cache anyway. Smaller frames stay cached.
constexpr int64_t fxstreamingbytes = int64_t(12) << 20;

// Per channel: multable[weight][a] + multable[255 - weight][b], at most 254, so nothing carries.
// Writes count pixels (nothing when count <= 0). A weight outside 0..255 is held to that range.
// Streams its stores from fxstreamingbytes of destination on.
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

// The passes at any size. smearframe takes its horizontal neighbours by index as smear does (rows
// stride pixels apart, so across a row's end they come from the neighbouring row) and holds every
// neighbour inside the frame's first .. last pixel; the source must not be the destination.
// overlayframe draws picture column x + offset where 0 < x + offset < width. Nothing is written for
// an empty size or a stride below the width (smearframe).
void crossfadeframe(const uint32_t* a, const uint32_t* b, uint32_t* destination, int32_t width,
                    int32_t height, int32_t stride, int32_t weight);
void addsatframe(const uint32_t* source, uint32_t* destination, int32_t width, int32_t height,
                 int32_t stride);
void mulmaskframe(const uint32_t* mask, uint32_t* destination, int32_t width, int32_t height,
                  int32_t stride);
void smearframe(const uint32_t* source, uint32_t* destination, int32_t width, int32_t height,
                int32_t stride, int32_t offset);
void overlayframe(const uint32_t* picture, uint32_t* destination, int32_t width, int32_t height,
                  int32_t stride, int32_t offset);

// The kernels of crossfade, addsat and mulmask for one run of count pixels on the calling thread, for
// passes that run them inside their own bands (fx/anysize.h).
void crossfadepixels(const uint32_t* a, const uint32_t* b, uint32_t* destination, int32_t count,
                     int32_t weight);
void addsatpixels(const uint32_t* source, uint32_t* destination, int32_t count);
void mulmaskpixels(const uint32_t* mask, uint32_t* destination, int32_t count);

// Every pixel of the rows set to value (a frame cleared before a 3D frame is drawn over it).
void fillframe(uint32_t* destination, int32_t width, int32_t height, int32_t stride, uint32_t value);

// The flow scene's lookup: for each pixel i of the width x height maps (rows of width bytes), with
// h = heights[i]: column u = trunc(h + sines[(h - phase) & 255]) & 255, row v = (rows[i] - phase)
// & 255, and destination pixel i (rows stride pixels apart) = texture[v * 256 + u], a 256 x 256
// texture. phase counts modulo 256.
void flowlookupframe(const uint8_t* heights, const uint8_t* rows, const float* sines,
                     const uint32_t* texture, uint32_t* destination, int32_t width, int32_t height,
                     int32_t stride, uint32_t phase);
