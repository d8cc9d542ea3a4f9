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
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "forge/lib/objwriter.h"
#include "host/workers.h"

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

// Runs band(y0, y1) over rows 0 .. rows - 1 split into bands over the worker pool
// (host/workers.h: as many threads as --threads, or as its program started), and waits for them.
// Small pictures (the exact set's, made several at a time already) run on the calling thread, as
// does everything inside a job of the pool. Every row must depend on nothing but its own bands'
// inputs: the picture is the same however the rows are shared out.
// A stop asked for while a set is drawn (drawstop, safe in a signal handler): the bands not yet
// begun are left out, so a stop ends a picture within one band's time. What such a picture holds
// is not kept (forge/gen/renderset.h).
void drawstop();
bool drawstopped();
void drawstopreset();

template <typename bandfn>
void eachrowband(int rows, int rowwidth, bandfn band) {
  const int32_t threads = workerthreads();
  if (static_cast<long>(rows) * rowwidth < (1L << 17)) {
    band(0, rows);
    return;
  }
  // More bands than threads: rows differ in cost (sky against ridges), so threads that finish
  // early take the next band. On one thread the bands still come one after the other, so that a
  // stop is seen between them.
  const int32_t bands = std::min(rows, threads == 1 ? 16 : threads * 8);
  runworkers(bands, [&](int32_t b) {
    if (drawstopped()) return;
    int32_t y0 = 0, y1 = 0;
    bandrange(b, bands, rows, y0, y1);
    band(y0, y1);
  });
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
// The same blur by running sums, over the worker pool: its cost does not grow with the radius (the
// exact set keeps blurcanvas, whose sums run in another order).
void blurcanvasfast(canvas& c, int radius, int passes, bool wrap);

// The demo's BMP of w x h pixels (0x00RRGGBB, top row first).
forgebytes bmpbytes(std::span<const uint32_t> pixels, int w, int h);
// Writes an 8-bit RGB PNG of w x h pixels (0x00RRGGBB) through image/png.h at the smallest size;
// false with the forge's line on stderr on failure.
bool writepng(const std::string& path, std::span<const uint32_t> pixels, int w, int h);
