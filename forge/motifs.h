// motifs: the recurring elements of the show's pictures: night sky, stars, aurora curtains,
// mountain ridges, the eight-petal star, the six-armed snowflake, and per-pixel canvas fills.
//
//   canvas c = picturefrom(320, 240, [](float x, float y) { return nightsky(x, y); });
//
// Full-screen pictures are drawn in design coordinates: x in 0 .. 320, y in 0 .. 200, whatever
// the height of the file (a 320 x 240 picture is shown squeezed to 320 x 200, so its rows are
// sampled at y * 200 / 240). Textures are drawn in s, t in 0 .. 1 and must tile.
#pragma once
#include <cstdint>

#include "forge/canvas.h"

constexpr float designw = 320.0f;
constexpr float designh = 200.0f;
constexpr float twopi = 6.28318530717958647692f;

// Fills a w x h canvas with f(x, y) at pixel centres in design coordinates.
template <typename fill>
canvas picturefrom(int w, int h, fill f) {
  canvas c = makecanvas(w, h);
  float sy = designh / static_cast<float>(h), sx = designw / static_cast<float>(w);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      c.px[static_cast<size_t>(y) * w + x] = f((static_cast<float>(x) + 0.5f) * sx, (static_cast<float>(y) + 0.5f) * sy);
  return c;
}

// Fills a 256 x 256 texture with f(s, t), s and t in 0 .. 1 (pixel corners, so s = 1 is s = 0).
template <typename fill>
canvas texturefrom(fill f) {
  canvas c = makecanvas(256, 256);
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x)
      c.px[static_cast<size_t>(y) * 256 + x] = f(static_cast<float>(x) / 256.0f, static_cast<float>(y) / 256.0f);
  return c;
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
