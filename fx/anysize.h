// anysize: the effects of the render mode, on frames of any width x height (W x H).
//
//   smearsized(src, dst, w, h, dx, dy, 0, h);        // the smear with neighbours dx columns and
//                                                    // dy rows away, rows 0 .. h - 1
//   overlaysized(pic, dst, w, h, offset, 0, h);      // colour-keyed W x H picture, shifted left
//   maskpower(steps, table);  mulmasksteps(mask, dst, count, table);   // a mask applied n times
//   flowsized(flow, dst, 0, h);                      // the flow lookup with sub-texel precision
//
// The same operations as fx/effects.h, with the design's 320-pixel rows replaced by the frame's
// own: smearsized takes neighbours by index like smear (near a row's end they come from the
// neighbouring row; outside the frame the nearest pixel inside stands in); overlaysized draws
// picture column x + offset at column x when 0 < x + offset < w and the pixel's three channels are
// all non-zero. addsat, mulmask and crossfade already cover any count of pixels.
// Every pass works on a band of rows [row0, row1) and reads nothing it writes outside that band
// (smearsized and flowsized read their sources anywhere), so bands may run on separate threads.
// No allocation, no state of their own beyond the sine table flowsized builds once.
#pragma once
#include <cstdint>

// Run indexes of pictures laid over or added to many frames, so that a pass reads and writes only
// the pixels that change something. Row y's runs of columns [first, end) are
// runs[rowstart[y] .. rowstart[y + 1] - 1], left to right and apart.
struct pixelrun {
  int32_t first, end;
};
struct pixelruns {
  const int32_t* rowstart = nullptr;   // height + 1 entries
  const pixelrun* runs = nullptr;
  const uint8_t* fourthzero = nullptr;  // add runs: per row, set when all its fourth bytes are 0
};
// A colour-keyed picture's runs of opaque pixels (those overlaysized draws) into rowstart (height +
// 1 entries) and runs; with runs null, only counted. Returns how many runs the picture has.
int64_t findkeyruns(const uint32_t* picture, int32_t width, int32_t height, int32_t* rowstart, pixelrun* runs);
// An added picture's runs of whole blocks of addrunblock columns (the last one of a row shorter)
// holding a pixel other than 0: adding 0 with saturation changes nothing, so the rest need not be
// read. Also fills fourthzero (height entries) unless it is null; counted only when runs is null.
inline constexpr int32_t addrunblock = 16;
int64_t findaddruns(const uint32_t* picture, int32_t width, int32_t height, int32_t* rowstart, pixelrun* runs,
                    uint8_t* fourthzero);

//
// The smears keep the destination's fourth bytes, which costs reading every line they write. Given
// fourthzero (height entries, one a row of the destination), they read only the rows not marked:
// a row y with fourthzero[y] set is taken to hold fourth bytes of 0 and is written without being
// read (streaming its stores from fxstreamingbytes of frame on); every row written is marked as it
// now stands (set when all its fourth bytes are 0). The bytes are those of the smear without it.
void smearsized(const uint32_t* source, uint32_t* destination, int32_t width, int32_t height,
                int32_t dx, int32_t dy, int32_t row0, int32_t row1, uint8_t* fourthzero = nullptr);

// smearsized, then addsat of add over the same rows (destination = add + smear, each byte
// saturating, the fourth byte add's plus the destination's), in one pass.
// addruns, when given, are add's (findaddruns): only its runs are read.
void smearaddsized(const uint32_t* source, const uint32_t* add, uint32_t* destination, int32_t width,
                   int32_t height, int32_t dx, int32_t dy, int32_t row0, int32_t row1,
                   uint8_t* fourthzero = nullptr, const pixelruns* addruns = nullptr);
// addsat of add onto row y of a W-pixel-wide destination, over add's runs only (the same bytes).
void addsatrunsrow(const uint32_t* add, const pixelruns& addruns, uint32_t* destination, int32_t width, int32_t y);

// The smear of the cross-fade of a and b (crossfade's bytes at weight, a first) into destination,
// in one pass: the bytes of crossfade into a W x H frame and smearsized from that frame, with no
// frame between. A band's cross-faded pixels pass through ring, crossfaderingpixels(...) pixels
// of its own that nothing else uses while the band runs; it cross-fades the rows its smear
// reaches above and below it as well (0: an empty frame). fourthzero as for the smears above.
int64_t crossfaderingpixels(int32_t width, int32_t height, int32_t dx, int32_t dy);
void crossfadesmearsized(const uint32_t* a, const uint32_t* b, int32_t weight, uint32_t* ring,
                         uint32_t* destination, int32_t width, int32_t height, int32_t dx, int32_t dy,
                         int32_t row0, int32_t row1, uint8_t* fourthzero = nullptr);

void overlaysized(const uint32_t* picture, uint32_t* destination, int32_t width, int32_t height,
                  int32_t offset, int32_t row0, int32_t row1);

// overlaysized's bytes from the keyed picture's runs.
void overlayrunssized(const uint32_t* picture, const pixelruns& runs, uint32_t* destination, int32_t width,
                      int32_t height, int32_t offset, int32_t row0, int32_t row1);

// table[m * 256 + c] = channel value c after `steps` applications of mulmask with mask value m
// ((c * m) >> 8 each time); steps 0 leaves every value, steps above 256 act as 256.
void maskpower(int32_t steps, uint8_t table[65536]);
// Each of blue, green and red becomes table[m * 256 + c], m the mask pixel's blue byte; the fourth
// byte is kept.
void mulmasksteps(const uint32_t* mask, uint32_t* destination, int64_t first, int64_t count,
                  const uint8_t table[65536]);
// The same from a mask of one byte a pixel, the mask picture's blue bytes (all a mask reads of
// it, in a quarter of the memory): mulmasksteps, and mulmaskpixels applied times times.
void mulmasksteps(const uint8_t* mask, uint32_t* destination, int64_t first, int64_t count,
                  const uint8_t table[65536]);
void mulmaskbytes(const uint8_t* mask, uint32_t* destination, int32_t count, int32_t times);

// The flow: per pixel, h and y are the maps' phases in 8.8 fixed point (texel column and row
// units of a 256 texel texture); with p the phase (8.8), k = h - p, u = h + 100 + 100 sin(k pi / 128)
// and v = y - p, all modulo 256; the pixel is the texture at (u, v), wrapping: sampled bilinearly
// from textures of 256 and 512 texels, from the nearest texel of larger ones (1024 and up hold four
// or more texels to the design's one, as fine as the frame's pixels).
// texshift is log2 of the texture's side (8 for 256, 10 for 1024, ...): coordinates scale with it.
struct flowsource {
  const uint16_t* heimap;   // width x height, 8.8
  const uint16_t* yomap;    // width x height, 8.8
  int32_t width = 0, height = 0;
  const uint32_t* texture;  // (1 << texshift) squared
  int32_t texshift = 8;
  uint32_t phase = 0;       // 8.8, only its low 16 bits matter
};
void flowsized(const flowsource& flow, uint32_t* destination, int32_t row0, int32_t row1);
// The flow scene's frame in one pass: the flow cross-faded with mix at weight (crossfade's bytes,
// flow first) and, when add is given, add added to that with saturation (addsat's bytes); the
// flow's pixels are never stored. mix and add are W x H.
void flowmixsized(const flowsource& flow, const uint32_t* mix, int32_t weight, const uint32_t* add,
                  uint32_t* destination, int32_t row0, int32_t row1);
