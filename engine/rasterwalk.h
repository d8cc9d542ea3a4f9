// rasterwalk: the triangle walker every rasterizer shares (internal to engine/raster*.cpp).
//
// rasterwalk<N>(workbuffer, face, corners, firstrow, endrow, span) orders the corners by row, rejects
// what cannot draw, steps a left and a right edge in 16.16 fixed point with sub-pixel prestep,
// carries N float attributes down the left edge and calls span(row, cl, n, start, gradients) for
// every visible span: pixels row[cl] .. row[cl + n - 1], 0 <= cl, cl + n <= xres, with the
// attribute values at pixel cl in start[] and the per-pixel gradients (constant over the triangle)
// in gradients. Only rows firstrow .. endrow - 1 (inside 0 .. yres - 1) are drawn: a band of the
// frame. Rows above the band are stepped one by one exactly as rows above the screen, so every
// span of a band is the span the whole walk draws there, bit for bit.
//
// It is two steps, which a caller may also take apart: rastersetup (rejections, corners, edges and
// gradients into a rastertriangle, reading nothing of the frame) and rasterwalkrows (the rows and
// their spans). texfaces and its kin set up a run of faces first and walk them after, in order.
//
// Edge columns are kept in 64 bits: the same values as 32-bit 16.16 wherever that fits, and no
// overflow for faces reaching far off the screen.
#pragma once
#include <cmath>
#include <cstdint>
#include <utility>
#include "engine/raster.h"
#include "engine/store.h"
#include "engine/texel.h"
#include "video/vmode.h"

// Corners this far from the origin (in pixels) or not finite are not drawn: keeps every row count
// and every 16.16 column far inside 64 bits and makes the walk over off-screen rows bounded.
inline constexpr float rastercoordlimit = 4194304.0f;  // 2^22

// Round to nearest, ties to even, of any |d| < 2^51: adding 1.5 x 2^52 leaves no fraction bits.
inline double rasterroundeven(double d) { return (d + 0x1.8p52) - 0x1.8p52; }

// ceil and floor of |f| < 2^22, sign of zero included, without a library call: the truncation is
// exact there, and a result of zero takes the sign of f as ceil and floor give it.
// The step of one is added as a select, not a branch: corners land anywhere.
inline float rasterceil(float f) {
  const float t = static_cast<float>(static_cast<int32_t>(f));
  return std::copysign(t + (t < f ? 1.0f : 0.0f), f);
}
inline float rasterfloor(float f) {
  const float t = static_cast<float>(static_cast<int32_t>(f));
  return std::copysign(t - (t > f ? 1.0f : 0.0f), f);
}

// A float value in 1/65536 units as a 16.16 integer, rounded to nearest. Values that do not fit in
// 32 bits (and NaN) come out as 0: they only arise from 1/z extrapolated past zero, where the
// texel drawn is meaningless anyway.
inline int32_t rasterfixed(float f) {
  if (!(f >= -2147483648.0f && f < 2147483648.0f)) return 0;
  return static_cast<int32_t>(rasterroundeven(f));
}

// The face textures' layout now (texshift3d and texturelayout3d, engine/store.h).
inline rastertexels rastertexelsnow() { return rastertexelsfor(texshift3d, texturelayout3d); }
// True when the face textures are the show's: 256 x 256 row-major, rastertexels256.
inline bool rastertexels256now() { return texshift3d == 8 && texturelayout3d == texlayout3d::rowmajor; }
inline uint32_t rastertexel(texture3d tex, const rastertexels& layout, uint32_t u, uint32_t v) {
  return tex[rastertexelindex(layout, u, v)];
}

// The attribute loops run over 3 or 4 values: unrolled whole, the same operations in the same order.
#define RASTERUNROLL _Pragma("GCC unroll 4")

template <int nattr>
struct rastergradients {
  float g[nattr];    // change per pixel along a row
  float g16[nattr];  // change per subdivlength (16) pixels, for the perspective chunks
};

// Four floats, or two doubles, a lane each: the set-up runs one operation on every attribute (or
// on two edges) at once. Each lane is rounded exactly as the one scalar operation it stands for,
// so the values are those of the attribute-by-attribute arithmetic, in fewer divisions.
typedef float rasterlanes __attribute__((vector_size(16)));
typedef double rasterpair __attribute__((vector_size(16)));
inline rasterlanes rasterbroadcast(float f) { return rasterlanes{f, f, f, f}; }

