// drawwide: the AVX-512 bodies of drawfaces' point and face records.
//
// Sixteen points (faces) a step, the last step masked: each field is worked out for the sixteen
// in one register as the plain loop works it out for one (one subtraction, one comparison, one
// product: the same rounding), then the registers are turned into sixteen records.
#include "engine/drawwide.h"

#include "engine/store.h"
#include "video/vmode.h"

#if defined(__x86_64__)
#include "engine/wide512.h"

namespace {

NORDLYS_AVX512 inline __m512 pairlow(__m512 a, __m512 b) {
  return _mm512_castpd_ps(_mm512_unpacklo_pd(_mm512_castps_pd(a), _mm512_castps_pd(b)));
}
NORDLYS_AVX512 inline __m512 pairhigh(__m512 a, __m512 b) {
  return _mm512_castpd_ps(_mm512_unpackhi_pd(_mm512_castps_pd(a), _mm512_castps_pd(b)));
}

// Four registers of sixteen values, f[0 .. 3], as quadruples: q[j] holds in its block m the four
// values of lane 4m + j.
NORDLYS_AVX512 inline void quadruples(const __m512 (&f)[4], __m512 (&q)[4]) {
  const __m512 low01 = _mm512_unpacklo_ps(f[0], f[1]), high01 = _mm512_unpackhi_ps(f[0], f[1]);
  const __m512 low23 = _mm512_unpacklo_ps(f[2], f[3]), high23 = _mm512_unpackhi_ps(f[2], f[3]);
  q[0] = pairlow(low01, low23);
  q[1] = pairhigh(low01, low23);
  q[2] = pairlow(high01, high23);
  q[3] = pairhigh(high01, high23);
}

}  // namespace

bool drawusewide = processorhasavx512();

NORDLYS_AVX512 void preparepointswide(int32_t first, int32_t end, float texscale) {
  const __m512 height = _mm512_set1_ps(static_cast<float>(yres)), scale = _mm512_set1_ps(texscale);
  const __m512 zero = _mm512_setzero_ps(), one = _mm512_set1_ps(1.0f);
  for (int32_t p = first; p < end; p += 16) {
    const int32_t count = end - p;
    const __mmask16 lanes = firstlanes(count);
    const __m512 z = _mm512_maskz_loadu_ps(lanes, pointz + p);
    const __m512 shade = _mm512_maskz_loadu_ps(lanes, pointshade + p);
    const __m512 low[4] = {_mm512_maskz_loadu_ps(lanes, pointx + p),
                           _mm512_sub_ps(height, _mm512_maskz_loadu_ps(lanes, pointy + p)),
                           _mm512_mask_blend_ps(_mm512_cmp_ps_mask(z, zero, _CMP_EQ_OQ), z, one),
                           _mm512_mul_ps(_mm512_maskz_loadu_ps(lanes, pointu + p), scale)};
    const __m512 high[4] = {_mm512_mul_ps(_mm512_maskz_loadu_ps(lanes, pointv + p), scale),
                            _mm512_mask_blend_ps(_mm512_cmp_ps_mask(shade, zero, _CMP_LT_OQ), shade, zero),
                            _mm512_mul_ps(shade, scale),
                            _mm512_mul_ps(_mm512_maskz_loadu_ps(lanes, pointenvv + p), scale)};
    __m512 q[4], r[4];
    quadruples(low, q);
    quadruples(high, r);
    // Point 4m + j: block m of q[j] then block m of r[j]; two points to a register.
    drawpoint3d* to = drawpoints + p;
    for (int32_t j = 0; j < 4; j++) {
      const __m512 low = _mm512_shuffle_f32x4(q[j], r[j], 0x44), high = _mm512_shuffle_f32x4(q[j], r[j], 0xEE);
      const __m512 front = _mm512_shuffle_f32x4(low, low, 0xD8), back = _mm512_shuffle_f32x4(high, high, 0xD8);
      if (j < count) _mm256_storeu_ps(&to[j].x, _mm512_castps512_ps256(front));
      if (4 + j < count) _mm256_storeu_ps(&to[4 + j].x, _mm512_extractf32x8_ps(front, 1));
      if (8 + j < count) _mm256_storeu_ps(&to[8 + j].x, _mm512_castps512_ps256(back));
      if (12 + j < count) _mm256_storeu_ps(&to[12 + j].x, _mm512_extractf32x8_ps(back, 1));
    }
  }
}

NORDLYS_AVX512 void preparefaceswide(int32_t first, int32_t end) {
  const __m512i limit = _mm512_set1_epi32(numpoints), none = _mm512_set1_epi32(-1);
  for (int32_t f = first; f < end; f += 16) {
    const int32_t count = end - f;
    const __mmask16 lanes = firstlanes(count);
    const __m512i a = _mm512_maskz_loadu_epi32(lanes, facea + f);
    const __m512i b = _mm512_maskz_loadu_epi32(lanes, faceb + f);
    const __m512i c = _mm512_maskz_loadu_epi32(lanes, facec + f);
    const __mmask16 valid = _mm512_cmplt_epu32_mask(a, limit) & _mm512_cmplt_epu32_mask(b, limit) &
                            _mm512_cmplt_epu32_mask(c, limit);
    const __m512i owner = _mm512_mask_blend_epi32(valid, none, _mm512_maskz_loadu_epi32(lanes, faceentry + f));
    const __m512 fields[4] = {_mm512_castsi512_ps(a), _mm512_castsi512_ps(b), _mm512_castsi512_ps(c),
                              _mm512_castsi512_ps(owner)};
    __m512 q[4];
    quadruples(fields, q);
    // Faces 4m .. 4m + 3 in block m of q[0 .. 3].
    const __m512 t0 = _mm512_shuffle_f32x4(q[0], q[1], 0x44), t1 = _mm512_shuffle_f32x4(q[2], q[3], 0x44);
    const __m512 t2 = _mm512_shuffle_f32x4(q[0], q[1], 0xEE), t3 = _mm512_shuffle_f32x4(q[2], q[3], 0xEE);
    const __m512 out[4] = {_mm512_shuffle_f32x4(t0, t1, 0x88), _mm512_shuffle_f32x4(t0, t1, 0xDD),
                           _mm512_shuffle_f32x4(t2, t3, 0x88), _mm512_shuffle_f32x4(t2, t3, 0xDD)};
    for (int32_t m = 0; m < 4 && 4 * m < count; m++)
      _mm512_mask_storeu_ps(&drawfacelist[f + 4 * m].a, firstlanes(4 * (count - 4 * m)), out[m]);
  }
}

#else

bool drawusewide = false;

void preparepointswide(int32_t, int32_t, float) {}
void preparefaceswide(int32_t, int32_t) {}

#endif
