// rastertest: what the rasterizer tests share: a frame with guard bands around it, a texture whose
// texels name their own column and row, and a facesetup built from a short list of corners or at
// random.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/raster.h"
#include "engine/store.h"
#include "fx/tables.h"
#include "video/vmode.h"

// Texel (c, r) = topbyte | r << 8 | c: a drawn pixel says which texel it came from.
inline constexpr uint32_t coordtop = 0x5A000000u;
inline std::vector<uint32_t> coordtexture() {
  std::vector<uint32_t> tex(256 * 256);
  for (uint32_t r = 0; r < 256; r++)
    for (uint32_t c = 0; c < 256; c++) tex[r * 256 + c] = coordtop | (r << 8) | c;
  return tex;
}

struct rastercorner {
  float x, y, z, u, v, s;
};

inline facesetup makeface(const rastercorner (&c)[3]) {
  facesetup f{};
  for (int i = 0; i < 3; i++) {
    f.x[i] = c[i].x;
    f.y[i] = c[i].y;
    f.z[i] = c[i].z;
    f.u[i] = c[i].u;
    f.v[i] = c[i].v;
    f.s[i] = c[i].s;
  }
  return f;
}

// A face with corners anywhere over a w x h frame and a little past it, at depths near and far,
// texture coordinates drawn from texelmin .. texelmax (x 65536) and shades over their whole range.
inline facesetup randomface(std::mt19937& random, int w, int h, float texelmin, float texelmax) {
  std::uniform_real_distribution<float> column(-0.2f * w, 1.2f * w), row(-0.2f * h, 1.2f * h),
      depth(40.0f, 4000.0f), texel(texelmin, texelmax), shade(0.0f, 300.0f * 65536.0f);
  facesetup f{};
  for (int i = 0; i < 3; i++) {
    f.x[i] = column(random);
    f.y[i] = row(random);
    f.z[i] = depth(random);
    f.u[i] = texel(random);
    f.v[i] = texel(random);
    f.s[i] = shade(random);
  }
  return f;
}

// A w x h frame (xres, yres set to match) inside guard bands of one frame each side.
struct rasterframe {
  static constexpr uint32_t untouched = 0xDEADBEEFu;
  int w, h;
  std::vector<uint32_t> memory;
  rasterframe(int width, int height, uint32_t fill = untouched)
      : w(width), h(height), memory(static_cast<size_t>(width) * height * 3, untouched) {
    xres = width;
    yres = height;
    std::fill(pixels(), pixels() + w * h, fill);
  }
  uint32_t* pixels() { return memory.data() + static_cast<size_t>(w) * h; }
  uint32_t& at(int x, int y) { return pixels()[y * w + x]; }
  bool guardsintact() const {
    const size_t n = static_cast<size_t>(w) * h;
    for (size_t i = 0; i < n; i++)
      if (memory[i] != untouched || memory[2 * n + i] != untouched) return false;
    return true;
  }
  int written() {
    int count = 0;
    for (int i = 0; i < w * h; i++) count += pixels()[i] != untouched;
    return count;
  }
  // Columns written on one row, as [first, last]; first = -1 when none.
  std::pair<int, int> rowspan(int y) {
    int first = -1, last = -1;
    for (int x = 0; x < w; x++)
      if (at(x, y) != untouched) {
        if (first < 0) first = x;
        last = x;
      }
    return {first, last};
  }
};