// A triangle set up for its walk: what rastersetup works out from the corners, all that
// rasterwalkrows needs. Rows rowtop .. rowmid - 1 are the top half (left or right edge t -> m),
// rowmid .. rowbottom - 1 the bottom half (m -> b); the long edge t -> b is the other side.
// Each edge holds its column at its first row and its step; the left edge's attributes (at its
// first row, and their step) are those of the long edge or of the two short ones.
template <int nattr>
struct rastertriangle {
  int32_t firstrow, endrow;  // the band, held inside the frame
  int32_t rowtop, rowmid, rowbottom;
  bool middleleft;           // the middle corner lies left of the long edge
  int64_t longx, dxlong, topx, dxtop, bottomx, dxbottom;
  rasterlanes along, dalong, atop, daltop, abottom, dalbottom;
  rasterlanes g;             // per-pixel gradients, as grad.g
  rastergradients<nattr> grad;
};

// Sets tri up for the rows firstrow .. endrow - 1; false when the triangle draws nothing there.
// corners(attr) fills the attributes at the three corners; it is called only once the triangle
// has passed the rejections, so that faces which draw nothing cost no divisions for them. No
// branch depends on which side the middle corner lies: faces set up one after another overlap.
template <int nattr, typename cornerfn>
inline bool rastersetup(const facesetup& face, cornerfn&& corners, int32_t firstrow, int32_t endrow,
                        rastertriangle<nattr>& tri) {
  static_assert(nattr >= 1 && nattr <= 4, "the attributes share one rasterlanes");
  const float* x = face.x;
  const float* y = face.y;
  for (int i = 0; i < 3; i++) {
    if (!(std::fabs(x[i]) < rastercoordlimit && std::fabs(y[i]) < rastercoordlimit)) return false;
  }

  // Top, middle, bottom by row; strict comparisons keep equal rows in corner order. Exchanges by
  // masks, not branches: which corner is where is a coin toss from face to face.
  auto exchange = [](int& p, int& q, bool swap) {
    const int mask = -static_cast<int>(swap), d = (p ^ q) & mask;
    p ^= d;
    q ^= d;
  };
  int t = 0, m = 1, b = 2;
  exchange(t, m, y[0] > y[1]);
  exchange(t, b, y[t] > y[2]);
  exchange(m, b, y[m] > y[b]);

  // Rejections, in this order: one column, one row, wholly above, below, left, right.
  const float cx0 = rasterceil(x[0]), cx1 = rasterceil(x[1]), cx2 = rasterceil(x[2]);
  const float cyt = rasterceil(y[t]), cym = rasterceil(y[m]), cyb = rasterceil(y[b]);
  const float fxres = static_cast<float>(xres), fyres = static_cast<float>(yres);
  if (cx0 == cx1 && cx1 == cx2) return false;
  if (cyt == cyb) return false;
  if (cyb < 0.0f) return false;
  if (cyt >= fyres) return false;
  if (cx0 < 0.0f && cx1 < 0.0f && cx2 < 0.0f) return false;
  if (cx0 >= fxres && cx1 >= fxres && cx2 >= fxres) return false;
  if (firstrow < 0) firstrow = 0;
  if (endrow > yres) endrow = yres;
  if (cyb <= static_cast<float>(firstrow) || cyt >= static_cast<float>(endrow)) return false;  // not in the band
  float attr[nattr][3];
  corners(attr);
  // Each corner's attributes in the lanes (unused lanes 0).
  auto cornerlanes = [&attr](int c) {
    rasterlanes v = {0.0f, 0.0f, 0.0f, 0.0f};
    RASTERUNROLL for (int k = 0; k < nattr; k++) v[k] = attr[k][c];
    return v;
  };
  const rasterlanes at = cornerlanes(t), am = cornerlanes(m), ab = cornerlanes(b);

  // Corner columns in 16.16 (x * 65536 is exact in float, the cast truncates toward zero).
  int64_t cornerx[3];
  for (int i = 0; i < 3; i++) cornerx[i] = static_cast<int64_t>(x[i] * 65536.0f);
  const float htm = y[m] - y[t], htb = y[b] - y[t], hmb = y[b] - y[m];

  // An edge's column step, (to - from) / h rounded. A step of 2^50 (2^34 pixels a row) only arises
  // from a sliver a hair high, which has one row at most (or from an edge of no height, whose
  // step is never used); the bound keeps the integer conversion defined.
  auto columnstep = [](double quotient) {
    double step = rasterroundeven(quotient);
    if (!(step > -0x1p50 && step < 0x1p50)) step = step < 0.0 ? -0x1p50 : 0x1p50;
    return static_cast<int64_t>(step);
  };
  // An edge starts at the first row at or below its corner: trunc(X + step * p), p in [0, 1).
  auto prestepcolumn = [](int64_t start, int64_t step, float p) {
    return static_cast<int64_t>(static_cast<double>(start) + static_cast<double>(step) * p);
  };

  // Long edge t -> b and short edge t -> m in one division; the triangle's width at the middle
  // row in 1/65536 pixel.
  const rasterpair steps = rasterpair{static_cast<double>(cornerx[b] - cornerx[t]),
                                      static_cast<double>(cornerx[m] - cornerx[t])} /
                           rasterpair{static_cast<double>(htb), static_cast<double>(htm)};
  const int64_t dxlong = columnstep(steps[0]), dxtop = columnstep(steps[1]);
  const rasterlanes dalong = (ab - at) / rasterbroadcast(htb);
  const double width = static_cast<double>(cornerx[m]) -
                       (static_cast<double>(cornerx[t]) + static_cast<double>(dxlong) * htm);
  if (width == 0.0) return false;

  // Per-pixel gradients from the middle row, the widest: attribute difference across it / width
  // (in one division with the short edge m -> b).
  const rasterpair widthandbottom =
      rasterpair{65536.0, static_cast<double>(cornerx[b] - cornerx[m])} /
      rasterpair{width, static_cast<double>(hmb)};
  const rasterlanes g = (am - (at + dalong * rasterbroadcast(htm))) *
                        rasterbroadcast(static_cast<float>(widthandbottom[0]));
  tri.g = g;
  RASTERUNROLL for (int k = 0; k < nattr; k++) {
    tri.grad.g[k] = g[k];
    tri.grad.g16[k] = g[k] * 16.0f;
  }

  // Every edge, and the short edges' attributes whichever side they are on (those of an edge of
  // no height, never walked, are whatever the division gives).
  const float ptop = cyt - y[t], pmid = cym - y[m];
  tri.firstrow = firstrow;
  tri.endrow = endrow;
  tri.rowtop = static_cast<int32_t>(cyt);
  tri.rowmid = static_cast<int32_t>(cym);
  tri.rowbottom = static_cast<int32_t>(cyb);
  tri.middleleft = width < 0.0;
  tri.longx = prestepcolumn(cornerx[t], dxlong, ptop);
  tri.dxlong = dxlong;
  tri.topx = prestepcolumn(cornerx[t], dxtop, ptop);
  tri.dxtop = dxtop;
  tri.dxbottom = columnstep(widthandbottom[1]);
  tri.bottomx = prestepcolumn(cornerx[m], tri.dxbottom, pmid);
  tri.dalong = dalong;
  tri.along = at + dalong * rasterbroadcast(ptop);
  tri.daltop = (am - at) / rasterbroadcast(htm);
  tri.atop = at + tri.daltop * rasterbroadcast(ptop);
  tri.dalbottom = (ab - am) / rasterbroadcast(hmb);
  tri.abottom = am + tri.dalbottom * rasterbroadcast(pmid);
  return true;
}

