// effects: crossfade, smear, addsat, mulmask and overlaypic, each a plain per-pixel loop with an
// SSE2 body four pixels wide in front of it (the compiler vectorises none of them at -O2: byte
// lanes inside 32-bit pixels, possible aliasing), the plain loop taking the last few pixels. Where
// the processor has AVX2 an eight-pixel body (effectswide.cpp) goes first.
//
// The wide bodies are bit-exact with the table-driven loops: multable[w][c] is (w * c) >> 8, the
// high half of the 16-bit product of c << 8 and w, per channel lane; every channel sum here fits
// 16 bits.
#include "fx/effects.h"

#include <algorithm>
#include <cstddef>

#include "fx/effectswide.h"
#include "fx/tables.h"
#include "video/vmode.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#define NORDLYS_FX_SSE2 1
#endif

namespace {

bool processorhasavx2() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_cpu_init();  // this runs during static initialisation, before main
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

constexpr int32_t smearwidth = 320;  // smear and overlaypic: 200 rows of 320 pixels
constexpr int32_t smearheight = 200;
constexpr int32_t smearpixels = smearwidth * smearheight;
constexpr uint32_t channelmask = 0x00FFFFFF;  // blue, green, red; the fourth byte above

int32_t framepixels() { return xres > 0 && yres > 0 ? xres * yres : 0; }

inline uint32_t channel(uint32_t pixel, int shift) { return (pixel >> shift) & 255; }

#if NORDLYS_FX_SSE2
inline __m128i load4(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store4(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
#endif

// One smeared pixel, every neighbour index held inside 0 .. 63,999.
inline uint32_t smearpixel(const uint32_t* source, int32_t k, int32_t offset) {
  auto at = [source](int32_t index) { return source[std::clamp(index, 0, smearpixels - 1)]; };
  const uint32_t right = at(k + offset), up = at(k - smearwidth), down = at(k + smearwidth),
                 left = at(k - offset);
  uint32_t result = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t sum = channel(right, shift) + channel(up, shift) + channel(down, shift) +
                   channel(left, shift);
    result |= (sum >> 2) << shift;
  }
  return result;
}

}  // namespace

bool fxuseavx2 = processorhasavx2();

void crossfade(const uint32_t* a, const uint32_t* b, uint32_t* destination, int32_t count,
               int32_t weight) {
  if (count <= 0) return;
  weight = std::clamp(weight, 0, 255);
  const uint8_t* rowa = multable[weight];        // rows chosen once per call
  const uint8_t* rowb = multable[255 - weight];
  int32_t i = fxuseavx2 ? crossfadeavx2(a, b, destination, count, weight) : 0;
#if NORDLYS_FX_SSE2
  // Channel c unpacked into the high byte of a 16-bit lane is c << 8, and the high half of its
  // product with w is (c * w) >> 8 = multable[w][c]. Lanes b, g, r, fourth take weights (w, w, w, 0),
  // so the fourth byte comes out 0.
  const int16_t wa = int16_t(weight), wb = int16_t(255 - weight);
  const __m128i weighta = _mm_set_epi16(0, wa, wa, wa, 0, wa, wa, wa);
  const __m128i weightb = _mm_set_epi16(0, wb, wb, wb, 0, wb, wb, wb);
  const __m128i zero = _mm_setzero_si128();
  for (; i + 4 <= count; i += 4) {
    const __m128i pa = load4(a + i), pb = load4(b + i);
    const __m128i low = _mm_add_epi16(_mm_mulhi_epu16(_mm_unpacklo_epi8(zero, pa), weighta),
                                      _mm_mulhi_epu16(_mm_unpacklo_epi8(zero, pb), weightb));
    const __m128i high = _mm_add_epi16(_mm_mulhi_epu16(_mm_unpackhi_epi8(zero, pa), weighta),
                                       _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, pb), weightb));
    store4(destination + i, _mm_packus_epi16(low, high));
  }
