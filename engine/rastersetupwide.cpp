// rastersetupwide: rastersetup for a batch of perspective faces, and for the copy look the walk of
// its small faces and the first chunk of their spans, sixteen lanes at a time (AVX-512).
//
// Every operation of rastersetup and perspcorners runs on the sixteen faces at once, each lane
// rounded as the scalar operation: floats in sixteen lanes, the 16.16 columns and their steps in
// doubles (two halves of eight). The columns are whole numbers under 2^39 there, exact as the
// scalar code's int64 values are, and converted to int64 where the walk or a rastertriangle
// takes them. ceil is the processor's rounding toward plus infinity, which is rasterceil for
// every corner that passes the coordinate limit (sign of zero included). Rejections are masks;
// the attributes of rejected faces are worked out as well and thrown away.
//
// The walk steps row k of sixteen faces at once, a face a lane, the columns in int64 (two halves
// of eight): each lane adds what rasterwalkrows adds, in the same order from the same values, so
// every span is that walk's bit for bit. The drawn spans are packed row after row; the faces are
// then drawn one after another, each its own spans top to bottom, as one call per face draws them.
#include "engine/rasterwide.h"

#include <cstddef>

#include "engine/raster.h"
#include "engine/rasterwalk.h"
#include "video/vmode.h"

#if defined(__x86_64__) || defined(__i386__)
#include "engine/wide512.h"

// GCC 12 also takes the headers' own undefined upper halves (_mm512_undefined_*) for uninitialised use.
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

static_assert(rasterbatch == 16, "a batch is one face a lane");

