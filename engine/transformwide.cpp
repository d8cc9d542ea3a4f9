// transformwide: the AVX-512 bodies of addobj3d's projection and face test.
//
// Points: sixteen a step, the last step masked; every lane computes the scalar loop's expression
// in its order (products, then sums left to right, then the division). Each point's x, y, z also
// go to cullpoints side by side. Faces: sixteen corner triples a step, their corners read from
// cullpoints (one load a corner: sixteen gathers of one value each are slower on many
// processors), tested, and the survivors packed to the front of the lanes and stored at the end
// of the list in their order; a step that holds a face for the near-plane clipping or a corner
// off the points just projected is left to the plain loop whole, so the list is built in the
// same order.
#include "engine/transformwide.h"

#if defined(__x86_64__)
#include "engine/wide512.h"

namespace {

// a * p + b * q + c * r as C++ evaluates it: each product rounded, then the sums left to right.
NORDLYS_AVX512 inline __m512 dot3(__m512 a, __m512 b, __m512 c, __m512 p, __m512 q, __m512 r) {
  return _mm512_add_ps(_mm512_add_ps(_mm512_mul_ps(a, p), _mm512_mul_ps(b, q)), _mm512_mul_ps(c, r));
}

// Points 0 .. count - 1 of x, y, z as records x, y, z, 0 (count 16 and above: all sixteen).
NORDLYS_AVX512 inline void storecullpoints(cullpoint3d* to, __m512 x, __m512 y, __m512 z, int32_t count) {
  const __m512 w = _mm512_setzero_ps();
  const __m512 xylow = _mm512_unpacklo_ps(x, y), xyhigh = _mm512_unpackhi_ps(x, y);
  const __m512 zwlow = _mm512_unpacklo_ps(z, w), zwhigh = _mm512_unpackhi_ps(z, w);
  // Record 4m + j in block m of r[j], then records 4m .. 4m + 3 in out[m].
  const __m512 r0 = _mm512_castpd_ps(_mm512_unpacklo_pd(_mm512_castps_pd(xylow), _mm512_castps_pd(zwlow)));
  const __m512 r1 = _mm512_castpd_ps(_mm512_unpackhi_pd(_mm512_castps_pd(xylow), _mm512_castps_pd(zwlow)));
  const __m512 r2 = _mm512_castpd_ps(_mm512_unpacklo_pd(_mm512_castps_pd(xyhigh), _mm512_castps_pd(zwhigh)));
  const __m512 r3 = _mm512_castpd_ps(_mm512_unpackhi_pd(_mm512_castps_pd(xyhigh), _mm512_castps_pd(zwhigh)));
  const __m512 t0 = _mm512_shuffle_f32x4(r0, r1, 0x44), t1 = _mm512_shuffle_f32x4(r2, r3, 0x44);
  const __m512 t2 = _mm512_shuffle_f32x4(r0, r1, 0xEE), t3 = _mm512_shuffle_f32x4(r2, r3, 0xEE);
  const __m512 out[4] = {_mm512_shuffle_f32x4(t0, t1, 0x88), _mm512_shuffle_f32x4(t0, t1, 0xDD),
                         _mm512_shuffle_f32x4(t2, t3, 0x88), _mm512_shuffle_f32x4(t2, t3, 0xDD)};
  for (int32_t m = 0; m < 4 && 4 * m < count; m++)
    _mm512_mask_storeu_ps(&to[4 * m].x, firstlanes(4 * (count - 4 * m)), out[m]);
}

// x, y, z of the sixteen records base[index[0 .. 15]], lane by lane.
NORDLYS_AVX512 inline void loadcullpoints(const cullpoint3d* base, const int32_t* index, __m512& x, __m512& y,
                                          __m512& z) {
  __m512 a[4];
  for (int j = 0; j < 4; j++) {  // records j, j + 4, j + 8, j + 12 in blocks 0 .. 3
    __m512 v = _mm512_castps128_ps512(_mm_loadu_ps(&base[index[j]].x));
    v = _mm512_insertf32x4(v, _mm_loadu_ps(&base[index[j + 4]].x), 1);
    v = _mm512_insertf32x4(v, _mm_loadu_ps(&base[index[j + 8]].x), 2);
    a[j] = _mm512_insertf32x4(v, _mm_loadu_ps(&base[index[j + 12]].x), 3);
  }
  const __m512d low01 = _mm512_castps_pd(_mm512_unpacklo_ps(a[0], a[1]));
  const __m512d low23 = _mm512_castps_pd(_mm512_unpacklo_ps(a[2], a[3]));
  const __m512d high01 = _mm512_castps_pd(_mm512_unpackhi_ps(a[0], a[1]));
  const __m512d high23 = _mm512_castps_pd(_mm512_unpackhi_ps(a[2], a[3]));
  x = _mm512_castpd_ps(_mm512_unpacklo_pd(low01, low23));
  y = _mm512_castpd_ps(_mm512_unpackhi_pd(low01, low23));
  z = _mm512_castpd_ps(_mm512_unpacklo_pd(high01, high23));
}

// transform.cpp's lightpoint for points i .. i + 15 of o (the lanes given).
NORDLYS_AVX512 inline __m512 lightpoints(const obj3d& o, int32_t i, __mmask16 lanes) {
  const __m512 two = _mm512_set1_ps(2.0f), zero = _mm512_setzero_ps(), one = _mm512_set1_ps(1.0f);
  const __m512 range = _mm512_set1_ps(lightrange);
  const __m512 x = _mm512_maskz_loadu_ps(lanes, o.x + i), y = _mm512_maskz_loadu_ps(lanes, o.y + i);
  const __m512 z = _mm512_maskz_loadu_ps(lanes, o.z + i);
  const __m512 nx = _mm512_mul_ps(two, _mm512_maskz_loadu_ps(lanes, o.nx + i));
  const __m512 ny = _mm512_mul_ps(two, _mm512_maskz_loadu_ps(lanes, o.ny + i));
  const __m512 nz = _mm512_mul_ps(two, _mm512_maskz_loadu_ps(lanes, o.nz + i));
  __m512 best = zero;
  for (int32_t j = 0; j < numlights; j++) {
    const light3d& light = lighttab[j];
    const __m512 dx = _mm512_sub_ps(x, _mm512_set1_ps(light.x));
    const __m512 dy = _mm512_sub_ps(y, _mm512_set1_ps(light.y));
    const __m512 dz = _mm512_sub_ps(z, _mm512_set1_ps(light.z));
    const __m512 square = dot3(dx, dy, dz, dx, dy, dz);
    __m512 dist = _mm512_sqrt_ps(_mm512_abs_ps(square));
    dist = _mm512_mask_blend_ps(_mm512_cmp_ps_mask(dist, zero, _CMP_EQ_OQ), dist, one);
    const __m512 dot = dot3(nx, ny, nz, dx, dy, dz);
    const __m512 facing = _mm512_div_ps(_mm512_xor_ps(dot, _mm512_set1_ps(-0.0f)), dist);
    __m512 value = _mm512_div_ps(_mm512_mul_ps(_mm512_sub_ps(range, dist), facing), range);
    value = _mm512_mask_blend_ps(_mm512_cmp_ps_mask(dist, range, _CMP_GE_OQ), value, zero);
    best = _mm512_mask_blend_ps(_mm512_cmp_ps_mask(value, best, _CMP_GT_OQ), best, value);
  }
  const __m512 floor = _mm512_set1_ps(shadefloor3d), ceiling = _mm512_set1_ps(shadeceiling3d);
  best = _mm512_mask_blend_ps(_mm512_cmp_ps_mask(best, floor, _CMP_LT_OQ), best, floor);
  return _mm512_mask_blend_ps(_mm512_cmp_ps_mask(best, ceiling, _CMP_GT_OQ), best, ceiling);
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
    const __m512 sx = dot3(px, py, pz, m00, m10, m20);
    const __m512 sy = dot3(px, py, pz, m01, m11, m21);
    __m512 d = _mm512_add_ps(dot3(px, py, pz, m02, m12, m22), zoffset);
    d = _mm512_mask_blend_ps(_mm512_cmp_ps_mask(d, zero, _CMP_EQ_OQ), d, one);  // +0.0 and -0.0 alike
    const __m512 k = _mm512_div_ps(focal, d);
    const __m512 x = _mm512_add_ps(_mm512_mul_ps(sx, k), halfx);
    const __m512 y = _mm512_add_ps(_mm512_mul_ps(sy, k), halfy);
    _mm512_mask_storeu_ps(pointx + n, lanes, x);
    _mm512_mask_storeu_ps(pointy + n, lanes, y);
    _mm512_mask_storeu_ps(pointz + n, lanes, d);
    storecullpoints(cullpoints + n, x, y, d, end - i);
    if (data == pointsuv || data == pointslit) {
      _mm512_mask_storeu_ps(pointu + n, lanes, _mm512_maskz_loadu_ps(lanes, o.u + i));
      _mm512_mask_storeu_ps(pointv + n, lanes, _mm512_maskz_loadu_ps(lanes, o.v + i));
      if (data == pointslit) _mm512_mask_storeu_ps(pointshade + n, lanes, lightpoints(o, i, lanes));
    } else if (data == pointsenv) {
      const __m512 nx = _mm512_maskz_loadu_ps(lanes, o.nx + i);
      const __m512 ny = _mm512_maskz_loadu_ps(lanes, o.ny + i);
      const __m512 nz = _mm512_maskz_loadu_ps(lanes, o.nz + i);
      const __m512 eu = dot3(nx, ny, nz, c00, c10, c20);
      const __m512 ev = dot3(nx, ny, nz, c01, c11, c21);
      _mm512_mask_storeu_ps(pointshade + n, lanes, _mm512_add_ps(centre, eu));
      _mm512_mask_storeu_ps(pointenvv + n, lanes, _mm512_add_ps(centre, ev));
    }
  }
}

