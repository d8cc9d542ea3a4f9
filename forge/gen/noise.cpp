// noise: splitmix64 generator, hashed gradient noise, fbm and cellular noise, all tileable.
#include "forge/gen/noise.h"

#include <cmath>

forgerandom makerandom(uint64_t seed) { return forgerandom{seed * 0x9E3779B97F4A7C15ull + 1}; }

uint32_t nextu32(forgerandom& rng) {
  // splitmix64: one add and three xor-multiply rounds; the high half is the best mixed.
  uint64_t z = (rng.state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
}

// 24 random bits over 2^24: exactly representable, never 1.0.
float nextfloat(forgerandom& rng) { return static_cast<float>(nextu32(rng) >> 8) * (1.0f / 16777216.0f); }

float nextrange(forgerandom& rng, float lo, float hi) { return lo + (hi - lo) * nextfloat(rng); }

uint32_t hash3(int32_t x, int32_t y, uint32_t seed) {
  uint32_t h = seed * 0x27D4EB2Du ^ static_cast<uint32_t>(x) * 0x85EBCA6Bu ^ static_cast<uint32_t>(y) * 0xC2B2AE35u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

static int wrapcell(int i, int period) {
  // Most periods are powers of two: a mask gives the same cell as the remainder, without a divide.
  if ((period & (period - 1)) == 0) return i & (period - 1);
  int m = i % period;
  return m < 0 ? m + period : m;
}

// Quintic fade: zero first and second derivatives at the cell edges, so no creases show.
static float fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

// Gradient of a lattice point: one of 16 evenly spaced unit directions.
static float gradientdot(int ix, int iy, uint32_t seed, float dx, float dy) {
  static constexpr float dirs[16][2] = {
      {1.0f, 0.0f},          {0.9238795f, 0.3826834f},  {0.7071068f, 0.7071068f},  {0.3826834f, 0.9238795f},
      {0.0f, 1.0f},          {-0.3826834f, 0.9238795f}, {-0.7071068f, 0.7071068f}, {-0.9238795f, 0.3826834f},
      {-1.0f, 0.0f},         {-0.9238795f, -0.3826834f}, {-0.7071068f, -0.7071068f}, {-0.3826834f, -0.9238795f},
      {0.0f, -1.0f},         {0.3826834f, -0.9238795f}, {0.7071068f, -0.7071068f}, {0.9238795f, -0.3826834f}};
  const float* g = dirs[hash3(ix, iy, seed) >> 28];
  return g[0] * dx + g[1] * dy;
}

float gradnoise(float x, float y, int period, uint32_t seed) { return gradnoisexy(x, y, period, period, seed); }

float gradnoisexy(float x, float y, int periodx, int periody, uint32_t seed) {
  float fx = std::floor(x), fy = std::floor(y);
  int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  float dx = x - fx, dy = y - fy;
  int x0 = wrapcell(ix, periodx), x1 = wrapcell(ix + 1, periodx);
  int y0 = wrapcell(iy, periody), y1 = wrapcell(iy + 1, periody);
  float n00 = gradientdot(x0, y0, seed, dx, dy);
  float n10 = gradientdot(x1, y0, seed, dx - 1.0f, dy);
  float n01 = gradientdot(x0, y1, seed, dx, dy - 1.0f);
  float n11 = gradientdot(x1, y1, seed, dx - 1.0f, dy - 1.0f);
  float sx = fade(dx), sy = fade(dy);
  float a = n00 + (n10 - n00) * sx;
  float b = n01 + (n11 - n01) * sx;
  // 2D gradient noise peaks near +-0.7; scale toward +-1.
  return (a + (b - a) * sy) * 1.4142135f;
}

std::atomic<int> noisedetail{0};

float fbm(float x, float y, int period, int octaves, uint32_t seed, float gain) {
  float sum = 0.0f, amp = 1.0f, norm = 0.0f;
  const int all = octaves + noisedetail.load(std::memory_order_relaxed);
  for (int o = 0; o < all; ++o) {
    sum += amp * gradnoise(x, y, period, seed + static_cast<uint32_t>(o) * 1013u);
    if (o < octaves) norm += amp;
    amp *= gain;
    x *= 2.0f;
    y *= 2.0f;
    period *= 2;
  }
  return sum / norm;
}

float ridged(float x, float y, int period, int octaves, uint32_t seed) {
  float sum = 0.0f, amp = 1.0f, norm = 0.0f;
  const int all = octaves + noisedetail.load(std::memory_order_relaxed);
  for (int o = 0; o < all; ++o) {
    float r = 1.0f - std::fabs(gradnoise(x, y, period, seed + static_cast<uint32_t>(o) * 7919u));
    // Added octaves of ridges are centred on their mean (about 0.55), so they add detail, not light.
    sum += amp * (o < octaves ? r * r : r * r - 0.55f);
    if (o < octaves) norm += amp;
    amp *= 0.5f;
    x *= 2.0f;
    y *= 2.0f;
    period *= 2;
  }
  return sum / norm;
}

worleycells worley(float x, float y, int period, uint32_t seed) {
  float fx = std::floor(x), fy = std::floor(y);
  int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
  worleycells best{9.0f, 9.0f, 0};
  for (int j = -1; j <= 1; ++j) {
    for (int i = -1; i <= 1; ++i) {
      int cx = wrapcell(ix + i, period), cy = wrapcell(iy + j, period);
      uint32_t h = hash3(cx, cy, seed);
      float px = static_cast<float>(ix + i) + static_cast<float>(h & 0xFFFF) * (1.0f / 65536.0f);
      float py = static_cast<float>(iy + j) + static_cast<float>(h >> 16) * (1.0f / 65536.0f);
      float d = std::sqrt((px - x) * (px - x) + (py - y) * (py - y));
      if (d < best.f1) {
        best.f2 = best.f1;
        best.f1 = d;
        best.id = h;
      } else if (d < best.f2) {
        best.f2 = d;
      }
    }
  }
  return best;
}

float smoothstep(float e0, float e1, float x) {
  float t = (x - e0) / (e1 - e0);
  t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
  return t * t * (3.0f - 2.0f * t);
}
