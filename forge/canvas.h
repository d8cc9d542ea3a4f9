// canvas: the forge's drawing surface (float RGB), its packing into the demo's 32-bit pixels,
// and the writers of the demo's BMP format and of PNG (for the contact sheet).
//
//   canvas c = makecanvas(320, 200);
//   c.px[y * c.w + x] = rgb{0.2f, 0.8f, 0.5f};      // channels in 0 .. 1, clamped when packed
//   std::vector<uint32_t> pic = packcanvas(c);       // 0x00RRGGBB, top row first
//   forgebytes bmp = bmpbytes(pic, 320, 200);        // what readbmp + bmptopic read back as pic
//
// BMP: 24-bit, 54-byte header, rows bottom first with no padding (the widths in use, 256 and 320,
// need none), declared file size = 54 + pixel data + 2 and those 2 bytes present, so the demo's
// reader, which reads declared size - offset - 2 bytes, gets every pixel.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "forge/lib/objwriter.h"

struct rgb {
  float r, g, b;
};

inline rgb operator+(rgb a, rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
inline rgb operator-(rgb a, rgb b) { return {a.r - b.r, a.g - b.g, a.b - b.b}; }
inline rgb operator*(rgb a, float s) { return {a.r * s, a.g * s, a.b * s}; }
inline rgb operator*(rgb a, rgb b) { return {a.r * b.r, a.g * b.g, a.b * b.b}; }
inline rgb mix(rgb a, rgb b, float t) { return a + (b - a) * t; }
// 0xRRGGBB as a colour.
constexpr rgb hexrgb(uint32_t c) {
  return {static_cast<float>((c >> 16) & 255) / 255.0f, static_cast<float>((c >> 8) & 255) / 255.0f,
          static_cast<float>(c & 255) / 255.0f};
}

struct canvas {
  int w = 0, h = 0;
  std::vector<rgb> px;  // row-major, top row first
};

canvas makecanvas(int w, int h, rgb fill = {0.0f, 0.0f, 0.0f});

// A colour ramp: stops at increasing positions t; colour at t interpolated, clamped at the ends.
struct colourstop {
  float t;
  rgb c;
};
rgb ramp(std::span<const colourstop> stops, float t);

// Rounds each channel x 255 to nearest and clamps to 0 .. 255: 0x00RRGGBB.
uint32_t packrgb(rgb c);
std::vector<uint32_t> packcanvas(const canvas& c);

// Separable box blur of the given radius, run passes times (three passes approach a Gaussian);
// wrap = true treats the canvas as a torus (for textures), false clamps at the edges.
void blurcanvas(canvas& c, int radius, int passes, bool wrap);

// The demo's BMP of w x h pixels (0x00RRGGBB, top row first).
forgebytes bmpbytes(std::span<const uint32_t> pixels, int w, int h);
// Writes an 8-bit RGB PNG of w x h pixels (0x00RRGGBB) through image/png.h at the smallest size;
// false with the forge's line on stderr on failure.
bool writepng(const std::string& path, std::span<const uint32_t> pixels, int w, int h);
