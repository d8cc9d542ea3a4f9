// motifs: picture spaces, night sky, stars, aurora, ridges, the eight-petal star and the snowflake.
#include "forge/gen/motifs.h"

#include <algorithm>
#include <cmath>

#include "forge/gen/fmath.h"
#include "forge/gen/noise.h"

picturespace exactspace(int w, int h) {
  picturespace s;
  s.w = w;
  s.h = h;
  s.xstep = designw / static_cast<float>(w);
  s.ystep = designh / static_cast<float>(h);
  s.xscale = w / 320.0;
  s.yscale = h / 200.0;
  return s;
}

// Octaves the finer pixels can show: the exact set's finest octave is about a design pixel, and
// each added one halves it; stop while it is still two pixels or more, so that the new detail is
// drawn, not aliased (2 at 3840 x 2160, 1 at 1920 x 1080, none below 800 x 600).
static int detailfor(double scale) {
  int d = static_cast<int>(std::floor(std::log2(std::max(1.0, scale / 2.0))));
  return std::clamp(d, 0, 3);
}

picturespace framespace(int w, int h) {
  picturespace s;
  s.w = w;
  s.h = h;
  s.left = static_cast<float>((3.0 * w - 4.0 * h) / 6.0);
  s.xstep = static_cast<float>(240.0 / h);
  s.ystep = static_cast<float>(200.0 / h);
  s.xscale = h / 240.0;
  s.yscale = h / 200.0;
  s.aa = s.xstep;
  s.detail = detailfor(h / 200.0);
  s.exact = false;
  return s;
}

picturespace texturespace(int size) {
  picturespace s;
  s.w = size;
  s.h = size;
  s.xscale = s.yscale = size / 256.0;
  s.aa = 256.0f / static_cast<float>(size);
  s.detail = detailfor(size / 256.0);
  s.exact = size == 256;
  return s;
}

rgb nightsky(float y, float hy) {
  static constexpr colourstop sky[] = {{0.0f, hexrgb(0x02030A)}, {0.55f, hexrgb(0x071430)},
                                       {0.85f, hexrgb(0x0C2C48)}, {1.0f, hexrgb(0x1C5060)}};
  return ramp(sky, y / hy);
}

float stars(float x, float y, float cell, float density, uint32_t seed) {
  float gx = x / cell, gy = y / cell;
  int ix = static_cast<int>(std::floor(gx)), iy = static_cast<int>(std::floor(gy));
  float light = 0.0f;
  for (int j = -1; j <= 1; ++j) {
    for (int i = -1; i <= 1; ++i) {
      uint32_t h = hash3(ix + i, iy + j, seed);
      if (static_cast<float>(h & 1023) >= density * 1024.0f) continue;
      float px = static_cast<float>(ix + i) + static_cast<float>((h >> 10) & 255) / 256.0f;
      float py = static_cast<float>(iy + j) + static_cast<float>((h >> 18) & 255) / 256.0f;
      float dx = (px - gx) * cell, dy = (py - gy) * cell;
      // Brightness falls off as a power law: many faint stars, a few bright ones.
      float b = static_cast<float>((h >> 26) & 63) / 63.0f;
      b = 0.15f + 0.85f * b * b * b;
      // Beyond e^-64 a star adds less than any float step of the light it is added to (and of the
      // sky under it): skipping it changes no bit and saves most of the exponentials.
      float fall = (dx * dx + dy * dy) * (1.6f / (0.35f + b));
      if (fall > 64.0f) continue;
      light += b * dexp(-fall);
    }
  }
  return light;
}

rgb aurora(float x, float y, float baseline, float height, float strength, uint32_t seed) {
  // The foot of the curtain wanders slowly; the folds are where it moves fastest.
  float foot = baseline + 18.0f * fbm(x / 90.0f, 0.3f, 64, 3, seed) + 6.0f * fbm(x / 25.0f, 1.7f, 64, 2, seed + 5);
  float above = foot - y;  // > 0 above the foot
  if (above < -8.0f) return {0.0f, 0.0f, 0.0f};
  // A sharp lower hem, a long soft fade upward, taller where the curtain is bright.
  float folds = smoothstep(-0.35f, 0.6f, fbm(x / 55.0f, 4.1f, 64, 3, seed + 31));
  float tall = height * (0.6f + 0.9f * folds);
  float edge = above < 0.0f ? dexp(above * 0.7f) : 1.0f;
  float rise = above < 0.0f ? 1.0f : dexp(-above / tall) * (1.0f - dexp(-above / 3.0f) * 0.4f);
  // Rays: fine vertical structure that leans a little with height.
  float rays = 0.6f + 0.4f * fbm(x / 2.5f + y / 50.0f, y / 300.0f, 256, 3, seed + 11);
  float hem = above > 0.0f ? 1.0f + 1.3f * dexp(-above / 5.0f) : 2.3f;
  float i = 1.6f * strength * edge * rise * hem * rays * rays * (0.15f + 0.85f * folds);
  float top = std::clamp(above / (tall * 2.0f), 0.0f, 1.0f);
  static constexpr colourstop hue[] = {{0.0f, hexrgb(0x80FFB0)}, {0.3f, hexrgb(0x20E090)},
                                       {0.65f, hexrgb(0x4068D0)}, {1.0f, hexrgb(0xC040B0)}};
  return ramp(hue, top) * i;
}

float ridgeline(float x, float base, float amplitude, uint32_t seed) {
  return base + amplitude * (ridged(x / 110.0f, 0.5f, 1024, 5, seed) - 0.35f);
}

float eightstar(float x, float y, float radius) {
  // Fold into the first sixteenth: the petals point along the axes and the diagonals.
  float r = std::sqrt(x * x + y * y) / radius;
  float a = datan2(y, x);
  float sector = twopi / 8.0f;
  float f = std::fabs(std::remainder(a, sector)) / (sector * 0.5f);  // 0 on a petal's axis, 1 between
  // A petal narrows from its base to a point at the tip; the centre holds a small square hole.
  float petal = r - (1.0f - 0.62f * dpow(f, 0.8f));
  float hole = 0.16f - std::max(std::fabs(x), std::fabs(y)) / radius;
  return std::max(petal, hole) * radius;
}

static float segment(float px, float py, float ax, float ay, float bx, float by) {
  float vx = bx - ax, vy = by - ay, wx = px - ax, wy = py - ay;
  float t = std::clamp((wx * vx + wy * vy) / (vx * vx + vy * vy), 0.0f, 1.0f);
  float dx = wx - vx * t, dy = wy - vy * t;
  return std::sqrt(dx * dx + dy * dy);
}

float snowflake(float x, float y, float radius) {
  // Fold into one arm along +x: six-fold rotation, then mirror.
  float r = std::sqrt(x * x + y * y);
  float a = datan2(y, x);
  float sector = twopi / 6.0f;
  a = std::fabs(std::remainder(a, sector));
  float px = r * dcos(a), py = r * dsin(a);
  float d = segment(px, py, 0.0f, 0.0f, radius, 0.0f);
  // Two pairs of branches at 60 degrees, and a small hexagon ring near the centre.
  const float c = 0.5f, s = 0.8660254f;
  for (float at : {0.42f, 0.68f}) {
    float len = radius * (at < 0.5f ? 0.32f : 0.22f);
    d = std::min(d, segment(px, py, radius * at, 0.0f, radius * at + len * c, len * s));
  }
  d = std::min(d, std::fabs(px - radius * 0.2f) + std::max(0.0f, py - radius * 0.12f));
  return d;
}

float glow(float d, float width) { return d <= 0.0f ? 1.0f : dexp2(-d / width); }
