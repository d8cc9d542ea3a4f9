// transformwide: the AVX-512 bodies of addobj3d's projection and face test.
//
// Points: sixteen a step, the last step masked; every lane computes the scalar loop's expression
// in its order (products, then sums left to right, then the division). Faces: sixteen corner
// triples a step gathered, tested and the survivors packed to the front of the lanes, stored at
// the end of the list in their order; a step that holds a face for the near-plane clipping or a
// bad corner is left to the plain loop whole, so the list is built in the same order.
#include "engine/transformwide.h"

#if defined(__x86_64__)
#include <immintrin.h>

#define NORDLYS_AVX512 __attribute__((target("avx512f,avx512bw,avx512dq,avx512vl")))

namespace {

bool processorhasavx512() {
  __builtin_cpu_init();  // this runs during static initialisation, before main
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
}

NORDLYS_AVX512 inline __mmask16 firstlanes(int32_t count) {
  return count >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << count) - 1u);
}

}  // namespace

bool transformusewide = processorhasavx512();

NORDLYS_AVX512 void projectpointswide(const obj3d& o, pointdata3d data, const projection3d& p, int32_t start,
                                      int32_t first, int32_t end) {
  const __m512 m00 = _mm512_set1_ps(p.m[0][0]), m01 = _mm512_set1_ps(p.m[0][1]), m02 = _mm512_set1_ps(p.m[0][2]);
  const __m512 m10 = _mm512_set1_ps(p.m[1][0]), m11 = _mm512_set1_ps(p.m[1][1]), m12 = _mm512_set1_ps(p.m[1][2]);
  const __m512 m20 = _mm512_set1_ps(p.m[2][0]), m21 = _mm512_set1_ps(p.m[2][1]), m22 = _mm512_set1_ps(p.m[2][2]);
  const __m512 tx = _mm512_set1_ps(p.tx), ty = _mm512_set1_ps(p.ty), tz = _mm512_set1_ps(p.tz);
  const __m512 halfx = _mm512_set1_ps(p.halfx), halfy = _mm512_set1_ps(p.halfy);
  const __m512 zoffset = _mm512_set1_ps(p.zoffset), focal = _mm512_set1_ps(p.focal);
  const __m512 one = _mm512_set1_ps(1.0f), zero = _mm512_setzero_ps(), centre = _mm512_set1_ps(envcentre3d);
  const __m512 c00 = _mm512_set1_ps(cammatrix[0][0]), c10 = _mm512_set1_ps(cammatrix[1][0]);
  const __m512 c20 = _mm512_set1_ps(cammatrix[2][0]), c01 = _mm512_set1_ps(cammatrix[0][1]);
  const __m512 c11 = _mm512_set1_ps(cammatrix[1][1]), c21 = _mm512_set1_ps(cammatrix[2][1]);
  for (int32_t i = first; i < end; i += 16) {
    const __mmask16 lanes = firstlanes(end - i);
    const int32_t n = start + i;
    const __m512 px = _mm512_add_ps(_mm512_maskz_loadu_ps(lanes, o.x + i), tx);
    const __m512 py = _mm512_add_ps(_mm512_maskz_loadu_ps(lanes, o.y + i), ty);
    const __m512 pz = _mm512_add_ps(_mm512_maskz_loadu_ps(lanes, o.z + i), tz);
    const __m512 sx = _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(px, m00), _mm512_mul_ps(py, m10)), _mm512_mul_ps(pz, m20));
    const __m512 sy = _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(px, m01), _mm512_mul_ps(py, m11)), _mm512_mul_ps(pz, m21));
    __m512 d = _mm512_add_ps(
        _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(px, m02), _mm512_mul_ps(py, m12)), _mm512_mul_ps(pz, m22)), zoffset);
    d = _mm512_mask_blend_ps(_mm512_cmp_ps_mask(d, zero, _CMP_EQ_OQ), d, one);  // +0.0 and -0.0 alike
    const __m512 k = _mm512_div_ps(focal, d);
    _mm512_mask_storeu_ps(pointx + n, lanes, _mm512_add_ps(_mm512_mul_ps(sx, k), halfx));
    _mm512_mask_storeu_ps(pointy + n, lanes, _mm512_add_ps(_mm512_mul_ps(sy, k), halfy));
    _mm512_mask_storeu_ps(pointz + n, lanes, d);
    if (data == pointsuv || data == pointslit) {
      _mm512_mask_storeu_ps(pointu + n, lanes, _mm512_maskz_loadu_ps(lanes, o.u + i));
      _mm512_mask_storeu_ps(pointv + n, lanes, _mm512_maskz_loadu_ps(lanes, o.v + i));
    } else if (data == pointsenv) {
      const __m512 nx = _mm512_maskz_loadu_ps(lanes, o.nx + i);
      const __m512 ny = _mm512_maskz_loadu_ps(lanes, o.ny + i);
      const __m512 nz = _mm512_maskz_loadu_ps(lanes, o.nz + i);
      const __m512 eu = _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(nx, c00), _mm512_mul_ps(ny, c10)), _mm512_mul_ps(nz, c20));
      const __m512 ev = _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(nx, c01), _mm512_mul_ps(ny, c11)), _mm512_mul_ps(nz, c21));
      _mm512_mask_storeu_ps(pointshade + n, lanes, _mm512_add_ps(centre, eu));
      _mm512_mask_storeu_ps(pointenvv + n, lanes, _mm512_add_ps(centre, ev));
    }
  }
}

