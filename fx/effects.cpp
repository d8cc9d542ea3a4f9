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
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fx/effectswide.h"
#include "fx/tables.h"
#include "host/workers.h"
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
constexpr uint32_t channelmask = 0x00FFFFFF;  // blue, green, red; the fourth byte above

int32_t framepixels() { return xres > 0 && yres > 0 ? xres * yres : 0; }

inline uint32_t channel(uint32_t pixel, int shift) { return (pixel >> shift) & 255; }

#if NORDLYS_FX_SSE2
inline __m128i load4(const uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store4(uint32_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
#endif

// One smeared pixel, every neighbour index held inside 0 .. n - 1.
inline uint32_t smearpixel(const uint32_t* source, int32_t k, int32_t stride, int32_t n, int32_t offset) {
  auto at = [source, n](int64_t index) { return source[std::clamp<int64_t>(index, 0, n - 1)]; };
  const uint32_t right = at(int64_t{k} + offset), up = at(int64_t{k} - stride),
                 down = at(int64_t{k} + stride), left = at(int64_t{k} - offset);
  uint32_t result = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t sum = channel(right, shift) + channel(up, shift) + channel(down, shift) +
                   channel(left, shift);
    result |= (sum >> 2) << shift;
  }
  return result;
}

// The kernels: one run of pixels each (count pixels, or the rows and pixels given).

void crossfaderun(const uint32_t* a, const uint32_t* b, uint32_t* destination, int32_t count,
                  int32_t weight, bool streaming = false) {
  if (count <= 0) return;
  if (streaming && fxuseavx2) {
    // Plain stores up to the first 32-byte boundary of the destination, streaming ones from there.
    const int32_t head = std::min(count, int32_t((32 - (reinterpret_cast<uintptr_t>(destination) & 31)) & 31) / 4);
    crossfaderun(a, b, destination, head, weight);
    const int32_t body = head + crossfadestreamavx2(a + head, b + head, destination + head, count - head, weight);
    crossfaderun(a + body, b + body, destination + body, count - body, weight);
    return;
  }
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

// Pixels from .. to - 1 of a smear over n pixels, rows stride apart, offset already in 0 .. n.
void smearrun(const uint32_t* source, uint32_t* destination, int32_t stride, int32_t n,
              int32_t offset, int32_t from, int32_t to) {
  // Pixels [reach, n - reach) have all four neighbours inside; the rest are held.
  const int32_t reach = std::max(offset, stride);
  const int32_t inner = std::min(reach, n);
  const int32_t outer = std::max(n - reach, inner);
  auto smearheld = [&](int32_t a, int32_t b) {
    for (int32_t k = a; k < b; k++) {
      destination[k] = (destination[k] & ~channelmask) | smearpixel(source, k, stride, n, offset);
    }
  };
  const int32_t first = std::clamp(inner, from, to), end = std::clamp(outer, first, to);
  smearheld(from, first);
  int32_t k = first + (fxuseavx2 ? smearavx2(source, destination, first, end - first, offset, stride) : 0);
#if NORDLYS_FX_SSE2
  const __m128i zero = _mm_setzero_si128();
  const __m128i keepfourth = _mm_set1_epi32(int32_t(~channelmask));
  const __m128i keepchannels = _mm_set1_epi32(int32_t(channelmask));
  for (; k + 4 <= end; k += 4) {
    const __m128i right = load4(source + k + offset), left = load4(source + k - offset);
    const __m128i up = load4(source + k - stride), down = load4(source + k + stride);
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
    const uint32_t right = source[k + offset], up = source[k - stride],
                   down = source[k + stride], left = source[k - offset];
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
      result |= ((channel(right, shift) + channel(up, shift) + channel(down, shift) +
                  channel(left, shift)) >> 2) << shift;
    }
    destination[k] = (destination[k] & ~channelmask) | result;
  }
  smearheld(end, to);
}

void addsatrun(const uint32_t* source, uint32_t* destination, int32_t count) {
  // Byte by byte, the fourth byte included. Source and destination may be the same buffer: each
  // byte is read before its own result is written.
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

void mulmaskrun(const uint32_t* mask, uint32_t* destination, int32_t count) {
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

// Rows firsty .. endy - 1 of an overlay of width-wide pictures, rows stride apart.
void overlayrun(const uint32_t* picture, uint32_t* destination, int32_t width, int32_t stride,
                int32_t offset, int32_t firsty, int32_t endy) {
  // Columns x with 0 < x + offset < width; empty once the offset is width or more either way.
  if (offset >= width || offset <= -width) return;
  const int32_t firstx = std::max(0, 1 - offset);
  const int32_t endx = std::min(width, width - offset);
#if NORDLYS_FX_SSE2
  const __m128i zero = _mm_setzero_si128();
  const __m128i fourthset = _mm_set1_epi32(int32_t(~channelmask));
  const __m128i keepchannels = _mm_set1_epi32(int32_t(channelmask));
#endif
  const int32_t columns = endx - firstx;
  for (int32_t y = firsty; y < endy; y++) {
    // from[n] is picture column firstx + offset + n (at least column 1), to[n] destination column
    // firstx + n, both in row y.
    const uint32_t* from = picture + (int64_t{y} * stride + firstx + offset);
    uint32_t* to = destination + (int64_t{y} * stride + firstx);
    int32_t n = fxuseavx2 ? overlayavx2(from, to, columns) : 0;
#if NORDLYS_FX_SSE2
    for (; n + 4 <= columns; n += 4) {
      const __m128i p = load4(from + n);
      // A lane is opaque when none of its three channel bytes is zero (the fourth is forced on).
      const __m128i zerobytes = _mm_cmpeq_epi8(_mm_or_si128(p, fourthset), zero);
      const __m128i opaque = _mm_and_si128(_mm_cmpeq_epi32(zerobytes, zero), keepchannels);
      const __m128i old = load4(to + n);
      store4(to + n, _mm_or_si128(_mm_andnot_si128(opaque, old), _mm_and_si128(p, opaque)));
    }
#endif
    for (; n < columns; n++) {
      const uint32_t p = from[n];
      if (channel(p, 0) != 0 && channel(p, 8) != 0 && channel(p, 16) != 0) {
        to[n] = (to[n] & ~channelmask) | (p & channelmask);
      }
    }
  }
}

// Bands for a frame of height rows of width pixels: one with one thread, else two a thread, each
// of at least 65,536 pixels (a smaller pass is over before the pool would be awake: the show's
// 320 x 200 passes run in one).
int32_t passbands(int32_t width, int32_t height) {
  const int32_t threads = workerthreads();
  if (threads <= 1 || height <= 1) return 1;
  const int64_t bypixels = int64_t(width) * height / 65536;
  return static_cast<int32_t>(std::clamp<int64_t>(std::min<int64_t>(threads * 2, height), 1, std::max<int64_t>(bypixels, 1)));
}

// Runs kernel(first, count) over the rows of each band: one run per band when the rows are
// contiguous (stride = width), else one per row.
template <typename rowfn>
void inbands(int32_t width, int32_t height, int32_t stride, rowfn&& kernel) {
  if (width <= 0 || height <= 0) return;
  const int32_t bands = passbands(width, height);
  runworkers(bands, [&](int32_t band) {
    int32_t firsty, endy;
    bandrange(band, bands, height, firsty, endy);
    if (stride == width) {
      kernel(firsty * stride, (endy - firsty) * width);
    } else {
      for (int32_t y = firsty; y < endy; y++) kernel(y * stride, width);
    }
  });
}

}  // namespace

bool fxuseavx2 = processorhasavx2();

void crossfadeframe(const uint32_t* a, const uint32_t* b, uint32_t* destination, int32_t width,
                    int32_t height, int32_t stride, int32_t weight) {
  weight = std::clamp(weight, 0, 255);
  inbands(width, height, stride, [&](int32_t first, int32_t count) {
    crossfaderun(a + first, b + first, destination + first, count, weight);
  });
}

void addsatframe(const uint32_t* source, uint32_t* destination, int32_t width, int32_t height,
                 int32_t stride) {
  inbands(width, height, stride,
          [&](int32_t first, int32_t count) { addsatrun(source + first, destination + first, count); });
}

void mulmaskframe(const uint32_t* mask, uint32_t* destination, int32_t width, int32_t height,
                  int32_t stride) {
  inbands(width, height, stride,
          [&](int32_t first, int32_t count) { mulmaskrun(mask + first, destination + first, count); });
}

void smearframe(const uint32_t* source, uint32_t* destination, int32_t width, int32_t height,
                int32_t stride, int32_t offset) {
  if (width <= 0 || height <= 0 || stride < width) return;
  const int64_t n64 = int64_t{height - 1} * stride + width;
  if (n64 > INT32_MAX) return;
  const int32_t n = static_cast<int32_t>(n64);
  // Past n either way every horizontal neighbour is an end pixel; the sum is symmetric in the
  // sign of offset.
  offset = std::clamp(offset, -n, n);
  if (offset < 0) offset = -offset;
  // Each band reads the source only, so neighbours across band edges are the source's pixels.
  inbands(width, height, stride, [&](int32_t first, int32_t count) {
    smearrun(source, destination, stride, n, offset, first, first + count);
  });
}

void overlayframe(const uint32_t* picture, uint32_t* destination, int32_t width, int32_t height,
                  int32_t stride, int32_t offset) {
  if (width <= 0 || height <= 0) return;
  const int32_t bands = passbands(width, height);
  runworkers(bands, [&](int32_t band) {
    int32_t firsty, endy;
    bandrange(band, bands, height, firsty, endy);
    overlayrun(picture, destination, width, stride, offset, firsty, endy);
  });
}

void flowlookupframe(const uint8_t* heights, const uint8_t* rows, const float* sines,
                     const uint32_t* texture, uint32_t* destination, int32_t width, int32_t height,
                     int32_t stride, uint32_t phase) {
  inbands(width, height, stride, [&](int32_t first, int32_t count) {
    // The maps have rows of width bytes; the destination rows are stride pixels apart.
    const int32_t y = first / stride, mapfirst = y * width + (first - y * stride);
    for (int32_t i = 0; i < count; i++) {
      const uint32_t h = heights[mapfirst + i];
      const uint32_t k = (h - phase) & 255u;
      // h + sines[k] is at most 455: truncate, then wrap to a texel column.
      const uint32_t u = static_cast<uint32_t>(static_cast<float>(h) + sines[k]) & 255u;
      const uint32_t v = (uint32_t(rows[mapfirst + i]) - phase) & 255u;
      destination[first + i] = texture[v * 256 + u];
    }
  });
}

void crossfadepixels(const uint32_t* a, const uint32_t* b, uint32_t* destination, int32_t count,
                     int32_t weight) {
  crossfaderun(a, b, destination, count, std::clamp(weight, 0, 255));
}

void addsatpixels(const uint32_t* source, uint32_t* destination, int32_t count) {
  if (count > 0) addsatrun(source, destination, count);
}

void mulmaskpixels(const uint32_t* mask, uint32_t* destination, int32_t count) {
  if (count > 0) mulmaskrun(mask, destination, count);
}

void fillframe(uint32_t* destination, int32_t width, int32_t height, int32_t stride, uint32_t value) {
  inbands(width, height, stride, [&](int32_t first, int32_t count) {
    if (value == 0) {
      std::memset(destination + first, 0, size_t(count) * 4);
    } else {
      std::fill(destination + first, destination + first + count, value);
    }
  });
}

// The show's passes: xres x yres frames, and 320 x 200 for smear and overlaypic.

void crossfade(const uint32_t* a, const uint32_t* b, uint32_t* destination, int32_t count,
               int32_t weight) {
  if (count <= 0) return;
  weight = std::clamp(weight, 0, 255);
  // A run of pixels rather than rows, in bands of at least 65,536 pixels.
  const int32_t bands = workerthreads() > 1 ? std::clamp(count / 65536, 1, workerthreads() * 2) : 1;
  const bool streaming = int64_t(count) * 4 >= fxstreamingbytes;
  runworkers(bands, [&](int32_t band) {
    int32_t first, end;
    bandrange(band, bands, count, first, end);
    crossfaderun(a + first, b + first, destination + first, end - first, weight, streaming);
  });
}

void smear(const uint32_t* source, uint32_t* destination, int32_t offset) {
  smearframe(source, destination, smearwidth, smearheight, smearwidth, offset);
}

void addsat(const uint32_t* source, uint32_t* destination) {
  const int32_t count = framepixels();
  if (count > 0) addsatframe(source, destination, xres, yres, xres);
}

void mulmask(const uint32_t* mask, uint32_t* destination) {
  const int32_t count = framepixels();
  if (count > 0) mulmaskframe(mask, destination, xres, yres, xres);
}

void overlaypic(const uint32_t* picture, uint32_t* destination, int32_t offset) {
  overlayframe(picture, destination, smearwidth, smearheight, smearwidth, offset);
}
