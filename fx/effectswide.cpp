// effectswide: AVX2 bodies of the effects. The same arithmetic as the SSE2 bodies of effects.cpp,
// two 128-bit halves at once: unpack and pack work within each half, so pixel order is kept.
#include "fx/effectswide.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

#define NORDLYS_AVX2 __attribute__((target("avx2")))

namespace {

NORDLYS_AVX2 inline __m256i load8(const uint32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
NORDLYS_AVX2 inline void store8(uint32_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

constexpr int32_t channelmask = 0x00FFFFFF;

// Eight cross-faded pixels: (c << 8) * w >> 16 = (c * w) >> 8 = multable[w][c]; the fourth lane's
// weight 0 clears it.
struct crossfadeweights {
  __m256i a, b;
};

NORDLYS_AVX2 inline crossfadeweights crossfadelanes(int32_t weight) {
  const int16_t wa = int16_t(weight), wb = int16_t(255 - weight);
  return {_mm256_set_epi16(0, wa, wa, wa, 0, wa, wa, wa, 0, wa, wa, wa, 0, wa, wa, wa),
          _mm256_set_epi16(0, wb, wb, wb, 0, wb, wb, wb, 0, wb, wb, wb, 0, wb, wb, wb)};
}

NORDLYS_AVX2 inline __m256i crossfade8(const uint32_t* a, const uint32_t* b, const crossfadeweights& w) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i pa = load8(a), pb = load8(b);
  const __m256i low = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, pa), w.a),
                                       _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, pb), w.b));
  const __m256i high = _mm256_add_epi16(_mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, pa), w.a),
                                        _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, pb), w.b));
  return _mm256_packus_epi16(low, high);
}

}  // namespace

NORDLYS_AVX2 int32_t crossfadeavx2(const uint32_t* a, const uint32_t* b, uint32_t* destination,
                                   int32_t count, int32_t weight) {
  const crossfadeweights w = crossfadelanes(weight);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) store8(destination + i, crossfade8(a + i, b + i, w));
  return i;
}

NORDLYS_AVX2 int32_t crossfadestreamavx2(const uint32_t* a, const uint32_t* b, uint32_t* destination,
                                         int32_t count, int32_t weight) {
  const crossfadeweights w = crossfadelanes(weight);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    _mm256_stream_si256(reinterpret_cast<__m256i*>(destination + i), crossfade8(a + i, b + i, w));
  }
  _mm_sfence();
  return i;
}

namespace {

// The average of four pixels per channel, eight at a time: four values of at most 255 sum to
// 1,020, which 16-bit lanes hold. The fourth byte comes out as the others' do; callers drop it.
NORDLYS_AVX2 inline __m256i average8(__m256i right, __m256i left, __m256i up, __m256i down) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i low = _mm256_add_epi16(
      _mm256_add_epi16(_mm256_unpacklo_epi8(right, zero), _mm256_unpacklo_epi8(left, zero)),
      _mm256_add_epi16(_mm256_unpacklo_epi8(up, zero), _mm256_unpacklo_epi8(down, zero)));
  const __m256i high = _mm256_add_epi16(
      _mm256_add_epi16(_mm256_unpackhi_epi8(right, zero), _mm256_unpackhi_epi8(left, zero)),
      _mm256_add_epi16(_mm256_unpackhi_epi8(up, zero), _mm256_unpackhi_epi8(down, zero)));
  return _mm256_packus_epi16(_mm256_srli_epi16(low, 2), _mm256_srli_epi16(high, 2));
}

}  // namespace

NORDLYS_AVX2 int32_t smearavx2(const uint32_t* source, uint32_t* destination, int32_t first,
                               int32_t count, int32_t offset, int32_t stride) {
  const __m256i keepchannels = _mm256_set1_epi32(channelmask);
  int32_t n = 0;
  for (; n + 8 <= count; n += 8) {
    const int32_t k = first + n;
    const __m256i averaged = average8(load8(source + k + offset), load8(source + k - offset),
                                      load8(source + k - stride), load8(source + k + stride));
    // Blue, green and red from the average, the fourth byte from the destination as it was.
    const __m256i old = load8(destination + k);
    store8(destination + k, _mm256_blendv_epi8(old, averaged, keepchannels));
  }
  return n;
}

NORDLYS_AVX2 int32_t average4avx2(const uint32_t* right, const uint32_t* left, const uint32_t* up,
                                  const uint32_t* down, uint32_t* destination, int32_t count) {
  const __m256i keepchannels = _mm256_set1_epi32(channelmask);
  int32_t n = 0;
  for (; n + 8 <= count; n += 8) {
    const __m256i averaged = average8(load8(right + n), load8(left + n), load8(up + n), load8(down + n));
    store8(destination + n, _mm256_blendv_epi8(load8(destination + n), averaged, keepchannels));
  }
  return n;
}

NORDLYS_AVX2 int32_t average4intoavx2(const uint32_t* right, const uint32_t* left, const uint32_t* up,
                                      const uint32_t* down, const uint32_t* add, uint32_t* destination,
                                      int32_t count, bool streaming) {
  const __m256i keepchannels = _mm256_set1_epi32(channelmask);
  int32_t n = 0;
  for (; n + 8 <= count; n += 8) {
    __m256i out = _mm256_and_si256(average8(load8(right + n), load8(left + n), load8(up + n), load8(down + n)),
                                   keepchannels);
    if (add) out = _mm256_adds_epu8(load8(add + n), out);
    if (streaming) {
      _mm256_stream_si256(reinterpret_cast<__m256i*>(destination + n), out);
    } else {
      store8(destination + n, out);
    }
  }
  if (streaming) _mm_sfence();
  return n;
}

