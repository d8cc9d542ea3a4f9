// motifs: the recurring elements of the show's pictures: night sky, stars, aurora curtains,
// mountain ridges, the eight-petal star, the six-armed snowflake, and per-pixel canvas fills.
//
//   canvas c = picturefrom(320, 240, [](float x, float y) { return nightsky(x, y); });
//
// Full-screen pictures are drawn in design coordinates: x in 0 .. 320, y in 0 .. 200, whatever
// the height of the file (a 320 x 240 picture is shown squeezed to 320 x 200, so its rows are
// sampled at y * 200 / 240), and at any render size in the same coordinates (a picturespace says
// where its pixels fall; x runs past 0 and 320 in frames wider than 4:3). Textures are drawn in
// s, t in 0 .. 1 and must tile.
#pragma once
#include <cstdint>

#include "forge/gen/canvas.h"
#include "forge/gen/noise.h"

constexpr float designw = 320.0f;
constexpr float designh = 200.0f;
constexpr float twopi = 6.28318530717958647692f;

// Where a picture's pixels sit in design coordinates, and how fine its pixels are. Pixel (px, py)
// has its centre at design ((px + 0.5 - left) * xstep, (py + 0.5) * ystep). The exact set's
// pictures are 320 wide with no margin (320 x 240 ones have 240 rows over the 200 design rows);
// a render frame of W x H puts the 4:3 design area in its middle, left = (W - 4H/3) / 2, with
// square pixels: xstep = 240 / H, ystep = 200 / H. Textures are size x size with s, t in 0 .. 1.
struct picturespace {
  int w = 0, h = 0;
  float left = 0.0f;
  float xstep = 1.0f, ystep = 1.0f;
  // Pixels per design pixel across and down, in full precision (1 / xstep, 1 / ystep), to place
  // things: the same design point lands on the same pixel in frames of every width.
  double xscale = 1.0, yscale = 1.0;
  // The width of an anti-aliased edge in design pixels: 1 in the exact set, one frame pixel
  // (xstep, the wider side) in a render frame, so edges stay one pixel soft at every size.
  float aa = 1.0f;
  // Octaves of noise added beyond the exact set's, where the finer pixels can show them.
  int detail = 0;
  bool exact = true;
};
picturespace exactspace(int w, int h);
picturespace framespace(int w, int h);
picturespace texturespace(int size);

// An edge from e0 to e1 (a smoothstep one design pixel wide in the exact set), made aa design
// pixels wide about its middle elsewhere. The exact set takes the smoothstep itself, bit for bit.
inline float aaedge(const picturespace& s, float e0, float e1, float x);

// Fills the space's canvas with f(x, y) at pixel centres in design coordinates, rows in bands
// over the worker pool (f must be a pure function).
template <typename fill>
canvas picturefrom(const picturespace& s, fill f) {
  canvas c = makecanvas(s.w, s.h);
  eachrowband(s.h, s.w, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < s.w; ++x)
        c.px[static_cast<size_t>(y) * s.w + x] =
            f((static_cast<float>(x) + 0.5f - s.left) * s.xstep, (static_cast<float>(y) + 0.5f) * s.ystep);
  });
  return c;
}

// The exact set's w x h picture (320 x 200 or 320 x 240).
template <typename fill>
canvas picturefrom(int w, int h, fill f) {
  return picturefrom(exactspace(w, h), f);
}

// Fills a size x size texture with f(s, t), s and t in 0 .. 1 (pixel corners, so s = 1 is s = 0).
template <typename fill>
canvas texturefrom(const picturespace& s, fill f) {
  canvas c = makecanvas(s.w, s.h);
  const float n = static_cast<float>(s.w);
  eachrowband(s.h, s.w, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y)
      for (int x = 0; x < s.w; ++x)
        c.px[static_cast<size_t>(y) * s.w + x] = f(static_cast<float>(x) / n, static_cast<float>(y) / n);
  });
  return c;
}

// The exact set's 256 x 256 texture.
template <typename fill>
canvas texturefrom(fill f) {
  return texturefrom(texturespace(256), f);
}

// Deep blue zenith to a teal glow at the horizon line hy.
rgb nightsky(float y, float hy);
// Star brightness at (x, y): points of light on a jittered grid of cell pixels, density 0 .. 1.
float stars(float x, float y, float cell, float density, uint32_t seed);
// Aurora curtain light at (x, y): a ribbon whose lower edge wanders around baseline, rays
// rising from it; returns the colour to add (green at the foot, violet and magenta at the top).
rgb aurora(float x, float y, float baseline, float height, float strength, uint32_t seed);
// Height of a mountain ridge above the bottom at column x (design pixels).
float ridgeline(float x, float base, float amplitude, uint32_t seed);
// Signed distance to an eight-petal star of the given radius (negative inside).
float eightstar(float x, float y, float radius);
// Distance to a six-armed snowflake outline (branches on every arm) of the given radius.
float snowflake(float x, float y, float radius);
// Exponential glow around a distance: 1 at d <= 0, falling by half every width.
float glow(float d, float width);

inline float aaedge(const picturespace& s, float e0, float e1, float x) {
  if (s.exact) return smoothstep(e0, e1, x);
  float mid = 0.5f * (e0 + e1), half = 0.5f * s.aa * (e1 > e0 ? 1.0f : -1.0f);
  return smoothstep(mid - half, mid + half, x);
}
