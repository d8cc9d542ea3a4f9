// display: the emulated adapter's scan-out: its mode, and its memory read as 0x00RRGGBB pixels.
#include "pc/display.h"

#include <array>
#include <cstring>

#include "pc/memory.h"
#include "pc/ports.h"

namespace {

pcdisplaystate state{pcdisplaytext, 0x03, 640, 400, 0};

// A 6-bit DAC entry as 8-bit intensities: c * 255 / 63 per component.
void dacrgb(std::array<uint32_t, 256>& out) {
  const std::array<uint8_t, 768>& dac = pcdac();
  for (int i = 0; i < 256; ++i) {
    // Integer division truncates: 63 gives 255, 32 gives 8160 / 63 = 129. Entries must stay within
    // 0..63, since a larger one would pass 8 bits and run into the neighbouring colour in the
    // packed pixel.
    uint32_t r = dac[3 * i] * 255u / 63u;
    uint32_t g = dac[3 * i + 1] * 255u / 63u;
    uint32_t b = dac[3 * i + 2] * 255u / 63u;
    out[i] = r << 16 | g << 8 | b;
  }
}

// 5- and 6-bit fields widened to 8 bits by repeating their top bits.
constexpr uint32_t widen5(uint32_t v) { return v << 3 | v >> 2; }
// The repeated bits make full intensity reach 255: 63 gives 252 | 3 = 255, and 0 stays 0.
constexpr uint32_t widen6(uint32_t v) { return v << 2 | v >> 4; }

}  // namespace

const pcdisplaystate& pcdisplay() { return state; }
void pcdisplayset(const pcdisplaystate& s) { state = s; }

int32_t pcdisplayrgb(std::span<uint32_t> out) {
  int32_t n = state.width * state.height;
  // Testing n <= 0 first keeps the size_t cast from turning a negative count into a huge one. A
  // larger out is accepted, and its tail stays untouched.
  if (n <= 0 || n > pcdisplaymaxpixels || out.size() < size_t(n)) return 0;
  uint32_t* dst = out.data();
  // Black still counts as a picture, so n is returned. The initial text state has bpp 0 and is
  // answered here, before the switch on depth.
  if (state.kind == pcdisplaytext || state.bpp == 4) {
    std::memset(dst, 0, size_t(n) * 4);
    return n;
  }
  const uint8_t* src = state.kind == pcdisplayvga ? pcresolve(pcvgawindow, pcvgawindowsize) : pcvideomemory();
  switch (state.bpp) {
    case 8: {
      // Built afresh on each call, so DAC changes show in the next picture.
      std::array<uint32_t, 256> palette;
      dacrgb(palette);
      for (int32_t i = 0; i < n; ++i) dst[i] = palette[src[i]];
      break;
    }
    case 15:
      for (int32_t i = 0; i < n; ++i) {
        // Low byte first; bit 15 is masked away. 0x7C00 gives 31 in the top field, so the pixel is
        // 0xFF0000.
        uint32_t v = src[2 * i] | src[2 * i + 1] << 8;
        dst[i] = widen5(v >> 10 & 31) << 16 | widen5(v >> 5 & 31) << 8 | widen5(v & 31);
      }
      break;
    case 16:
      for (int32_t i = 0; i < n; ++i) {
        uint32_t v = src[2 * i] | src[2 * i + 1] << 8;
        dst[i] = widen5(v >> 11) << 16 | widen6(v >> 5 & 63) << 8 | widen5(v & 31);
      }
      break;
    case 24:
      for (int32_t i = 0; i < n; ++i) dst[i] = src[3 * i + 2] << 16 | src[3 * i + 1] << 8 | src[3 * i];
      break;
    case 32:
      for (int32_t i = 0; i < n; ++i) {
        uint32_t v;
        // memcpy reads the pixel without needing src to be aligned for 32-bit access.
        std::memcpy(&v, src + 4 * i, 4);
        dst[i] = v & 0xFFFFFF;
      }
      break;
    default:
      std::memset(dst, 0, size_t(n) * 4);
      break;
  }
  return n;
}