namespace {

// rasterroundeven and columnstep's bound, on eight steps.
NORDLYS_AVX512 inline __m512d columnstep8(__m512d quotient) {
  const __m512d shift = _mm512_set1_pd(0x1.8p52), bound = _mm512_set1_pd(0x1p50);
  const __m512d step = _mm512_sub_pd(_mm512_add_pd(quotient, shift), shift);
  const __mmask8 inside = _mm512_cmp_pd_mask(step, _mm512_set1_pd(-0x1p50), _CMP_GT_OQ) &
                          _mm512_cmp_pd_mask(step, bound, _CMP_LT_OQ);
  const __mmask8 negative = _mm512_cmp_pd_mask(step, _mm512_setzero_pd(), _CMP_LT_OQ);
  const __m512d clamped = _mm512_mask_blend_pd(negative, bound, _mm512_set1_pd(-0x1p50));
  return _mm512_mask_blend_pd(inside, clamped, step);
}

NORDLYS_AVX512 inline __m512d lowdoubles(__m512 f) { return _mm512_cvtps_pd(_mm512_castps512_ps256(f)); }
NORDLYS_AVX512 inline __m512d highdoubles(__m512 f) { return _mm512_cvtps_pd(_mm512_extractf32x8_ps(f, 1)); }
NORDLYS_AVX512 inline __m512d halfdoubles(__m512 f, int h) { return h == 0 ? lowdoubles(f) : highdoubles(f); }

// field[i]: sixteen loads and a transposition, where sixteen gathers would wait on memory longer.
NORDLYS_AVX512 inline void loadfields(const facesetup* faces, int32_t count, __m512 (&field)[16]) {
  static_assert(sizeof(facesetup) >= 64 && offsetof(facesetup, s) == 60, "a face starts with x, y, z, u, v, s");
  __m512 r[16], t[16];
  for (int f = 0; f < 16; f++) {
    r[f] = _mm512_maskz_loadu_ps(static_cast<__mmask16>(f < count ? 0xFFFFu : 0u), reinterpret_cast<const float*>(faces + f));
  }
  for (int i = 0; i < 8; i++) {
    t[2 * i] = _mm512_unpacklo_ps(r[2 * i], r[2 * i + 1]);
    t[2 * i + 1] = _mm512_unpackhi_ps(r[2 * i], r[2 * i + 1]);
  }
  // Block b of r[4g + m]: value 4b + m of faces 4g .. 4g + 3.
  for (int g = 0; g < 4; g++) {
    const __m512d t0 = _mm512_castps_pd(t[4 * g]), t1 = _mm512_castps_pd(t[4 * g + 1]);
    const __m512d t2 = _mm512_castps_pd(t[4 * g + 2]), t3 = _mm512_castps_pd(t[4 * g + 3]);
    r[4 * g] = _mm512_castpd_ps(_mm512_unpacklo_pd(t0, t2));
    r[4 * g + 1] = _mm512_castpd_ps(_mm512_unpackhi_pd(t0, t2));
    r[4 * g + 2] = _mm512_castpd_ps(_mm512_unpacklo_pd(t1, t3));
    r[4 * g + 3] = _mm512_castpd_ps(_mm512_unpackhi_pd(t1, t3));
  }
  for (int m = 0; m < 4; m++) {
    const __m512 lo01 = _mm512_shuffle_f32x4(r[m], r[4 + m], 0x44), hi01 = _mm512_shuffle_f32x4(r[m], r[4 + m], 0xEE);
    const __m512 lo23 = _mm512_shuffle_f32x4(r[8 + m], r[12 + m], 0x44), hi23 = _mm512_shuffle_f32x4(r[8 + m], r[12 + m], 0xEE);
    field[m] = _mm512_shuffle_f32x4(lo01, lo23, 0x88);
    field[4 + m] = _mm512_shuffle_f32x4(lo01, lo23, 0xDD);
    field[8 + m] = _mm512_shuffle_f32x4(hi01, hi23, 0x88);
    field[12 + m] = _mm512_shuffle_f32x4(hi01, hi23, 0xDD);
  }
}

// Triangles of this many rows or fewer, all in their band, with corners within walkcolumns pixels
// of column 0, are walked sixteen at a time, a lane each (the many small faces of a frame at a low
// resolution); the others by themselves.
constexpr int32_t smallrows = 32;
constexpr float walkcolumns = 16384.0f;  // 2^14: every column walked within 2^30 in 16.16, give or take a few

// What setup16 works out for sixteen faces, element i for face i: the fields of their
// rastertriangles, attribute k of each at [k] (0 past nattr).
struct setuplanes {
  int32_t firstrow, endrow;  // the band, held inside the frame
  uint32_t left;             // bit i: face i's middle corner lies left of its long edge
  uint32_t near;             // bit i: face i's corners lie within walkcolumns of column 0
  alignas(64) int32_t rowtop[16], rowmid[16], rowbottom[16];
  alignas(64) int64_t longx[16], dxlong[16], topx[16], dxtop[16], bottomx[16], dxbottom[16];
  alignas(64) float along[4][16], dalong[4][16], atop[4][16], daltop[4][16], abottom[4][16], dalbottom[4][16];
  alignas(64) float g[4][16], g16[4][16];
};

// rastersetup of faces[0 .. count - 1] into lanes: bit i of the result is what rastersetup answers
// for faces[i], and the lanes of the other bits are left unspecified.
template <int nattr>
NORDLYS_AVX512 inline uint32_t setup16(const facesetup* faces, int32_t count, int32_t firstrow, int32_t endrow,
                                       setuplanes& lanes) {
  const __mmask16 live = static_cast<__mmask16>(count >= 16 ? 0xFFFFu : (1u << count) - 1u);
  const __m512i offsets = _mm512_mullo_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                                             _mm512_set1_epi32(static_cast<int>(sizeof(facesetup))));
  const char* base = reinterpret_cast<const char*>(faces);
  // One value of the sixteen faces (0 past count).
  auto gather = [&](size_t at) NORDLYS_AVX512 {
    return _mm512_mask_i32gather_ps(_mm512_setzero_ps(), live, offsets, base + at, 1);
  };
  // The first sixteen values of each face (x, y, z, u, v, s[0]), turned into a vector each.
  __m512 field[16];
  loadfields(faces, count, field);
  __m512 x[3], y[3], z[3], u[3], v[3], s[3];
  RASTERUNROLL for (int i = 0; i < 3; i++) {
    x[i] = field[offsetof(facesetup, x) / 4 + i];
    y[i] = field[offsetof(facesetup, y) / 4 + i];
    z[i] = field[offsetof(facesetup, z) / 4 + i];
    u[i] = field[offsetof(facesetup, u) / 4 + i];
    v[i] = field[offsetof(facesetup, v) / 4 + i];
    s[i] = nattr != 4 ? _mm512_setzero_ps() : i == 0 ? field[offsetof(facesetup, s) / 4] : gather(offsetof(facesetup, s) + 4 * i);
  }
  const __m512 limit = _mm512_set1_ps(rastercoordlimit), columns = _mm512_set1_ps(walkcolumns);
  __mmask16 ok = live, near = 0xFFFF;
  RASTERUNROLL for (int i = 0; i < 3; i++) {
    ok &= _mm512_cmp_ps_mask(_mm512_abs_ps(x[i]), limit, _CMP_LT_OQ) & _mm512_cmp_ps_mask(_mm512_abs_ps(y[i]), limit, _CMP_LT_OQ);
    near &= _mm512_cmp_ps_mask(_mm512_abs_ps(x[i]), columns, _CMP_LT_OQ);
  }

  // The attributes at each corner: q = 1/z, then u, v (and s) times q, as perspcorners.
  const __m512 one = _mm512_set1_ps(1.0f);
  __m512 a[3][4];
  RASTERUNROLL for (int i = 0; i < 3; i++) {
    const __m512 q = _mm512_div_ps(one, z[i]);
    a[i][0] = q;
    a[i][1] = _mm512_mul_ps(u[i], q);
    a[i][2] = _mm512_mul_ps(v[i], q);
    a[i][3] = nattr == 4 ? _mm512_mul_ps(s[i], q) : _mm512_setzero_ps();
  }

  // Top, middle, bottom by row, the exchanges of rastersetup.
  __m512 cx[3], cy[3];
  RASTERUNROLL for (int i = 0; i < 3; i++) {
    cx[i] = x[i];
    cy[i] = y[i];
  }
  auto exchange = [&](int p, int q, __mmask16 swap) NORDLYS_AVX512 {
    auto one = [swap](__m512& f, __m512& g) NORDLYS_AVX512 {
      const __m512 was = f;
      f = _mm512_mask_blend_ps(swap, f, g);
      g = _mm512_mask_blend_ps(swap, g, was);
    };
    one(cx[p], cx[q]);
    one(cy[p], cy[q]);
    RASTERUNROLL for (int k = 0; k < nattr; k++) one(a[p][k], a[q][k]);
  };
  exchange(0, 1, _mm512_cmp_ps_mask(cy[0], cy[1], _CMP_GT_OQ));
  exchange(0, 2, _mm512_cmp_ps_mask(cy[0], cy[2], _CMP_GT_OQ));
  exchange(1, 2, _mm512_cmp_ps_mask(cy[1], cy[2], _CMP_GT_OQ));
  // cx, cy, a: corners t, m, b at 0, 1, 2.

