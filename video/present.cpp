// present: pixel doubling and the conversions from 0x00RRGGBB frames into display memory; the
// conversions run 8 or 16 pixels a step with SSE2 (SSSE3 for grey and 24 bits when the CPU has it)
// and finish the last pixels one by one with the same formulas.
#include "video/present.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif

#include "host/host.h"
#include "pc/memory.h"
#include "host/workers.h"
#include "video/vmode.h"

namespace {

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
static inline uint8_t greyof(uint32_t p) { return uint8_t(((p & 0xFF) + (p >> 8 & 0xFF) + (p >> 16 & 0xFF)) >> 2); }
static inline uint16_t rgb15of(uint32_t p) { return uint16_t((p >> 9 & 0x7C00) | (p >> 6 & 0x03E0) | (p >> 3 & 0x001F)); }
static inline uint16_t rgb16of(uint32_t p) { return uint16_t((p >> 8 & 0xF800) | (p >> 5 & 0x07E0) | (p >> 3 & 0x001F)); }

#if defined(__SSE2__)
// Four pixels at a time in 32-bit lanes. Grey: with x = p & 0x00FF00FF, x + (x >> 16) holds b + r in
// its low half; adding g gives the sum in bits 0..9 (r's copy sits at bit 16 and up, masked after
// the shift).
static inline __m128i greylanes(__m128i v) {
  const __m128i br = _mm_set1_epi32(0x00FF00FF), low = _mm_set1_epi32(0xFF);
  __m128i x = _mm_and_si128(v, br);
  __m128i g = _mm_and_si128(_mm_srli_epi32(v, 8), low);
  __m128i sum = _mm_add_epi32(_mm_add_epi32(x, _mm_srli_epi32(x, 16)), g);
  return _mm_and_si128(_mm_srli_epi32(sum, 2), low);
}
static inline __m128i load4(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
#endif

#if defined(__x86_64__) || defined(__i386__)
// Sixteen pixels a step: pmaddubsw with weights 1, 1, 1, 0 gives b + g and r per pixel, phaddw adds
// the pair, so each 16-bit lane holds r + g + b (at most 765) for one pixel.
__attribute__((target("ssse3"))) static int32_t convertgreyssse3(const uint32_t* src, uint8_t* dst, int32_t n) {
  const __m128i weights = _mm_set1_epi32(0x00010101);
  int32_t i = 0;
  for (; i + 16 <= n; i += 16) {
    __m128i s0 = _mm_hadd_epi16(_mm_maddubs_epi16(load4(src + i), weights), _mm_maddubs_epi16(load4(src + i + 4), weights));
    __m128i s1 = _mm_hadd_epi16(_mm_maddubs_epi16(load4(src + i + 8), weights), _mm_maddubs_epi16(load4(src + i + 12), weights));
    __m128i grey = _mm_packus_epi16(_mm_srli_epi16(s0, 2), _mm_srli_epi16(s1, 2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), grey);
  }
  return i;
}
static const bool hasssse3 = __builtin_cpu_supports("ssse3");
#endif

void convertgrey(const uint32_t* src, uint8_t* dst, int32_t n) {
  int32_t i = 0;
#if defined(__x86_64__) || defined(__i386__)
  if (hasssse3) i = convertgreyssse3(src, dst, n);
#endif
#if defined(__SSE2__)
  for (; i + 16 <= n; i += 16) {
    __m128i lo = _mm_packs_epi32(greylanes(load4(src + i)), greylanes(load4(src + i + 4)));
    __m128i hi = _mm_packs_epi32(greylanes(load4(src + i + 8)), greylanes(load4(src + i + 12)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
  }
#endif
  for (; i < n; ++i) dst[i] = greyof(src[i]);
}

#if defined(__SSE2__)
// Eight pixels split into 16-bit lanes: gb holds g << 8 | b, ar holds the fourth byte << 8 | r
// (sign extension keeps the signed packs exact).
static inline void splitlanes(const uint32_t* p, __m128i& gb, __m128i& ar) {
  __m128i a = load4(p), b = load4(p + 4);
  gb = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16), _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
  ar = _mm_packs_epi32(_mm_srai_epi32(a, 16), _mm_srai_epi32(b, 16));
}
#endif

void convert15(const uint32_t* src, uint16_t* dst, int32_t n) {
  int32_t i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= n; i += 8) {
    __m128i gb, ar;
    splitlanes(src + i, gb, ar);
    __m128i r = _mm_and_si128(_mm_slli_epi16(ar, 7), _mm_set1_epi16(0x7C00));    // r >> 3 << 10
    __m128i g = _mm_and_si128(_mm_srli_epi16(gb, 6), _mm_set1_epi16(0x03E0));    // g >> 3 << 5
    __m128i b = _mm_srli_epi16(_mm_slli_epi16(gb, 8), 11);                       // b >> 3
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(_mm_or_si128(r, g), b));
  }
#endif
  for (; i < n; ++i) dst[i] = rgb15of(src[i]);
}

void convert16(const uint32_t* src, uint16_t* dst, int32_t n) {
  int32_t i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= n; i += 8) {
    __m128i gb, ar;
    splitlanes(src + i, gb, ar);
    __m128i r = _mm_and_si128(_mm_slli_epi16(ar, 8), _mm_set1_epi16(int16_t(0xF800)));  // r >> 3 << 11
    __m128i g = _mm_and_si128(_mm_srli_epi16(gb, 5), _mm_set1_epi16(0x07E0));            // g >> 2 << 5
    __m128i b = _mm_srli_epi16(_mm_slli_epi16(gb, 8), 11);                               // b >> 3
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_or_si128(_mm_or_si128(r, g), b));
  }