NORDLYS_AVX512 bool appendfaceswide(const int32_t* fa, const int32_t* fb, const int32_t* fc, int32_t count,
                                    int32_t start, bool front, bool back) {
  if (count < 1 || count > 16 || numfaces > maxnumfaces - count) return false;
  const __mmask16 lanes = firstlanes(count);
  const __m512i s = _mm512_set1_epi32(start);
  const __m512i a = _mm512_add_epi32(_mm512_maskz_loadu_epi32(lanes, fa), s);
  const __m512i b = _mm512_add_epi32(_mm512_maskz_loadu_epi32(lanes, fb), s);
  const __m512i c = _mm512_add_epi32(_mm512_maskz_loadu_epi32(lanes, fc), s);
  // start + corner below 0 or wrapped past 2^31 (which only a negative sum can be) is as large as
  // an unsigned number can get: one unsigned comparison takes both.
  const __m512i limit = _mm512_set1_epi32(numpoints);
  const __mmask16 inside = _mm512_cmplt_epu32_mask(a, limit) & _mm512_cmplt_epu32_mask(b, limit) &
                           _mm512_cmplt_epu32_mask(c, limit);
  if ((inside & lanes) != lanes) return false;
  const __m512 zero = _mm512_setzero_ps();
  const __m512 za = _mm512_mask_i32gather_ps(zero, lanes, a, pointz, 4);
  const __m512 zb = _mm512_mask_i32gather_ps(zero, lanes, b, pointz, 4);
  const __m512 zc = _mm512_mask_i32gather_ps(zero, lanes, c, pointz, 4);
  const __m512 near = _mm512_set1_ps(nearz);
  const __mmask16 clipped = _mm512_cmp_ps_mask(za, near, _CMP_LT_OQ) | _mm512_cmp_ps_mask(zb, near, _CMP_LT_OQ) |
                            _mm512_cmp_ps_mask(zc, near, _CMP_LT_OQ);
  if (clipped & lanes) return false;
  const __m512 xa = _mm512_mask_i32gather_ps(zero, lanes, a, pointx, 4);
  const __m512 xb = _mm512_mask_i32gather_ps(zero, lanes, b, pointx, 4);
  const __m512 xc = _mm512_mask_i32gather_ps(zero, lanes, c, pointx, 4);
  const __m512 ya = _mm512_mask_i32gather_ps(zero, lanes, a, pointy, 4);
  const __m512 yb = _mm512_mask_i32gather_ps(zero, lanes, b, pointy, 4);
  const __m512 yc = _mm512_mask_i32gather_ps(zero, lanes, c, pointy, 4);
  const __m512 w = _mm512_sub_ps(_mm512_mul_ps(_mm512_sub_ps(xa, xb), _mm512_sub_ps(yb, yc)),
                                 _mm512_mul_ps(_mm512_sub_ps(xb, xc), _mm512_sub_ps(ya, yb)));
  __mmask16 keep = 0;
  if (front) keep |= _mm512_cmp_ps_mask(w, zero, _CMP_LE_OQ);
  if (back) keep |= _mm512_cmp_ps_mask(w, _mm512_set1_ps(-1.0f), _CMP_GE_OQ);
  keep &= _mm512_cmp_ps_mask(_mm512_abs_ps(w), _mm512_set1_ps(__builtin_inff()), _CMP_LT_OQ);
  __m512 zmax = za;
  zmax = _mm512_mask_blend_ps(_mm512_cmp_ps_mask(zb, zmax, _CMP_GT_OQ), zmax, zb);
  zmax = _mm512_mask_blend_ps(_mm512_cmp_ps_mask(zc, zmax, _CMP_GT_OQ), zmax, zc);
  keep &= _mm512_cmp_ps_mask(zmax, _mm512_set1_ps(nearestdepth3d), _CMP_GE_OQ) &
          _mm512_cmp_ps_mask(zmax, _mm512_set1_ps(farthestdepth3d), _CMP_LE_OQ);
  keep &= lanes;
  // Inside the window every depth converts exactly as the plain loop rounds it: halves to even.
  const __m512i key = _mm512_maskz_cvt_roundps_epi32(keep, zmax, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  const int32_t n = numfaces;
  const int32_t kept = __builtin_popcount(keep);
  const __mmask16 out = firstlanes(kept);
  const __m512i order = _mm512_add_epi32(_mm512_set1_epi32(n), _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
  _mm512_mask_storeu_epi32(faceorder + n, out, order);
  _mm512_mask_storeu_epi32(facedepth + n, out, _mm512_maskz_compress_epi32(keep, key));
  _mm512_mask_storeu_epi32(facea + n, out, _mm512_maskz_compress_epi32(keep, a));
  _mm512_mask_storeu_epi32(faceb + n, out, _mm512_maskz_compress_epi32(keep, b));
  _mm512_mask_storeu_epi32(facec + n, out, _mm512_maskz_compress_epi32(keep, c));
  numfaces = n + kept;
  return true;
}

#else

bool transformusewide = false;

void projectpointswide(const obj3d&, pointdata3d, const projection3d&, int32_t, int32_t, int32_t) {}
bool appendfaceswide(const int32_t*, const int32_t*, const int32_t*, int32_t, int32_t, bool, bool) { return false; }

#endif