  const int ceiling = _MM_FROUND_TO_POS_INF | _MM_FROUND_NO_EXC;
  const __m512 cx0 = _mm512_roundscale_ps(x[0], ceiling), cx1 = _mm512_roundscale_ps(x[1], ceiling),
               cx2 = _mm512_roundscale_ps(x[2], ceiling);
  const __m512 cyt = _mm512_roundscale_ps(cy[0], ceiling), cym = _mm512_roundscale_ps(cy[1], ceiling),
               cyb = _mm512_roundscale_ps(cy[2], ceiling);
  const __m512 zero = _mm512_setzero_ps();
  const __m512 fxres = _mm512_set1_ps(static_cast<float>(xres)), fyres = _mm512_set1_ps(static_cast<float>(yres));
  if (firstrow < 0) firstrow = 0;
  if (endrow > yres) endrow = yres;
  ok &= ~(_mm512_cmp_ps_mask(cx0, cx1, _CMP_EQ_OQ) & _mm512_cmp_ps_mask(cx1, cx2, _CMP_EQ_OQ));
  ok &= ~_mm512_cmp_ps_mask(cyt, cyb, _CMP_EQ_OQ);
  ok &= ~_mm512_cmp_ps_mask(cyb, zero, _CMP_LT_OQ);
  ok &= ~_mm512_cmp_ps_mask(cyt, fyres, _CMP_GE_OQ);
  ok &= ~(_mm512_cmp_ps_mask(cx0, zero, _CMP_LT_OQ) & _mm512_cmp_ps_mask(cx1, zero, _CMP_LT_OQ) &
          _mm512_cmp_ps_mask(cx2, zero, _CMP_LT_OQ));
  ok &= ~(_mm512_cmp_ps_mask(cx0, fxres, _CMP_GE_OQ) & _mm512_cmp_ps_mask(cx1, fxres, _CMP_GE_OQ) &
          _mm512_cmp_ps_mask(cx2, fxres, _CMP_GE_OQ));
  ok &= ~(_mm512_cmp_ps_mask(cyb, _mm512_set1_ps(static_cast<float>(firstrow)), _CMP_LE_OQ) |
          _mm512_cmp_ps_mask(cyt, _mm512_set1_ps(static_cast<float>(endrow)), _CMP_GE_OQ));
  if (!ok) return 0;

  // Corner columns in 16.16, truncated (x * 65536 is exact in float, and so is its truncation).
  const int truncation = _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC;
  const __m512 scale = _mm512_set1_ps(65536.0f);
  const __m512 colt = _mm512_roundscale_ps(_mm512_mul_ps(cx[0], scale), truncation);
  const __m512 colm = _mm512_roundscale_ps(_mm512_mul_ps(cx[1], scale), truncation);
  const __m512 colb = _mm512_roundscale_ps(_mm512_mul_ps(cx[2], scale), truncation);
  const __m512 htm = _mm512_sub_ps(cy[1], cy[0]), htb = _mm512_sub_ps(cy[2], cy[0]), hmb = _mm512_sub_ps(cy[2], cy[1]);
  const __m512 ptop = _mm512_sub_ps(cyt, cy[0]), pmid = _mm512_sub_ps(cym, cy[1]);

  // The columns, their steps and the width at the middle row, eight faces at a time.
  __mmask16 left = 0;
  __m256 reciprocal[2];
  RASTERUNROLL for (int h = 0; h < 2; h++) {
    const __m512d xt = halfdoubles(colt, h), xm = halfdoubles(colm, h), xb = halfdoubles(colb, h);
    const __m512d dhtm = halfdoubles(htm, h);
    const __m512d steplong = columnstep8(_mm512_div_pd(_mm512_sub_pd(xb, xt), halfdoubles(htb, h)));
    const __m512d steptop = columnstep8(_mm512_div_pd(_mm512_sub_pd(xm, xt), dhtm));
    const __m512d width = _mm512_sub_pd(xm, _mm512_add_pd(xt, _mm512_mul_pd(steplong, dhtm)));
    const __mmask8 flat = _mm512_cmp_pd_mask(width, _mm512_setzero_pd(), _CMP_EQ_OQ);
    ok &= static_cast<__mmask16>(~(static_cast<uint32_t>(flat) << (8 * h)));
    left |= static_cast<__mmask16>(static_cast<uint32_t>(_mm512_cmp_pd_mask(width, _mm512_setzero_pd(), _CMP_LT_OQ)) << (8 * h));
    reciprocal[h] = _mm512_cvtpd_ps(_mm512_div_pd(_mm512_set1_pd(65536.0), width));
    const __m512d stepbottom = columnstep8(_mm512_div_pd(_mm512_sub_pd(xb, xm), halfdoubles(hmb, h)));
    const __m512d dptop = halfdoubles(ptop, h), dpmid = halfdoubles(pmid, h);
    _mm512_store_si512(lanes.longx + 8 * h, _mm512_cvttpd_epi64(_mm512_add_pd(xt, _mm512_mul_pd(steplong, dptop))));
    _mm512_store_si512(lanes.dxlong + 8 * h, _mm512_cvttpd_epi64(steplong));
    _mm512_store_si512(lanes.topx + 8 * h, _mm512_cvttpd_epi64(_mm512_add_pd(xt, _mm512_mul_pd(steptop, dptop))));
    _mm512_store_si512(lanes.dxtop + 8 * h, _mm512_cvttpd_epi64(steptop));
    _mm512_store_si512(lanes.bottomx + 8 * h, _mm512_cvttpd_epi64(_mm512_add_pd(xm, _mm512_mul_pd(stepbottom, dpmid))));
    _mm512_store_si512(lanes.dxbottom + 8 * h, _mm512_cvttpd_epi64(stepbottom));
  }
  if (!ok) return 0;
  const __m512 widthreciprocal = _mm512_insertf32x8(_mm512_castps256_ps512(reciprocal[0]), reciprocal[1], 1);