NORDLYS_AVX512 int32_t appendfaceswide(const obj3d& o, int32_t first, int32_t end, int32_t start, int32_t written,
                                       bool front, bool back) {
  const __m512i limit = _mm512_set1_epi32(written), s = _mm512_set1_epi32(start);
  const __m512 zero = _mm512_setzero_ps(), near = _mm512_set1_ps(nearz), minusone = _mm512_set1_ps(-1.0f);
  const __m512 infinite = _mm512_set1_ps(__builtin_inff());
  const __m512 nearest = _mm512_set1_ps(nearestdepth3d), farthest = _mm512_set1_ps(farthestdepth3d);
  const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const cullpoint3d* base = cullpoints + start;
  int32_t f = first;
  for (; f < end; f += 16) {
    const int32_t count = end - f < 16 ? end - f : 16;
    if (numfaces > maxnumfaces - count) break;
    const __mmask16 lanes = firstlanes(count);
    // Lanes past count take corner 0, so that all sixteen read a written point.
    const __m512i a = _mm512_maskz_loadu_epi32(lanes, o.fa + f);
    const __m512i b = _mm512_maskz_loadu_epi32(lanes, o.fb + f);
    const __m512i c = _mm512_maskz_loadu_epi32(lanes, o.fc + f);
    // One unsigned comparison holds a corner to 0 .. written - 1.
    const __mmask16 inside = _mm512_cmplt_epu32_mask(a, limit) & _mm512_cmplt_epu32_mask(b, limit) &
                             _mm512_cmplt_epu32_mask(c, limit);
    if (inside != 0xFFFF) break;
    // The corners as the object holds them; for the last few faces, with corner 0 after them.
    alignas(64) int32_t tail[3][16];
    const int32_t* corner[3] = {o.fa + f, o.fb + f, o.fc + f};
    if (count < 16) {
      _mm512_store_epi32(tail[0], a);
      _mm512_store_epi32(tail[1], b);
      _mm512_store_epi32(tail[2], c);
      corner[0] = tail[0], corner[1] = tail[1], corner[2] = tail[2];
    }
    __m512 xa, ya, za, xb, yb, zb, xc, yc, zc;
    loadcullpoints(base, corner[0], xa, ya, za);
    loadcullpoints(base, corner[1], xb, yb, zb);
    loadcullpoints(base, corner[2], xc, yc, zc);
    const __mmask16 clipped = _mm512_cmp_ps_mask(za, near, _CMP_LT_OQ) | _mm512_cmp_ps_mask(zb, near, _CMP_LT_OQ) |
                              _mm512_cmp_ps_mask(zc, near, _CMP_LT_OQ);
    if (clipped & lanes) break;
    const __m512 w = _mm512_sub_ps(_mm512_mul_ps(_mm512_sub_ps(xa, xb), _mm512_sub_ps(yb, yc)),
                                   _mm512_mul_ps(_mm512_sub_ps(xb, xc), _mm512_sub_ps(ya, yb)));
    __mmask16 keep = 0;
    if (front) keep |= _mm512_cmp_ps_mask(w, zero, _CMP_LE_OQ);
    if (back) keep |= _mm512_cmp_ps_mask(w, minusone, _CMP_GE_OQ);
    keep &= _mm512_cmp_ps_mask(_mm512_abs_ps(w), infinite, _CMP_LT_OQ);
    __m512 zmax = za;
    zmax = _mm512_mask_blend_ps(_mm512_cmp_ps_mask(zb, zmax, _CMP_GT_OQ), zmax, zb);
    zmax = _mm512_mask_blend_ps(_mm512_cmp_ps_mask(zc, zmax, _CMP_GT_OQ), zmax, zc);
    keep &= _mm512_cmp_ps_mask(zmax, nearest, _CMP_GE_OQ) & _mm512_cmp_ps_mask(zmax, farthest, _CMP_LE_OQ);
    keep &= lanes;
    // Inside the window every depth converts exactly as the plain loop rounds it: halves to even.
    const __m512i key = _mm512_maskz_cvt_roundps_epi32(keep, zmax, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    const int32_t n = numfaces;
    const int32_t kept = __builtin_popcount(keep);
    const __mmask16 out = firstlanes(kept);
    _mm512_mask_storeu_epi32(faceorder + n, out, _mm512_add_epi32(_mm512_set1_epi32(n), lane));
    _mm512_mask_storeu_epi32(facedepth + n, out, _mm512_maskz_compress_epi32(keep, key));
    _mm512_mask_storeu_epi32(facea + n, out, _mm512_maskz_compress_epi32(keep, _mm512_add_epi32(a, s)));
    _mm512_mask_storeu_epi32(faceb + n, out, _mm512_maskz_compress_epi32(keep, _mm512_add_epi32(b, s)));
    _mm512_mask_storeu_epi32(facec + n, out, _mm512_maskz_compress_epi32(keep, _mm512_add_epi32(c, s)));
    numfaces = n + kept;
  }
  return f < end ? f : end;
}

#else

bool transformusewide = false;

void projectpointswide(const obj3d&, pointdata3d, const projection3d&, int32_t, int32_t, int32_t) {}
int32_t appendfaceswide(const obj3d&, int32_t first, int32_t, int32_t, int32_t, bool, bool) { return first; }

#endif
