// rescale: bilinear resampling in 8-bit fixed point (fractions in the low 8 bits of fx and fy).
#include "image/rescale.h"

#include <algorithm>
#include <cstddef>

namespace {

// One channel at bit position shift of the four neighbours, blended with weights 255 - w and w
// (sum 255, not 256) and shifted by 16: the products stay below 65,025 * 255, well inside 32 bits.
inline uint32_t blendchannel(uint32_t p00, uint32_t p01, uint32_t p10, uint32_t p11, int shift,
                             uint32_t wx, uint32_t wy) {
  uint32_t c00 = (p00 >> shift) & 255, c01 = (p01 >> shift) & 255;
  uint32_t c10 = (p10 >> shift) & 255, c11 = (p11 >> shift) & 255;
  uint32_t top = c00 * (255 - wx) + c01 * wx;
  uint32_t bottom = c10 * (255 - wx) + c11 * wx;
  return ((top * (255 - wy) + bottom * wy) >> 16) & 255;
}

}  // namespace

void rescalepic(const uint32_t* source, uint32_t* destination, int32_t sw, int32_t sh, int32_t dw,
                int32_t dh) {
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  const int32_t stepx = (sw * 256) / dw;
  const int32_t stepy = (sh * 256) / dh;
  // (d - 1) * step < s * 256, so row and col never pass the last source row and column; only the
  // neighbours below and to the right can, and those are held inside the picture.
  const size_t lastpixel = static_cast<size_t>(sw) * sh - 1;

  int32_t fy = 0;
  for (int32_t y = 0; y < dh; y++, fy += stepy) {
    const int32_t row = fy >> 8;
    const uint32_t wy = fy & 255;
    const int32_t rowbelow = std::min(row + 1, sh - 1);  // enlarging: the last row stands in below
    uint32_t* out = destination + static_cast<size_t>(y) * dw;
    int32_t fx = 0;
    for (int32_t x = 0; x < dw; x++, fx += stepx) {
      const int32_t col = fx >> 8;
      const uint32_t wx = fx & 255;
      const size_t i = static_cast<size_t>(row) * sw + col;
      const size_t j = static_cast<size_t>(rowbelow) * sw + col;
      // The right-hand neighbour is the next pixel in memory, but never past the last one.
      const uint32_t p00 = source[i], p01 = source[std::min(i + 1, lastpixel)];
      const uint32_t p10 = source[j], p11 = source[std::min(j + 1, lastpixel)];
      out[x] = blendchannel(p00, p01, p10, p11, 16, wx, wy) << 16 |
               blendchannel(p00, p01, p10, p11, 8, wx, wy) << 8 |
               blendchannel(p00, p01, p10, p11, 0, wx, wy);
    }
  }
}