  // The attributes: their steps down the three edges, at each edge's first row, and the gradients.
  RASTERUNROLL for (int k = 0; k < 4; k++) {
    __m512 dalong = zero, along = zero, daltop = zero, atop = zero, dalbottom = zero, abottom = zero, g = zero;
    if (k < nattr) {
      const __m512 at = a[0][k], am = a[1][k], ab = a[2][k];
      dalong = _mm512_div_ps(_mm512_sub_ps(ab, at), htb);
      g = _mm512_mul_ps(_mm512_sub_ps(am, _mm512_add_ps(at, _mm512_mul_ps(dalong, htm))), widthreciprocal);
      along = _mm512_add_ps(at, _mm512_mul_ps(dalong, ptop));
      daltop = _mm512_div_ps(_mm512_sub_ps(am, at), htm);
      atop = _mm512_add_ps(at, _mm512_mul_ps(daltop, ptop));
      dalbottom = _mm512_div_ps(_mm512_sub_ps(ab, am), hmb);
      abottom = _mm512_add_ps(am, _mm512_mul_ps(dalbottom, pmid));
    }
    _mm512_store_ps(lanes.dalong[k], dalong);
    _mm512_store_ps(lanes.along[k], along);
    _mm512_store_ps(lanes.daltop[k], daltop);
    _mm512_store_ps(lanes.atop[k], atop);
    _mm512_store_ps(lanes.dalbottom[k], dalbottom);
    _mm512_store_ps(lanes.abottom[k], abottom);
    _mm512_store_ps(lanes.g[k], g);
    _mm512_store_ps(lanes.g16[k], _mm512_mul_ps(g, _mm512_set1_ps(16.0f)));
  }
  _mm512_store_si512(lanes.rowtop, _mm512_cvttps_epi32(cyt));
  _mm512_store_si512(lanes.rowmid, _mm512_cvttps_epi32(cym));
  _mm512_store_si512(lanes.rowbottom, _mm512_cvttps_epi32(cyb));
  lanes.firstrow = firstrow;
  lanes.endrow = endrow;
  lanes.left = left;
  lanes.near = near;
  return ok;
}

// Four attribute vectors of sixteen faces turned into each face's rasterlanes, stored at
// &(tri[i].*member) for every i of the sixteen.
template <int nattr>
NORDLYS_AVX512 inline void storelanes(rastertriangle<nattr>* tri, rasterlanes rastertriangle<nattr>::*member,
                                      const float (&attr)[4][16]) {
  const __m512 a0 = _mm512_load_ps(attr[0]), a1 = _mm512_load_ps(attr[1]), a2 = _mm512_load_ps(attr[2]),
               a3 = _mm512_load_ps(attr[3]);
  const __m512d lo01 = _mm512_castps_pd(_mm512_unpacklo_ps(a0, a1)), hi01 = _mm512_castps_pd(_mm512_unpackhi_ps(a0, a1));
  const __m512d lo23 = _mm512_castps_pd(_mm512_unpacklo_ps(a2, a3)), hi23 = _mm512_castps_pd(_mm512_unpackhi_ps(a2, a3));
  // Block b of t[j] is face 4b + j.
  const __m512 t[4] = {_mm512_castpd_ps(_mm512_unpacklo_pd(lo01, lo23)), _mm512_castpd_ps(_mm512_unpackhi_pd(lo01, lo23)),
                       _mm512_castpd_ps(_mm512_unpacklo_pd(hi01, hi23)), _mm512_castpd_ps(_mm512_unpackhi_pd(hi01, hi23))};
  for (int j = 0; j < 4; j++) {
    _mm_store_ps(reinterpret_cast<float*>(&(tri[j].*member)), _mm512_castps512_ps128(t[j]));
    _mm_store_ps(reinterpret_cast<float*>(&(tri[4 + j].*member)), _mm512_extractf32x4_ps(t[j], 1));
    _mm_store_ps(reinterpret_cast<float*>(&(tri[8 + j].*member)), _mm512_extractf32x4_ps(t[j], 2));
    _mm_store_ps(reinterpret_cast<float*>(&(tri[12 + j].*member)), _mm512_extractf32x4_ps(t[j], 3));
  }
}

