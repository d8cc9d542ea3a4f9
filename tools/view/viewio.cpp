// viewio: BMP textures in, stand-in textures.
#include "tools/view/viewio.h"

#include <cerrno>
#include <cmath>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <vector>
#include "image/bmp.h"

namespace {

// A 256 x 256 24-bit BMP's pixels plus the two bytes the demo's files carry, and slack.
uint8_t bmpbytes[256 * 256 * 3 + 1028];

// Scales each channel by level, drops the fraction and packs 0x00RRGGBB. At level 0.55, (0.15,
// 0.55, 0.75) gives 21, 77, 105, so 0x00154D69.
uint32_t grey(float level, float r, float g, float b) {
  auto channel = [&](float c) {
    const float v = level * c * 255.0f;
    // The clamp must precede the cast: a float outside the integer's range has no defined
    // conversion, and a value above 255 would spill into the next channel.
    return static_cast<uint32_t>(v < 0.0f ? 0.0f : v > 255.0f ? 255.0f : v);
  };
  return channel(b) | (channel(g) << 8) | (channel(r) << 16);
}

// Distance of texel (c, r) from the texture's centre, in texels.
float radius(int c, int r) {
  // The centre lies between texels 127 and 128, which keeps the pictures symmetric; the radius
  // runs from about 0.7 to 180.3.
  const float dx = static_cast<float>(c) - 127.5f, dy = static_cast<float>(r) - 127.5f;
  return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

namespace {

// The engine draws 256 x 256 textures: the file's own header must say so (the demo's reader
// does not look at it, and would scramble any other size without a word).
bool checktexture(const char* path) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) {
    std::fprintf(stderr, "nordlys-view: cannot open %s (%s)\n", path, std::strerror(errno));
    return false;
  }
  uint8_t header[30] = {};
  const size_t got = std::fread(header, 1, sizeof header, f);
  std::fclose(f);
  auto int32at = [&](int at) {
    return int32_t(uint32_t(header[at]) | uint32_t(header[at + 1]) << 8 | uint32_t(header[at + 2]) << 16 |
                   uint32_t(header[at + 3]) << 24);
  };
  const int32_t width = int32at(18), height = int32at(22), depth = header[28] | header[29] << 8;
  if (got < sizeof header || header[0] != 'B' || header[1] != 'M') {
    std::fprintf(stderr, "nordlys-view: %s is not a BMP file; textures are 256x256 24-bit BMP files\n", path);
    return false;
  }
  if (width != 256 || (height != 256 && height != -256) || depth != 24) {
    std::fprintf(stderr, "nordlys-view: %s is %dx%d at %d bits; the engine draws 256x256 24-bit textures\n", path,
                 width, height < 0 ? -height : height, depth);
    return false;
  }
  // The pixels start where the header says and take 256 rows of 768 bytes.
  struct stat st{};
  const int64_t need = int64_t(uint32_t(int32at(10))) + 256 * 256 * 3;
  if (stat(path, &st) != 0 || int64_t(st.st_size) < need) {
    std::fprintf(stderr, "nordlys-view: %s is cut short: %lld of its %lld bytes are there\n", path,
                 static_cast<long long>(st.st_size), static_cast<long long>(need));
    return false;
  }
  return true;
}

}  // namespace

// tex needs room for viewtexels words and is untouched on false. Calls share bmpbytes, so they
// must not overlap.
bool loadtexture(const char* path, uint32_t* tex) {
  std::memset(bmpbytes, 0, sizeof bmpbytes);
  if (!checktexture(path)) return false;
  if (readbmp(path, bmpbytes, sizeof bmpbytes) != 0) {
    std::fprintf(stderr, "nordlys-view: cannot open %s (%s)\n", path, std::strerror(errno));
    return false;
  }
  bmptopic(bmpbytes, tex, 256, 256);
  return true;
}

void makechecker(uint32_t* tex) {
  for (int r = 0; r < 256; r++) {
    for (int c = 0; c < 256; c++) {
      // Cells are 32 texels wide: (40, 10) gives 1 ^ 0, the lighter colour, and (40, 40) gives 1 ^
      // 1, the darker.
      const bool cell = ((c >> 5) ^ (r >> 5)) & 1;
      const bool line = (c & 31) == 0 || (r & 31) == 0;
      const float shade = 0.55f + 0.45f * static_cast<float>(r) / 255.0f;
      tex[r * 256 + c] = line ? 0x00E8F4FFu
                         : cell ? grey(shade, 0.15f, 0.55f, 0.75f)
                                : grey(shade, 0.10f, 0.20f, 0.45f);
    }
  }
}

void makeglow(uint32_t* tex) {
  for (int r = 0; r < 256; r++) {
    for (int c = 0; c < 256; c++) {
      // Squaring t softens the rim: radius 55 gives t = 0.5 and level 0.25; from 110 outwards the
      // texel is 0.
      const float t = 1.0f - radius(c, r) / 110.0f;
      tex[r * 256 + c] = t > 0.0f ? grey(t * t, 0.85f, 0.95f, 1.0f) : 0u;
    }
  }
}

void makering(uint32_t* tex) {
  for (int r = 0; r < 256; r++) {
    for (int c = 0; c < 256; c++) {
      // t peaks at radius 100 and reaches 0 at 94 and 106.
      const float t = 1.0f - std::fabs(radius(c, r) - 100.0f) / 6.0f;
      tex[r * 256 + c] = t > 0.0f ? grey(t * 0.6f, 0.6f, 0.8f, 1.0f) : 0u;
    }
  }
}

void makedisc(uint32_t* tex) {
  for (int r = 0; r < 256; r++) {
    for (int c = 0; c < 256; c++) {
      const float t = 1.0f - radius(c, r) / 90.0f;
      // The root keeps the disc flat until near its edge: radius 67.5 gives t = 0.25, still half
      // the peak level. Testing t first keeps negatives out of sqrt.
      tex[r * 256 + c] = t > 0.0f ? grey(0.25f * std::sqrt(t), 0.8f, 0.5f, 1.0f) : 0u;
    }
  }
}
