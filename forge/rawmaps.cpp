// rawmaps: the tunnel maps, one byte per pixel of a 320 x 200 frame, row-major, top row first.
#include "forge/rawmaps.h"

#include <cmath>

#include "forge/fmath.h"

namespace {

constexpr double centrex = 196.0, centrey = 84.0;
constexpr double pi = 3.141592653589793;

// Depth of the tunnel at a pixel: inverse distance from the vanishing point (rows squeezed a
// little, the frame being wider than high).
double tunneldepth(int x, int y) {
  double dx = x + 0.5 - centrex, dy = (y + 0.5 - centrey) * 1.15;
  return 5200.0 / (std::sqrt(dx * dx + dy * dy) + 10.0);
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
      double a = datan2((y + 0.5 - centrey) * 1.15, x + 0.5 - centrex);
      // One whole turn of the texture per turn around the point keeps the seam invisible; the
      // twist grows with depth so the walls spiral.
      map[y * 320 + x] = wrapbyte(a / (2.0 * pi) * 256.0 + tunneldepth(x, y) * 0.25);
    }
  }
  return map;
}

std::vector<uint8_t> makeyomap() {
  std::vector<uint8_t> map(rawmapsize);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) map[y * 320 + x] = wrapbyte(tunneldepth(x, y));
  return map;
}