// The rastertriangle of lane i, but for its attribute lanes.
template <int nattr>
inline void triangleedges(const setuplanes& lanes, int i, rastertriangle<nattr>& t) {
  t.firstrow = lanes.firstrow;
  t.endrow = lanes.endrow;
  t.rowtop = lanes.rowtop[i];
  t.rowmid = lanes.rowmid[i];
  t.rowbottom = lanes.rowbottom[i];
  t.middleleft = (lanes.left >> i) & 1;
  t.longx = lanes.longx[i];
  t.dxlong = lanes.dxlong[i];
  t.topx = lanes.topx[i];
  t.dxtop = lanes.dxtop[i];
  t.bottomx = lanes.bottomx[i];
  t.dxbottom = lanes.dxbottom[i];
  for (int k = 0; k < nattr; k++) {
    t.grad.g[k] = lanes.g[k][i];
    t.grad.g16[k] = lanes.g16[k][i];
  }
}

// The rastertriangles of the faces of bits ok.
template <int nattr>
NORDLYS_AVX512 inline void triangles(const setuplanes& lanes, uint32_t ok, rastertriangle<nattr>* tri) {
  using triangle = rastertriangle<nattr>;
  storelanes<nattr>(tri, &triangle::dalong, lanes.dalong);
  storelanes<nattr>(tri, &triangle::along, lanes.along);
  storelanes<nattr>(tri, &triangle::daltop, lanes.daltop);
  storelanes<nattr>(tri, &triangle::atop, lanes.atop);
  storelanes<nattr>(tri, &triangle::dalbottom, lanes.dalbottom);
  storelanes<nattr>(tri, &triangle::abottom, lanes.abottom);
  storelanes<nattr>(tri, &triangle::g, lanes.g);
  for (uint32_t rest = ok; rest != 0; rest &= rest - 1) triangleedges<nattr>(lanes, __builtin_ctz(rest), tri[__builtin_ctz(rest)]);
}

// The rastertriangle of lane i alone.
template <int nattr>
inline void triangle(const setuplanes& lanes, int i, rastertriangle<nattr>& t) {
  triangleedges<nattr>(lanes, i, t);
  auto lane = [i](const float (&attr)[4][16]) {
    return rasterlanes{attr[0][i], attr[1][i], attr[2][i], attr[3][i]};
  };
  t.along = lane(lanes.along);
  t.dalong = lane(lanes.dalong);
  t.atop = lane(lanes.atop);
  t.daltop = lane(lanes.daltop);
  t.abottom = lane(lanes.abottom);
  t.dalbottom = lane(lanes.dalbottom);
  t.g = lane(lanes.g);
}

// rasterfixed on sixteen floats: rounded to nearest, ties to even, 0 outside 32 bits or for NaN.
NORDLYS_AVX512 inline __m512i fixed16(__m512 f) {
  const __mmask16 inside = _mm512_cmp_ps_mask(f, _mm512_set1_ps(-2147483648.0f), _CMP_GE_OQ) &
                           _mm512_cmp_ps_mask(f, _mm512_set1_ps(2147483648.0f), _CMP_LT_OQ);
  return _mm512_maskz_cvtps_epi32(inside, f);
}

// Sixteen int64 values, held to their low 32 bits.
NORDLYS_AVX512 inline __m512i low32(const int64_t* p) {
  return _mm512_inserti64x4(_mm512_castsi256_si512(_mm512_cvtepi64_epi32(_mm512_load_si512(p))),
                            _mm512_cvtepi64_epi32(_mm512_load_si512(p + 8)), 1);
}

// The spans of a run's small faces, in the order they are walked: row k of every face (lane) at
// once, the spans drawn packed together, row after row.
struct walkspans {
  static constexpr int32_t capacity = 16 * smallrows + 16;  // the last row stores sixteen lanes
  int32_t count;
  int32_t facefirst[16];  // where face i's spans start in face order: the spans of the faces before it
  alignas(64) float q[capacity], uover[capacity], vover[capacity];  // at the span's first pixel
  alignas(64) int32_t n[capacity], at[capacity];  // length, first pixel's place
  alignas(64) uint32_t face[capacity];  // the face's lane, and 256 times the spans it drew before
  int32_t order[capacity];  // the spans in face order, each face's top to bottom
  // u, v and their steps over the span's first chunk, the texel elements of its first four pixels.
  alignas(64) uint32_t u[capacity], v[capacity], du[capacity], dv[capacity];
  alignas(64) uint32_t index[4][capacity];
};