NORDLYS_AVX2 uint32_t orpixelsavx2(const uint32_t* pixels, int32_t count, int32_t& done) {
  __m256i any = _mm256_setzero_si256();
  int32_t n = 0;
  for (; n + 8 <= count; n += 8) any = _mm256_or_si256(any, load8(pixels + n));
  const __m128i half = _mm_or_si128(_mm256_castsi256_si128(any), _mm256_extracti128_si256(any, 1));
  const __m128i quarter = _mm_or_si128(half, _mm_unpackhi_epi64(half, half));
  done = n;
  return uint32_t(_mm_cvtsi128_si32(quarter)) | uint32_t(_mm_extract_epi32(quarter, 1));
}

NORDLYS_AVX2 int32_t addsatavx2(const uint32_t* source, uint32_t* destination, int32_t count) {
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    store8(destination + i, _mm256_adds_epu8(load8(source + i), load8(destination + i)));
  }
  return i;
}

// The multipliers of eight mask values m (0 .. 255, a 32-bit lane each) for mulmask8: 16-bit
// lanes (m, m, m, 256) per pixel, as unpacked with the pixels' bytes.
struct maskfactors {
  __m256i low, high;
};
NORDLYS_AVX2 inline maskfactors maskfactors8(__m256i m) {
  const __m256i fourthby256 = _mm256_set1_epi32(256 << 16);
  const __m256i lowpair = _mm256_or_si256(m, _mm256_slli_epi32(m, 16));
  const __m256i highpair = _mm256_or_si256(m, fourthby256);
  return {_mm256_unpacklo_epi32(lowpair, highpair), _mm256_unpackhi_epi32(lowpair, highpair)};
}

// (c << 8) * m >> 16 = (c * m) >> 8; the fourth lane is multiplied by 256 and so kept.
NORDLYS_AVX2 inline __m256i mulmask8(__m256i d, const maskfactors& f) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i low = _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, d), f.low);
  const __m256i high = _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, d), f.high);
  return _mm256_packus_epi16(low, high);
}

NORDLYS_AVX2 int32_t mulmaskavx2(const uint32_t* mask, uint32_t* destination, int32_t count) {
  const __m256i blue = _mm256_set1_epi32(255);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    store8(destination + i, mulmask8(load8(destination + i), maskfactors8(_mm256_and_si256(load8(mask + i), blue))));
  }
  return i;
}

NORDLYS_AVX2 int32_t mulmaskbytesavx2(const uint8_t* mask, uint32_t* destination, int32_t count, int32_t times) {
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const maskfactors f = maskfactors8(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(mask + i))));
    __m256i d = load8(destination + i);
    for (int32_t t = 0; t < times; t++) d = mulmask8(d, f);
    store8(destination + i, d);
  }
  return i;
}

NORDLYS_AVX2 int32_t overlayavx2(const uint32_t* from, uint32_t* to, int32_t count) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i fourthset = _mm256_set1_epi32(int32_t(0xFF000000));
  const __m256i keepchannels = _mm256_set1_epi32(channelmask);
  int32_t n = 0;
  for (; n + 8 <= count; n += 8) {
    const __m256i p = load8(from + n);
    // Opaque lanes: no zero among the three channel bytes (the fourth is forced non-zero).
    const __m256i zerobytes = _mm256_cmpeq_epi8(_mm256_or_si256(p, fourthset), zero);
    const __m256i opaque = _mm256_and_si256(_mm256_cmpeq_epi32(zerobytes, zero), keepchannels);
    // Eight see-through pixels leave the destination as it is: neither read nor written, so its
    // line is not made dirty (the see-through parts of a keyed picture cost only its reading).
    if (_mm256_testz_si256(opaque, opaque)) continue;
    store8(to + n, _mm256_blendv_epi8(load8(to + n), p, opaque));
  }
  return n;
}

NORDLYS_AVX2 int32_t keyedcopyavx2(const uint32_t* from, uint32_t* to, int32_t count) {
  const __m256i keepchannels = _mm256_set1_epi32(channelmask);
  int32_t n = 0;
  for (; n + 8 <= count; n += 8) {
    store8(to + n, _mm256_or_si256(_mm256_and_si256(load8(from + n), keepchannels),
                                   _mm256_andnot_si256(keepchannels, load8(to + n))));
  }
  return n;
}

#else  // no AVX2 on this architecture: fxuseavx2 is always false and these are never called

int32_t crossfadeavx2(const uint32_t*, const uint32_t*, uint32_t*, int32_t, int32_t) { return 0; }
int32_t crossfadestreamavx2(const uint32_t*, const uint32_t*, uint32_t*, int32_t, int32_t) { return 0; }
int32_t smearavx2(const uint32_t*, uint32_t*, int32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t average4avx2(const uint32_t*, const uint32_t*, const uint32_t*, const uint32_t*, uint32_t*, int32_t) { return 0; }
int32_t average4intoavx2(const uint32_t*, const uint32_t*, const uint32_t*, const uint32_t*, const uint32_t*, uint32_t*,
                         int32_t, bool) {
  return 0;
}
uint32_t orpixelsavx2(const uint32_t*, int32_t, int32_t& done) {
  done = 0;
  return 0;
}
int32_t addsatavx2(const uint32_t*, uint32_t*, int32_t) { return 0; }
int32_t mulmaskavx2(const uint32_t*, uint32_t*, int32_t) { return 0; }
int32_t overlayavx2(const uint32_t*, uint32_t*, int32_t) { return 0; }
int32_t keyedcopyavx2(const uint32_t*, uint32_t*, int32_t) { return 0; }
int32_t mulmaskbytesavx2(const uint8_t*, uint32_t*, int32_t, int32_t) { return 0; }

#endif
