// present: a finished 32-bit frame (0x00RRGGBB) onto the display: doubling and pixel conversion.
//
// showframe(frame) presents xres x yres pixels: doubled first when pixeldoubling is 1 (at 32 bits
// straight into the framebuffer, otherwise into doublingbuffer), converted into display memory
// (mode 0x13: the VGA window at 0xA0000; else the mapped framebuffer) as one contiguous run of
// screenxres x screenyres pixels, then handed to the host display (hostpresent).
// doubleframe(source, destination) writes each of xres x yres pixels as a 2 x 2 block into a
// 2*xres-wide picture. convertframe(source) converts screenxres x screenyres pixels for bpp; any
// depth other than 8, 15, 16, 24, 32 writes nothing. Display memory that does not resolve is not
// written.
//
// The kernels below convert n pixels from src to dst; n must be even for grey and 24 (every mode's
// pixel count is). The 24-bit kernel writes exactly 3n bytes. They read the low three bytes only;
// the 32-bit copy carries the fourth byte along.
#pragma once
#include <cstdint>

void showframe(const uint32_t* frame);

// The render mode: showframe hands the xres x yres frame to the host as it is (host/host.h
// hostpresentframe): no doubling, no conversion, no display memory. Off by default.
extern bool presentdirect;
void doubleframe(const uint32_t* source, uint32_t* destination);
void convertframe(const uint32_t* source);

void doublepixels(const uint32_t* source, uint32_t* destination, int32_t width, int32_t height);
void convertgrey(const uint32_t* src, uint8_t* dst, int32_t n);   // (r + g + b) >> 2
void convert15(const uint32_t* src, uint16_t* dst, int32_t n);    // 0RRRRRGGGGGBBBBB
void convert16(const uint32_t* src, uint16_t* dst, int32_t n);    // RRRRRGGGGGGBBBBB
void convert24(const uint32_t* src, uint8_t* dst, int32_t n);     // bytes B, G, R
void convert32(const uint32_t* src, uint32_t* dst, int32_t n);    // the words unchanged

// n pixels converted for a display depth (8, 15, 16, 24, 32; any other writes nothing) in bands
// over the worker pool (host/workers.h), the same bytes at any thread count; n need not be even.
// showframe converts through this, and doubles in row bands.
void convertpixels(const uint32_t* src, uint8_t* dst, int32_t n, int32_t depth);

// Bytes per display pixel at a depth: 1, 2, 2, 3, 4, or 0 for any other depth.
int32_t bytesperpixel(int32_t bpp);