// Steps row k of the faces of bits faces all at once, k = 0 .. their most rows less one: lane i
// does what rasterwalkrows does for face i, the turn of the short edge at rowmid made by masks.
// The drawn spans' start values, lengths, places and lanes go to spans, packed. The faces' corners
// lie within walkcolumns of column 0, so that every column an edge takes at the rows it is walked
// over fits in 32 bits (the steps of edges walked over two rows or more as well): the int64 sums
// of rasterwalkrows held to their low 32 bits, which are then the sums themselves.
NORDLYS_AVX512 inline void walk16(const setuplanes& lanes, uint32_t faces, walkspans& spans) {
  const __m512i rowtop = _mm512_load_si512(lanes.rowtop);
  const __m512i rows = _mm512_maskz_sub_epi32(static_cast<__mmask16>(faces), _mm512_load_si512(lanes.rowbottom), rowtop);
  const __m512i mid = _mm512_sub_epi32(_mm512_load_si512(lanes.rowmid), rowtop);  // the row k of the turn
  const int32_t steps = _mm512_reduce_max_epi32(rows);
  const __mmask16 left = static_cast<__mmask16>(lanes.left);
  const __m512i longx = low32(lanes.longx), dxlong = low32(lanes.dxlong), topx = low32(lanes.topx), dxtop = low32(lanes.dxtop);
  const __m512i xb = low32(lanes.bottomx), dxb = low32(lanes.dxbottom);
  // The left edge's column and step, the right edge's: the short edge t -> m's or the long one's.
  __m512i xl = _mm512_mask_blend_epi32(left, longx, topx), dxl = _mm512_mask_blend_epi32(left, dxlong, dxtop);
  __m512i xr = _mm512_mask_blend_epi32(left, topx, longx), dxr = _mm512_mask_blend_epi32(left, dxtop, dxlong);
  __m512 al[3], dal[3], ab[3], dab[3], g[3];
  RASTERUNROLL for (int k = 0; k < 3; k++) {
    al[k] = _mm512_mask_blend_ps(left, _mm512_load_ps(lanes.along[k]), _mm512_load_ps(lanes.atop[k]));
    dal[k] = _mm512_mask_blend_ps(left, _mm512_load_ps(lanes.dalong[k]), _mm512_load_ps(lanes.daltop[k]));
    ab[k] = _mm512_load_ps(lanes.abottom[k]);
    dab[k] = _mm512_load_ps(lanes.dalbottom[k]);
    g[k] = _mm512_load_ps(lanes.g[k]);
  }
  const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m512i round = _mm512_set1_epi32(65535), width = _mm512_set1_epi32(xres), zero = _mm512_setzero_si512();
  __m512i at = _mm512_mullo_epi32(rowtop, width);  // the row's first pixel
  __m512i drawnbefore = zero;  // 256 times the spans each face has drawn
  int32_t count = 0;
  for (int32_t k = 0; k < steps; k++) {
    const __m512i kk = _mm512_set1_epi32(k);
    const __mmask16 turn = _mm512_cmpeq_epi32_mask(mid, kk), turnleft = turn & left, turnright = turn & ~left;
    xl = _mm512_mask_mov_epi32(xl, turnleft, xb);
    dxl = _mm512_mask_mov_epi32(dxl, turnleft, dxb);
    xr = _mm512_mask_mov_epi32(xr, turnright, xb);
    dxr = _mm512_mask_mov_epi32(dxr, turnright, dxb);
    RASTERUNROLL for (int a = 0; a < 3; a++) {
      al[a] = _mm512_mask_mov_ps(al[a], turnleft, ab[a]);
      dal[a] = _mm512_mask_mov_ps(dal[a], turnleft, dab[a]);
    }
    // rasterspanstart's column (cl, held to column 0) and the right edge's (cr, held to the frame);
    // drawn where cr > 0 and the span is not empty.
    const __m512i cr = _mm512_srai_epi32(_mm512_add_epi32(xr, round), 16);
    const __m512i cl = _mm512_srai_epi32(_mm512_add_epi32(xl, round), 16);
    const __mmask16 before = _mm512_cmplt_epi32_mask(cl, zero);
    const __m512i clamped = _mm512_max_epi32(cl, zero), crheld = _mm512_min_epi32(cr, width);
    const __mmask16 drawn = static_cast<__mmask16>(faces) & _mm512_cmpgt_epi32_mask(rows, kk) &
                            _mm512_cmpgt_epi32_mask(cr, zero) & _mm512_cmplt_epi32_mask(clamped, crheld);
    __m512 e = _mm512_mul_ps(_mm512_cvtepi32_ps(_mm512_sub_epi32(_mm512_slli_epi32(cl, 16), xl)),
                             _mm512_set1_ps(1.0f / 65536.0f));
    e = _mm512_mask_sub_ps(e, before, e, _mm512_cvtepi32_ps(cl));
    const __mmask16 onedge = _mm512_cmp_ps_mask(e, _mm512_setzero_ps(), _CMP_EQ_OQ);
    __m512 start[3];
    RASTERUNROLL for (int a = 0; a < 3; a++) start[a] = _mm512_mask_blend_ps(onedge, _mm512_add_ps(al[a], _mm512_mul_ps(g[a], e)), al[a]);

    _mm512_storeu_ps(spans.q + count, _mm512_maskz_compress_ps(drawn, start[0]));
    _mm512_storeu_ps(spans.uover + count, _mm512_maskz_compress_ps(drawn, start[1]));
    _mm512_storeu_ps(spans.vover + count, _mm512_maskz_compress_ps(drawn, start[2]));
    _mm512_storeu_si512(spans.n + count, _mm512_maskz_compress_epi32(drawn, _mm512_sub_epi32(crheld, clamped)));
    _mm512_storeu_si512(spans.at + count, _mm512_maskz_compress_epi32(drawn, _mm512_add_epi32(at, clamped)));
    _mm512_storeu_si512(spans.face + count, _mm512_maskz_compress_epi32(drawn, _mm512_or_si512(lane, drawnbefore)));
    drawnbefore = _mm512_mask_add_epi32(drawnbefore, drawn, drawnbefore, _mm512_set1_epi32(256));
    count += __builtin_popcount(drawn);

    xl = _mm512_add_epi32(xl, dxl);
    xr = _mm512_add_epi32(xr, dxr);
    RASTERUNROLL for (int a = 0; a < 3; a++) al[a] = _mm512_add_ps(al[a], dal[a]);
    at = _mm512_add_epi32(at, width);
  }
  spans.count = count;
  // Each face's spans after those of the faces before it, each at its place among its own.
  alignas(64) uint32_t drawnby[16];
  _mm512_store_si512(drawnby, _mm512_srli_epi32(drawnbefore, 8));
  for (int32_t i = 0, first = 0; i < 16; i++) {
    spans.facefirst[i] = first;
    first += static_cast<int32_t>(drawnby[i]);
  }
  for (int32_t k = 0; k < count; k++) {
    const uint32_t face = spans.face[k];
    spans.order[spans.facefirst[face & 15u] + static_cast<int32_t>(face >> 8)] = k;
  }
}

}  // namespace

