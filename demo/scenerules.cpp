// scenerules: camera frames, the cross-fade swing and the balle slide, as the scenes use them.
#include "demo/scenerules.h"

#include <cmath>

int32_t trackframes = 0;
int32_t flowoffset = 0;

void resetscenerules() { trackframes = 0; }

int32_t cameraframe(double clock, int32_t n) {
  if (!(clock > 0.0)) return 0;
  // Compared before the conversion, so a huge clock cannot overflow it.
  if (clock >= double(n)) return n > 0 ? n - 1 : 0;
  return static_cast<int32_t>(clock);
}

int32_t loopframe(uint32_t ticks, int32_t n) {
  // A track without frames would divide by zero: it stands on frame 0.
  if (n <= 0) return 0;
  return static_cast<int32_t>(ticks % static_cast<uint32_t>(n));
}

int32_t swingweight(float clock) {
  // 0.05 is the float32 0.05000000074505806; the product of two floats is exact in double.
  const double phase = double(clock) * double(0.05f);
  return static_cast<int32_t>(std::sin(phase) * 110.0 + 128.0);
}

bool balleoffset(uint16_t p, uint16_t r, int32_t& offset) {
  // offset = slope x R + start, in signed 32-bit arithmetic (R is at most 65535).
  struct ballerow {
    uint16_t pos;
    int32_t slope;
    int32_t start;
  };
  static constexpr ballerow rows[] = {
      {5, 4, -256}, {6, -4, 0}, {7, -4, 256}, {8, 4, 0}, {9, 4, -256}, {10, -4, 0},
  };
  for (const ballerow& b : rows) {
    if (b.pos == p) {
      offset = b.slope * int32_t(r) + b.start;
      return true;
    }
  }
  return false;
}
