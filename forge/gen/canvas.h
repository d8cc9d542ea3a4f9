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
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <span>
#include <thread>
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

// Runs band(y0, y1) over rows 0 .. rows - 1 split into bands, one per core, and waits for them.
// Small pictures (the exact set's, made several at a time already) run on the calling thread.
template <typename bandfn>
void eachrowband(int rows, int rowwidth, bandfn band) {
  int cores = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 64);
  if (static_cast<long>(rows) * rowwidth < (1L << 17) || cores == 1) {
    band(0, rows);
    return;
  }
  // More bands than cores: rows differ in cost (sky against ridges), so cores that finish early
  // take the next band.
  int bands = std::min(rows, cores * 8);
  std::atomic<int> next{0};
  auto worker = [&] {
    for (int b = next++; b < bands; b = next++) band(rows * b / bands, rows * (b + 1) / bands);
  };
  std::vector<std::jthread> workers(static_cast<size_t>(cores - 1));
  for (std::jthread& w : workers) w = std::jthread(worker);
  worker();
}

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
// The same blur by running sums, on every core: its cost does not grow with the radius (the
// exact set keeps blurcanvas, whose sums run in another order).
void blurcanvasfast(canvas& c, int radius, int passes, bool wrap);

// The demo's BMP of w x h pixels (0x00RRGGBB, top row first).
forgebytes bmpbytes(std::span<const uint32_t> pixels, int w, int h);
// Writes an 8-bit RGB PNG of w x h pixels (0x00RRGGBB) through image/png.h at the smallest size;
// false with the forge's line on stderr on failure.
bool writepng(const std::string& path, std::span<const uint32_t> pixels, int w, int h);