#endif
  for (; i < count; i++) {
    const uint32_t pa = a[i], pb = b[i];
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      result |= uint32_t(rowa[channel(pa, shift)] + rowb[channel(pb, shift)]) << shift;
    }
    destination[i] = result;
  }
}

void smear(const uint32_t* source, uint32_t* destination, int32_t offset) {
  // Past 64,000 either way every horizontal neighbour is an end pixel; the sum is symmetric in the
  // sign of offset.
  offset = std::clamp(offset, -smearpixels, smearpixels);
  if (offset < 0) offset = -offset;
  // Pixels [reach, smearpixels - reach) have all four neighbours inside; the rest are held.
  const int32_t reach = std::max(offset, smearwidth);
  const int32_t first = std::min(reach, smearpixels);
  const int32_t end = std::max(smearpixels - reach, first);
  auto smearheld = [&](int32_t from, int32_t to) {
    for (int32_t k = from; k < to; k++) {
      destination[k] = (destination[k] & ~channelmask) | smearpixel(source, k, offset);
    }
  };
  smearheld(0, first);
  int32_t k = first + (fxuseavx2 ? smearavx2(source, destination, first, end - first, offset) : 0);
#if NORDLYS_FX_SSE2
  const __m128i zero = _mm_setzero_si128();
  const __m128i keepfourth = _mm_set1_epi32(int32_t(~channelmask));
  const __m128i keepchannels = _mm_set1_epi32(int32_t(channelmask));
  for (; k + 4 <= end; k += 4) {
    const __m128i right = load4(source + k + offset), left = load4(source + k - offset);
    const __m128i up = load4(source + k - smearwidth), down = load4(source + k + smearwidth);
    // Four channel values of at most 255 sum to 1,020: 16-bit lanes hold it.
    const __m128i low = _mm_add_epi16(
        _mm_add_epi16(_mm_unpacklo_epi8(right, zero), _mm_unpacklo_epi8(left, zero)),
        _mm_add_epi16(_mm_unpacklo_epi8(up, zero), _mm_unpacklo_epi8(down, zero)));
    const __m128i high = _mm_add_epi16(
        _mm_add_epi16(_mm_unpackhi_epi8(right, zero), _mm_unpackhi_epi8(left, zero)),
        _mm_add_epi16(_mm_unpackhi_epi8(up, zero), _mm_unpackhi_epi8(down, zero)));
    const __m128i averaged = _mm_packus_epi16(_mm_srli_epi16(low, 2), _mm_srli_epi16(high, 2));
    const __m128i old = load4(destination + k);
    store4(destination + k,
           _mm_or_si128(_mm_and_si128(old, keepfourth), _mm_and_si128(averaged, keepchannels)));
  }
#endif
  for (; k < end; k++) {
    const uint32_t right = source[k + offset], up = source[k - smearwidth],
                   down = source[k + smearwidth], left = source[k - offset];
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      result |= ((channel(right, shift) + channel(up, shift) + channel(down, shift) +
                  channel(left, shift)) >> 2) << shift;
    }
    destination[k] = (destination[k] & ~channelmask) | result;
  }
  smearheld(end, smearpixels);
}

void addsat(const uint32_t* source, uint32_t* destination) {
  // Byte by byte, the fourth byte included. Source and destination may be the same buffer: each
  // byte is read before its own result is written.
  const int32_t count = framepixels();
  int32_t i = fxuseavx2 ? addsatavx2(source, destination, count) : 0;
#if NORDLYS_FX_SSE2
  for (; i + 4 <= count; i += 4) {
    store4(destination + i, _mm_adds_epu8(load4(source + i), load4(destination + i)));
  }
#endif
  for (; i < count; i++) {
    const uint32_t s = source[i], d = destination[i];
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
      const uint32_t sum = channel(s, shift) + channel(d, shift);
      result |= (sum > 255 ? 255 : sum) << shift;
    }
    destination[i] = result;
  }
}