bool rasteruseavx512 = processorhasavx512();

// The run's faces set up, the small ones walked, then the first chunk of every walked span,
// sixteen spans at a time, as perspspan works it out: a span of 16 pixels steps to its end by the
// change per 16 pixels (the per-pixel change times 16, as rastersetup makes it) and divides the
// difference by 16 with a shift, a shorter one steps by its length times the change and divides
// by the length. A span of one pixel uses only the values at its start, which are the same. The
// texel elements of the first four pixels of each are worked out here too (pixels past a span's
// end take its first pixel's, so as to read nothing else). Then the faces in order, each walked
// face's spans top to bottom.
NORDLYS_AVX512 void perspcopyavx512(uint32_t* workbuffer, const texture3d* tex, const facesetup* faces, int32_t count,
                                    int32_t firstrow, int32_t endrow, const rastertexels& layout, perspspanfn longspan,
                                    persptrianglefn other) {
  setuplanes lanes;
  const uint32_t ok = setup16<3>(faces, count, firstrow, endrow, lanes);
  if (!ok) return;
  const __m512i rowtop = _mm512_load_si512(lanes.rowtop), rowbottom = _mm512_load_si512(lanes.rowbottom);
  const uint32_t small = ok & lanes.near & _mm512_cmpge_epi32_mask(rowtop, _mm512_set1_epi32(lanes.firstrow)) &
                         _mm512_cmple_epi32_mask(rowbottom, _mm512_set1_epi32(lanes.endrow)) &
                         _mm512_cmple_epi32_mask(_mm512_sub_epi32(rowbottom, rowtop), _mm512_set1_epi32(smallrows));
  walkspans spans;
  spans.count = 0;
  for (int i = 0; i < 16; i++) spans.facefirst[i] = 0;
  if (small) walk16(lanes, small, spans);

  constexpr int32_t few = 4;
  const __m512 one = _mm512_set1_ps(1.0f), sixteen = _mm512_set1_ps(16.0f);
  // The texel elements of sixteen positions (u, v), as rastertexelindex forms them.
  // A row-major layout has one field of each (the masks of the others are 0).
  const int fields = (layout.umask[1] | layout.umask[2] | layout.vmask[1] | layout.vmask[2]) != 0 ? 3 : 1;
  auto index16 = [&layout, fields](__m512i ui, __m512i vi) NORDLYS_AVX512 __attribute__((always_inline)) {
    __m512i at = _mm512_setzero_si512();
    RASTERUNROLL for (int f = 0; f < 3; f++) {
      if (f >= fields) break;
      at = _mm512_or_si512(at, _mm512_and_si512(_mm512_srl_epi32(ui, _mm_cvtsi32_si128(static_cast<int>(layout.ushift[f]))),
                                                _mm512_set1_epi32(static_cast<int>(layout.umask[f]))));
      at = _mm512_or_si512(at, _mm512_and_si512(_mm512_srl_epi32(vi, _mm_cvtsi32_si128(static_cast<int>(layout.vshift[f]))),
                                                _mm512_set1_epi32(static_cast<int>(layout.vmask[f]))));
    }
    return at;
  };
  const __m512 gradq = _mm512_load_ps(lanes.g[0]), gradu = _mm512_load_ps(lanes.g[1]), gradv = _mm512_load_ps(lanes.g[2]);
  for (int32_t first = 0; first < spans.count; first += 16) {
    const __mmask16 live = firstlanes(spans.count - first);
    const __m512i n = _mm512_maskz_loadu_epi32(live, spans.n + first);
    const __mmask16 whole = _mm512_cmpeq_epi32_mask(n, _mm512_set1_epi32(16));
    const __m512 fc = _mm512_cvtepi32_ps(n);
    auto at = [&](const float* p) NORDLYS_AVX512 { return _mm512_mask_loadu_ps(one, live, p + first); };
    const __m512 qa = at(spans.q), uover = at(spans.uover), vover = at(spans.vover);
    const __m512i face = _mm512_maskz_loadu_epi32(live, spans.face + first);
    const __m512 gq = _mm512_permutexvar_ps(face, gradq), gu = _mm512_permutexvar_ps(face, gradu),
                 gv = _mm512_permutexvar_ps(face, gradv);
    // The value over z at the span's end.
    auto end = [&](__m512 start, __m512 g) NORDLYS_AVX512 {
      return _mm512_mask_blend_ps(whole, _mm512_add_ps(start, _mm512_mul_ps(fc, g)),
                                  _mm512_add_ps(start, _mm512_mul_ps(g, sixteen)));
    };
    const __m512 ra = _mm512_div_ps(one, qa), rb = _mm512_div_ps(one, end(qa, gq));
    const __m512 ua = _mm512_mul_ps(uover, ra), va = _mm512_mul_ps(vover, ra);
    const __m512 ub = _mm512_mul_ps(end(uover, gu), rb), vb = _mm512_mul_ps(end(vover, gv), rb);
    auto step = [&](__m512 change) NORDLYS_AVX512 {
      return _mm512_mask_blend_epi32(whole, fixed16(_mm512_div_ps(change, fc)), _mm512_srai_epi32(fixed16(change), 4));
    };
    const __m512i u0 = fixed16(ua), v0 = fixed16(va), du0 = step(_mm512_sub_ps(ub, ua)), dv0 = step(_mm512_sub_ps(vb, va));
    _mm512_store_si512(spans.u + first, u0);
    _mm512_store_si512(spans.v + first, v0);
    _mm512_store_si512(spans.du + first, du0);
    _mm512_store_si512(spans.dv + first, dv0);
    __m512i ui = u0, vi = v0, index0 = _mm512_setzero_si512();
    RASTERUNROLL for (int i = 0; i < few; i++) {
      const __m512i at = index16(ui, vi);
      if (i == 0) index0 = at;
      _mm512_store_si512(spans.index[i] + first, _mm512_mask_blend_epi32(_mm512_cmpgt_epi32_mask(n, _mm512_set1_epi32(i)), index0, at));
      ui = _mm512_add_epi32(ui, du0);
      vi = _mm512_add_epi32(vi, dv0);
    }
  }

  // The spans in face order up to (not including) the one at position end in face order.
  const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  int32_t drawnto = 0;
  auto drawto = [&](int32_t end) NORDLYS_AVX512 __attribute__((always_inline)) {
    for (; drawnto < end; drawnto++) {
      const int32_t k = spans.order[drawnto];
      const int i = static_cast<int>(spans.face[k] & 15u);
      const texture3d texture = tex[i];
      uint32_t* dst = workbuffer + spans.at[k];
      const int n = spans.n[k];
      if (n <= few) {
        // Four texels read, the span's n of them written: no branch on the length.
        const __m128i texels = _mm_setr_epi32(static_cast<int>(texture[spans.index[0][k]]), static_cast<int>(texture[spans.index[1][k]]),
                                              static_cast<int>(texture[spans.index[2][k]]), static_cast<int>(texture[spans.index[3][k]]));
        _mm_mask_storeu_epi32(dst, static_cast<__mmask8>((1u << n) - 1u), texels);
      } else if (n <= 16) {
        // Pixel j at u + j * du, v + j * dv (mod 2^32, as stepping j times), its texels gathered.
        const __mmask16 pixels = static_cast<__mmask16>((1u << n) - 1u);
        const __m512i ui = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(spans.u[k])),
                                            _mm512_mullo_epi32(lane, _mm512_set1_epi32(static_cast<int>(spans.du[k]))));
        const __m512i vi = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(spans.v[k])),
                                            _mm512_mullo_epi32(lane, _mm512_set1_epi32(static_cast<int>(spans.dv[k]))));
        const __m512i texels = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), pixels, index16(ui, vi), texture, 4);
        _mm512_mask_storeu_epi32(dst, pixels, texels);
      } else {
        const float start[3] = {spans.q[k], spans.uover[k], spans.vover[k]};
        rastergradients<3> grad;
        for (int a = 0; a < 3; a++) {
          grad.g[a] = lanes.g[a][i];
          grad.g16[a] = lanes.g16[a][i];
        }
        longspan(dst, n, start, grad, texture, layout);
      }
    }
  };
  // The faces not walked here drawn in their places among the others.
  for (uint32_t rest = ok & ~small; rest != 0; rest &= rest - 1) {
    const int i = __builtin_ctz(rest);
    drawto(spans.facefirst[i]);
    rastertriangle<3> tri;
    triangle<3>(lanes, i, tri);
    other(workbuffer, tex[i], tri, layout);
  }
  drawto(spans.count);
}

template <int nattr>
NORDLYS_AVX512 uint32_t perspsetupavx512(const facesetup* faces, int32_t count, int32_t firstrow, int32_t endrow,
                                         rastertriangle<nattr>* tri) {
  setuplanes lanes;
  const uint32_t ok = setup16<nattr>(faces, count, firstrow, endrow, lanes);
  if (ok) triangles<nattr>(lanes, ok, tri);
  return ok;
}

#else  // no AVX-512 on this architecture: rasteruseavx512 is always false and this is never called

bool rasteruseavx512 = false;

void perspcopyavx512(uint32_t*, const texture3d*, const facesetup*, int32_t, int32_t, int32_t, const rastertexels&,
                     perspspanfn, persptrianglefn) {}

template <int nattr>
uint32_t perspsetupavx512(const facesetup*, int32_t, int32_t, int32_t, rastertriangle<nattr>*) {
  return 0;
}

#endif

template uint32_t perspsetupavx512<3>(const facesetup*, int32_t, int32_t, int32_t, rastertriangle<3>*);
template uint32_t perspsetupavx512<4>(const facesetup*, int32_t, int32_t, int32_t, rastertriangle<4>*);
