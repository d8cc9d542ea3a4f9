// present: pixel doubling and the conversions from 0x00RRGGBB frames into display memory.
#include "video/present.h"

#include <cstring>

#include "pc/host.h"
#include "pc/memory.h"
#include "video/vmode.h"

namespace {

inline uint32_t load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

}  // namespace

int32_t bytesperpixel(int32_t depth) {
  switch (depth) {
    case 8: return 1;
    case 15:
    case 16: return 2;
    case 24: return 3;
    case 32: return 4;
    default: return 0;
  }
}

// Each source row is written twice as wide into row 2r, then row 2r is copied to row 2r + 1.
void doublepixels(const uint32_t* source, uint32_t* destination, int32_t width, int32_t height) {
  for (int32_t r = 0; r < height; ++r) {
    const uint32_t* src = source + size_t(r) * width;
    uint32_t* even = destination + size_t(2 * r) * (2 * width);
    for (int32_t c = 0; c < width; ++c) {
      uint32_t p = src[c];
      even[2 * c] = p;
      even[2 * c + 1] = p;
    }
    std::memcpy(even + 2 * width, even, size_t(2 * width) * 4);
  }
}

// r + g + b is at most 765, so the grey level is at most 191.
void convertgrey(const uint32_t* src, uint8_t* dst, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    uint32_t p = src[i];
    dst[i] = uint8_t(((p & 0xFF) + (p >> 8 & 0xFF) + (p >> 16 & 0xFF)) >> 2);
  }
}

void convert15(const uint32_t* src, uint16_t* dst, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    uint32_t p = src[i];
    dst[i] = uint16_t((p >> 9 & 0x7C00) | (p >> 6 & 0x03E0) | (p >> 3 & 0x001F));
  }
}

void convert16(const uint32_t* src, uint16_t* dst, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    uint32_t p = src[i];
    dst[i] = uint16_t((p >> 8 & 0xF800) | (p >> 5 & 0x07E0) | (p >> 3 & 0x001F));
  }
}

// Four pixels B,G,R packed into three 32-bit words (12 bytes) per step; the tail pixels go byte by
// byte, so nothing is written past byte 3n.
void convert24(const uint32_t* src, uint8_t* dst, int32_t n) {
  int32_t i = 0;
  for (; i + 4 <= n; i += 4, dst += 12) {
    uint32_t a = src[i] & 0xFFFFFF, b = src[i + 1] & 0xFFFFFF;
    uint32_t c = src[i + 2] & 0xFFFFFF, d = src[i + 3] & 0xFFFFFF;
    store32(dst, a | b << 24);
    store32(dst + 4, b >> 8 | c << 16);
    store32(dst + 8, c >> 16 | d << 8);
  }
  for (; i < n; ++i, dst += 3) {
    uint32_t p = src[i];
    dst[0] = uint8_t(p);
    dst[1] = uint8_t(p >> 8);
    dst[2] = uint8_t(p >> 16);
  }
}

void convert32(const uint32_t* src, uint32_t* dst, int32_t n) { std::memcpy(dst, src, size_t(n) * 4); }

void doubleframe(const uint32_t* source, uint32_t* destination) {
  if (!source || !destination || xres <= 0 || yres <= 0) return;
  doublepixels(source, destination, xres, yres);
}

// Framebuffer 0 is none (a failed vbesetmode): linear 0 is the interrupt table, never display memory.
static uint8_t* displaymemory(uint32_t bytes) { return framebuffer == 0 ? nullptr : pcresolve(framebuffer, bytes); }

void convertframe(const uint32_t* source) {
  if (!source || screenxres <= 0 || screenyres <= 0) return;
  int64_t pixels = int64_t(screenxres) * screenyres;
  if (pixels > int64_t(pcvideomemmax)) return;
  int32_t n = int32_t(pixels);
  uint32_t bytes = uint32_t(n) * uint32_t(bytesperpixel(bpp));
  if (mode == 0x13) {
    if (uint8_t* vga = pcresolve(pcvgawindow, uint32_t(n))) convertgrey(source, vga, n);
  } else if (bpp == 8) {
    if (uint8_t* fb = displaymemory(bytes)) convertgrey(source, fb, n);
  }
  uint8_t* fb = bpp == 8 || bytes == 0 ? nullptr : displaymemory(bytes);
  if (!fb) return;
  switch (bpp) {
    case 15: convert15(source, reinterpret_cast<uint16_t*>(fb), n); break;
    case 16: convert16(source, reinterpret_cast<uint16_t*>(fb), n); break;
    case 24: convert24(source, fb, n); break;
    case 32: convert32(source, reinterpret_cast<uint32_t*>(fb), n); break;
    default: break;
  }
}

void showframe(const uint32_t* frame) {
  const uint32_t* source = frame;
  if (pixeldoubling == 1) {
    if (bpp == 32) {
      // At 32 bits the doubled frame is the display's own format: straight into display memory.
      uint32_t bytes = uint32_t(screenxres) * uint32_t(screenyres) * 4;
      if (uint8_t* fb = displaymemory(bytes)) doubleframe(frame, reinterpret_cast<uint32_t*>(fb));
      hostpresent();
      return;
    }
    doubleframe(frame, doublingbuffer);
    source = doublingbuffer;
  }
  convertframe(source);
  hostpresent();
}