void mulmask(const uint32_t* mask, uint32_t* destination) {
  const int32_t count = framepixels();
  int32_t i = fxuseavx2 ? mulmaskavx2(mask, destination, count) : 0;
#if NORDLYS_FX_SSE2
  // As in crossfade, (c << 8) * m >> 16 = (c * m) >> 8. The fourth byte's lane is multiplied by 256,
  // which gives it back unchanged.
  const __m128i zero = _mm_setzero_si128();
  const __m128i blue = _mm_set1_epi32(255);
  const __m128i fourthby256 = _mm_set1_epi32(256 << 16);
  for (; i + 4 <= count; i += 4) {
    // Per pixel, 16-bit lanes (m, m) and (m, 256), interleaved: (m, m, m, 256) for each pixel.
    const __m128i m = _mm_and_si128(load4(mask + i), blue);
    const __m128i lowpair = _mm_or_si128(m, _mm_slli_epi32(m, 16));
    const __m128i highpair = _mm_or_si128(m, fourthby256);
    const __m128i mlow = _mm_unpacklo_epi32(lowpair, highpair);
    const __m128i mhigh = _mm_unpackhi_epi32(lowpair, highpair);
    const __m128i d = load4(destination + i);
    const __m128i low = _mm_mulhi_epu16(_mm_unpacklo_epi8(zero, d), mlow);
    const __m128i high = _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, d), mhigh);
    store4(destination + i, _mm_packus_epi16(low, high));
  }
#endif
  for (; i < count; i++) {
    const uint32_t m = mask[i] & 255, d = destination[i];
    uint32_t result = d & ~channelmask;
    for (int shift = 0; shift < 24; shift += 8) result |= ((channel(d, shift) * m) >> 8) << shift;
    destination[i] = result;
  }
}

void overlaypic(const uint32_t* picture, uint32_t* destination, int32_t offset) {
  // Columns x with 0 < x + offset < 320; empty once the offset is 320 or more either way.
  if (offset >= smearwidth || offset <= -smearwidth) return;
  const int32_t firstx = std::max(0, 1 - offset);
  const int32_t endx = std::min(smearwidth, smearwidth - offset);
#if NORDLYS_FX_SSE2
  const __m128i zero = _mm_setzero_si128();
  const __m128i fourthset = _mm_set1_epi32(int32_t(~channelmask));
  const __m128i keepchannels = _mm_set1_epi32(int32_t(channelmask));
#endif
  const int32_t width = endx - firstx;
  for (int32_t y = 0; y < smearheight; y++) {
    // from[n] is picture column firstx + offset + n (at least column 1), to[n] destination column
    // firstx + n, both in row y.
    const uint32_t* from = picture + (y * smearwidth + firstx + offset);
    uint32_t* to = destination + (y * smearwidth + firstx);
    int32_t n = fxuseavx2 ? overlayavx2(from, to, width) : 0;
#if NORDLYS_FX_SSE2
    for (; n + 4 <= width; n += 4) {
      const __m128i p = load4(from + n);
      // A lane is opaque when none of its three channel bytes is zero (the fourth is forced on).
      const __m128i zerobytes = _mm_cmpeq_epi8(_mm_or_si128(p, fourthset), zero);
      const __m128i opaque = _mm_and_si128(_mm_cmpeq_epi32(zerobytes, zero), keepchannels);
      const __m128i old = load4(to + n);
      store4(to + n, _mm_or_si128(_mm_andnot_si128(opaque, old), _mm_and_si128(p, opaque)));
    }
#endif
    for (; n < width; n++) {
      const uint32_t p = from[n];
      if (channel(p, 0) != 0 && channel(p, 8) != 0 && channel(p, 16) != 0) {
        to[n] = (to[n] & ~channelmask) | (p & channelmask);
      }
    }
  }
}
