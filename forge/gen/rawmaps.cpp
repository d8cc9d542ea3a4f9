// rawmaps: the tunnel maps, one byte per pixel of a 320 x 200 frame (and 8.8 phases at any size).
#include "forge/gen/rawmaps.h"

#include <cmath>

#include "forge/gen/fmath.h"
#include "forge/gen/motifs.h"

namespace {

constexpr double centrex = 196.0, centrey = 84.0;
constexpr double pi = 3.141592653589793;

// Depth of the tunnel at a pixel: inverse distance from the vanishing point (rows squeezed a
// little, the frame being wider than high).
// (x, y) is a point in design coordinates (a pixel's centre is its column + 0.5, row + 0.5).
double tunneldepth(double x, double y) {
  double dx = x - centrex, dy = (y - centrey) * 1.15;
  return 5200.0 / (std::sqrt(dx * dx + dy * dy) + 10.0);
}

// One whole turn of the texture per turn around the point keeps the seam invisible; the twist
// grows with depth so the walls spiral.
double columnphase(double x, double y) {
  double a = datan2((y - centrey) * 1.15, x - centrex);
  return a / (2.0 * pi) * 256.0 + tunneldepth(x, y) * 0.25;
}

// The phase in 8.8 fixed point, wrapped to 16 bits: the byte phase and its fraction.
uint16_t wrapphase(double v) {
  double f = std::floor(v * 256.0);
  long i = static_cast<long>(std::fmod(f, 65536.0));
  return static_cast<uint16_t>(i < 0 ? i + 65536 : i);
}

template <typename phasefn>
void drawmap(const picturespace& s, uint16_t* out, phasefn phase) {
  eachrowband(s.h, s.w, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      double dy = (y + 0.5) * s.ystep;
      for (int x = 0; x < s.w; ++x) out[static_cast<size_t>(y) * s.w + x] = wrapphase(phase((x + 0.5 - s.left) * s.xstep, dy));
    }
  });
}

uint8_t wrapbyte(double v) {
  double f = std::floor(v);
  long i = static_cast<long>(f) % 256;
  return static_cast<uint8_t>(i < 0 ? i + 256 : i);
}

}  // namespace

std::vector<uint8_t> makeheimap() {
  std::vector<uint8_t> map(rawmapsize);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      map[y * 320 + x] = wrapbyte(columnphase(x + 0.5, y + 0.5));
    }
  }
  return map;
}

std::vector<uint8_t> makeyomap() {
  std::vector<uint8_t> map(rawmapsize);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) map[y * 320 + x] = wrapbyte(tunneldepth(x + 0.5, y + 0.5));
  return map;
}

void drawheimap(const picturespace& s, uint16_t* phases) { drawmap(s, phases, columnphase); }

void drawyomap(const picturespace& s, uint16_t* phases) { drawmap(s, phases, tunneldepth); }