#endif
  for (; i < n; ++i) dst[i] = rgb16of(src[i]);
}

#if defined(__x86_64__) || defined(__i386__)
// Sixteen pixels into 48 bytes: each group of four drops its fourth bytes (pshufb), and the four
// 12-byte groups are stitched into three 16-byte stores.
__attribute__((target("ssse3"))) static int32_t convert24ssse3(const uint32_t* src, uint8_t* dst, int32_t n) {
  const __m128i pack = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
  int32_t i = 0;
  for (; i + 16 <= n; i += 16, dst += 48) {
    __m128i a = _mm_shuffle_epi8(load4(src + i), pack);
    __m128i b = _mm_shuffle_epi8(load4(src + i + 4), pack);
    __m128i c = _mm_shuffle_epi8(load4(src + i + 8), pack);
    __m128i d = _mm_shuffle_epi8(load4(src + i + 12), pack);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), _mm_or_si128(a, _mm_slli_si128(b, 12)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 16), _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 32), _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
  }
  return i;
}
#endif

// Four pixels B,G,R packed into three 32-bit words (12 bytes) per step; the tail pixels go byte by
// byte, so nothing is written past byte 3n.
void convert24(const uint32_t* src, uint8_t* dst, int32_t n) {
  int32_t i = 0;
#if defined(__x86_64__) || defined(__i386__)
  if (hasssse3) {
    i = convert24ssse3(src, dst, n);
    dst += 3 * i;
  }
#endif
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
  // Row bands: each source row makes its own two destination rows.
  const int32_t bands =
      workerthreads() > 1 ? std::clamp(int32_t(int64_t(xres) * yres / 65536), 1, std::min(workerthreads() * 2, yres)) : 1;
  runworkers(bands, [&](int32_t band) {
    int32_t first, end;
    bandrange(band, bands, yres, first, end);
    doublepixels(source + size_t(first) * xres, destination + size_t(2 * first) * (2 * xres), xres,
                 end - first);
  });
}

void convertpixels(const uint32_t* src, uint8_t* dst, int32_t n, int32_t depth) {
  if (n <= 0) return;
  const int32_t bytes = bytesperpixel(depth);
  if (bytes == 0) return;
  // Bands of whole 16-pixel groups (the grey and 24-bit kernels take pixels in pairs), the last
  // band taking the rest; each band writes only its own pixels' bytes.
  const int32_t groups = (n + 15) / 16;
  // At least 4096 groups (65,536 pixels) a band: the show's small frames convert in one.
  const int32_t bands = workerthreads() > 1 ? std::min(workerthreads() * 2, std::max(1, groups / 4096)) : 1;
  runworkers(bands, [&](int32_t band) {
    int32_t firstgroup, endgroup;
    bandrange(band, bands, groups, firstgroup, endgroup);
    const int32_t first = firstgroup * 16, count = std::min(n, endgroup * 16) - first;
    if (count <= 0) return;
    uint8_t* out = dst + size_t(first) * size_t(bytes);
    switch (depth) {
      case 8: convertgrey(src + first, out, count); break;
      case 15: convert15(src + first, reinterpret_cast<uint16_t*>(out), count); break;
      case 16: convert16(src + first, reinterpret_cast<uint16_t*>(out), count); break;
      case 24: convert24(src + first, out, count); break;
      default: convert32(src + first, reinterpret_cast<uint32_t*>(out), count); break;
    }
  });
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
    if (uint8_t* vga = pcresolve(pcvgawindow, uint32_t(n))) convertpixels(source, vga, n, 8);
  } else if (bpp == 8) {
    if (uint8_t* fb = displaymemory(bytes)) convertpixels(source, fb, n, 8);
  }
  uint8_t* fb = bpp == 8 || bytes == 0 ? nullptr : displaymemory(bytes);
  if (!fb) return;
  convertpixels(source, fb, n, bpp);
}

bool presentdirect = false;

void showframe(const uint32_t* frame) {
  // A fast-forward's skipped picture: the present only moves the clock on.
  if (!hostpicturewanted()) {
    hostpresent();
    return;
  }
  if (presentdirect) {
    hostpresentframe(frame, xres, yres);
    return;
  }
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