// Where a row's span starts: the first pixel centre at or right of the left edge (left, 16.16),
// held to column 0, with the attributes a of the edge stepped there by the gradients g into
// start. No step at all where the edge meets the pixel centre (a as it is, its sign of zero too):
// chosen lane by lane, not by a branch.
template <int nattr>
[[gnu::always_inline]] inline int64_t rasterspanstart(int64_t left, rasterlanes a, rasterlanes g, float* start) {
  int64_t cl = (left + 65535) >> 16;
  float e = static_cast<float>(cl * 65536 - left) * (1.0f / 65536.0f);
  if (cl < 0) {
    e -= static_cast<float>(cl);
    cl = 0;
  }
  const rasterlanes ev = rasterbroadcast(e);
  const rasterlanes stepped = ev == rasterlanes{0.0f, 0.0f, 0.0f, 0.0f} ? a : a + g * ev;
  RASTERUNROLL for (int k = 0; k < nattr; k++) start[k] = stepped[k];
  return cl;
}

// Steps the edges of tri down its rows and calls span for every visible span.
template <int nattr, typename spanfn>
inline void rasterwalkrows(uint32_t* workbuffer, const rastertriangle<nattr>& tri, spanfn&& span) {
  const int32_t firstrow = tri.firstrow, endrow = tri.endrow;
  const rasterlanes g = tri.g;
  // The left edge carries the attributes, the right edge only its column.
  int64_t xl = 0, dxl = 0, xr = 0, dxr = 0;
  rasterlanes al = {0.0f, 0.0f, 0.0f, 0.0f}, dal = al;
  if (tri.middleleft) {
    xr = tri.longx;
    dxr = tri.dxlong;
  } else {
    xl = tri.longx;
    dxl = tri.dxlong;
    dal = tri.dalong;
    al = tri.along;
  }

  float start[4];
  auto walkrows = [&](int row, int rowend) __attribute__((always_inline)) {
    // Rows more than farrows above the screen are passed in one stride: a corner thrown far off
    // by a point next to the near plane would otherwise cost a turn of the loop per row, up to
    // billions. Nearer rows are stepped one by one as designed, which covers every face the show
    // draws (its faces reach at most some 500 rows above the screen); only the attributes of a
    // face reaching beyond that may round differently.
    constexpr int farrows = 1 << 16;
    if (row < -farrows) {
      const int last = rowend < -farrows ? rowend : -farrows;
      const int64_t n = static_cast<int64_t>(last) - row;
      auto stride = [n](int64_t column, int64_t step) {
        int64_t moved = 0;
        if (__builtin_mul_overflow(step, n, &moved) || __builtin_add_overflow(column, moved, &moved)) {
          return step < 0 ? INT64_MIN / 2 : INT64_MAX / 2;
        }
        return moved;
      };
      xl = stride(xl, dxl);
      xr = stride(xr, dxr);
      al += dal * rasterbroadcast(static_cast<float>(n));
      row = last;
    }
    // The edges step in locals: kept in registers across the span calls, not stored every row.
    int64_t left = xl, right = xr;
    const int64_t dleft = dxl, dright = dxr;
    rasterlanes a = al;
    const rasterlanes da = dal;
    bool inband = true;
    for (; row < rowend; row++) {
      if (row >= endrow) {
        inband = false;
        break;
      }
      int64_t cr = (right + 65535) >> 16;
      if (cr > 0 && row >= firstrow) {
        const int64_t cl = rasterspanstart<nattr>(left, a, g, start);
        if (cr > xres) cr = xres;
        if (cr - cl > 0) {
          span(workbuffer + static_cast<int64_t>(row) * xres, static_cast<int>(cl),
               static_cast<int>(cr - cl), start, tri.grad);
        }
      }
      left += dleft;
      right += dright;
      a += da;
    }
    xl = left;
    xr = right;
    al = a;
    return inband;
  };

  if (tri.rowtop < tri.rowmid) {
    if (tri.middleleft) {
      dxl = tri.dxtop;
      xl = tri.topx;
      dal = tri.daltop;
      al = tri.atop;
    } else {
      dxr = tri.dxtop;
      xr = tri.topx;
    }
    if (!walkrows(tri.rowtop, tri.rowmid)) return;
  }
  if (tri.rowmid < tri.rowbottom) {
    if (tri.middleleft) {
      dxl = tri.dxbottom;
      xl = tri.bottomx;
      dal = tri.dalbottom;
      al = tri.abottom;
    } else {
      dxr = tri.dxbottom;
      xr = tri.bottomx;
    }
    walkrows(tri.rowmid, tri.rowbottom);
  }
}

// The whole walk of one triangle: set up, then its rows.
template <int nattr, typename cornerfn, typename spanfn>
inline void rasterwalk(uint32_t* workbuffer, const facesetup& face, cornerfn&& corners,
                       int32_t firstrow, int32_t endrow, spanfn&& span) {
  rastertriangle<nattr> tri;
  if (rastersetup<nattr>(face, corners, firstrow, endrow, tri)) rasterwalkrows(workbuffer, tri, span);
}
