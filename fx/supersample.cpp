// supersample: spreading a frame over its supersampled copy and the box filter back.
#include "fx/supersample.h"

namespace {

// n is a template argument so that the divisions by n * n are by a compile-time constant. Row y of
// frame depends only on big's rows y * n to y * n + n - 1.
template <int32_t n>
void boxdown(const uint32_t* big, uint32_t* frame, int32_t width, int32_t row0, int32_t row1) {
  const int64_t bigwidth = int64_t(width) * n;
  constexpr uint32_t half = n * n / 2;
  for (int32_t y = row0; y < row1; y++) {
    const uint32_t* block = big + int64_t(y) * n * bigwidth;
    uint32_t* out = frame + int64_t(y) * width;
    for (int32_t x = 0; x < width; x++, block += n) {
      // Two bytes a lane: the even bytes' sums and the odd bytes' sums never carry into each other
      // (at most 16 x 255).
      uint32_t even[2] = {0, 0};
      for (int32_t j = 0; j < n; j++) {
        const uint32_t* row = block + j * bigwidth;
        for (int32_t i = 0; i < n; i++) {
          even[0] += row[i] & 0x00FF00FFu;
          even[1] += (row[i] >> 8) & 0x00FF00FFu;
        }
      }
      // Half the divisor is added once the sums are apart: for n = 2, bytes summing to 6 give (6 +
      // 2) / 4 = 2. The largest case, n = 4 with every byte 255, gives (4080 + 8) / 16 = 255, so
      // each mean fits its byte without a mask.
      const uint32_t b0 = ((even[0] & 0xFFFFu) + half) / (n * n), b2 = ((even[0] >> 16) + half) / (n * n);
      const uint32_t b1 = ((even[1] & 0xFFFFu) + half) / (n * n), b3 = ((even[1] >> 16) + half) / (n * n);
      out[x] = b0 | b1 << 8 | b2 << 16 | b3 << 24;
    }
  }
}

}  // namespace

void spreadsized(const uint32_t* frame, uint32_t* big, int32_t width, int32_t n, int32_t row0, int32_t row1) {
  const int64_t bigwidth = int64_t(width) * n;
  for (int32_t y = row0; y < row1; y++) {
    const uint32_t* in = frame + int64_t(y) * width;
    uint32_t* first = big + int64_t(y) * n * bigwidth;
    for (int32_t x = 0; x < width; x++)
      for (int32_t i = 0; i < n; i++) first[int64_t(x) * n + i] = in[x];
    // The block's top row must be complete first, as it is the source of the n - 1 copies below
    // it.
    for (int32_t j = 1; j < n; j++)
      for (int64_t k = 0; k < bigwidth; k++) first[j * bigwidth + k] = first[k];
  }
}

void boxdownsized(const uint32_t* big, uint32_t* frame, int32_t width, int32_t n, int32_t row0, int32_t row1) {
  switch (n) {
    case 2: boxdown<2>(big, frame, width, row0, row1); break;
    case 3: boxdown<3>(big, frame, width, row0, row1); break;
    case 4: boxdown<4>(big, frame, width, row0, row1); break;
    // Another n, 1 included, leaves frame untouched.
    default: break;
  }
}
