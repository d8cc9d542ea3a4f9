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
// Edge columns are kept in 64 bits: the same values as 32-bit 16.16 wherever that fits, and no
// overflow for faces reaching far off the screen.
#pragma once
#include <cmath>
#include <cstdint>
#include <utility>
#include "engine/raster.h"
#include "engine/store.h"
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

// Where texel (bits 16.. of u, bits 16.. of v) lies in a texture of 1 << texshift3d texels a side
// laid out as texturelayout3d says: the sum of three bit fields of u and three of v, each
// (u >> ushift[i]) & umask[i], (v >> vshift[i]) & vmask[i], the fields all apart. Row-major is one
// field each, column c = (u >> 16) & (side - 1) and row r times the side; the tiled layout spreads
// c and r over the index as texlayout3d describes (engine/store.h). The show's 256 x 256 row-major
// is a constant so that its loops keep immediate masks; other sizes read the layout at run time.
struct rastertexels {
  uint32_t ushift[3], umask[3], vshift[3], vmask[3];
};
inline constexpr int32_t rastertexblockshift = 2;  // tiled: 4 x 4 texels, one 64-byte line
inline constexpr int32_t rastertextileshift = 5;   // tiled: 32 x 32 texels, one 4 KB page
constexpr rastertexels rastertexelsfor(int32_t shift, texlayout3d layout) {
  const uint32_t k = static_cast<uint32_t>(shift), side = 1u << k;
  if (layout == texlayout3d::rowmajor) return {{16, 16, 16}, {side - 1, 0, 0}, {16 - k, 16, 16}, {(side - 1) << k, 0, 0}};
  // Texel bits: block b (the low bits of c and r), tile t (the block's place in its tile), the rest
  // the tile's place; a side under a block or a tile is one block or tile.
  const uint32_t b = k < rastertexblockshift ? k : rastertexblockshift;
  const uint32_t t = k < rastertextileshift ? k : rastertextileshift;
  const uint32_t blocks = (1u << (t - b)) - 1u, tiles = (side >> t) - 1u;
  // Index bits, low to high: c's block bits, r's, c's block place, r's, c's tile place, r's.
  return {{16, 16 - b, 16 - t}, {(1u << b) - 1u, blocks << 2 * b, tiles << 2 * t},
          {16 - b, 16 - t, 16 - k}, {((1u << b) - 1u) << b, blocks << (t + b), tiles << (k + t)}};
}
inline constexpr rastertexels rastertexels256 = rastertexelsfor(8, texlayout3d::rowmajor);
inline rastertexels rastertexelsnow() { return rastertexelsfor(texshift3d, texturelayout3d); }
// True when the face textures are the show's: 256 x 256 row-major, rastertexels256.
inline bool rastertexels256now() { return texshift3d == 8 && texturelayout3d == texlayout3d::rowmajor; }
inline uint32_t rastertexelindex(const rastertexels& layout, uint32_t u, uint32_t v) {
  uint32_t index = 0;
  _Pragma("GCC unroll 3") for (int i = 0; i < 3; i++) {
    index |= ((u >> layout.ushift[i]) & layout.umask[i]) | ((v >> layout.vshift[i]) & layout.vmask[i]);
  }
  return index;
}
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

// corners(attr) fills the attributes at the three corners; it is called only once the triangle
// has passed the rejections, so that faces which draw nothing cost no divisions for them.
template <int nattr, typename cornerfn, typename spanfn>
inline void rasterwalk(uint32_t* workbuffer, const facesetup& face, cornerfn&& corners,
                       int32_t firstrow, int32_t endrow, spanfn&& span) {
  const float* x = face.x;
  const float* y = face.y;
  for (int i = 0; i < 3; i++) {
    if (!(std::fabs(x[i]) < rastercoordlimit && std::fabs(y[i]) < rastercoordlimit)) return;
  }

  // Top, middle, bottom by row; strict comparisons keep equal rows in corner order.
  int t = 0, m = 1, b = 2;
  if (y[0] > y[1]) std::swap(t, m);
  if (y[t] > y[2]) std::swap(t, b);
  if (y[m] > y[b]) std::swap(m, b);

  // Rejections, in this order: one column, one row, wholly above, below, left, right.
  const float cx0 = rasterceil(x[0]), cx1 = rasterceil(x[1]), cx2 = rasterceil(x[2]);
  const float cyt = rasterceil(y[t]), cym = rasterceil(y[m]), cyb = rasterceil(y[b]);
  const float fxres = static_cast<float>(xres), fyres = static_cast<float>(yres);
  if (cx0 == cx1 && cx1 == cx2) return;
  if (cyt == cyb) return;
  if (cyb < 0.0f) return;
  if (cyt >= fyres) return;
  if (cx0 < 0.0f && cx1 < 0.0f && cx2 < 0.0f) return;
  if (cx0 >= fxres && cx1 >= fxres && cx2 >= fxres) return;
  if (firstrow < 0) firstrow = 0;
  if (endrow > yres) endrow = yres;
  if (cyb <= static_cast<float>(firstrow) || cyt >= static_cast<float>(endrow)) return;  // not in the band
  float attr[nattr][3];
  corners(attr);

  // Corner columns in 16.16 (x * 65536 is exact in float, the cast truncates toward zero).
  int64_t cornerx[3];
  for (int i = 0; i < 3; i++) cornerx[i] = static_cast<int64_t>(x[i] * 65536.0f);
  const float htm = y[m] - y[t], htb = y[b] - y[t], hmb = y[b] - y[m];

  // A column step of 2^50 (2^34 pixels a row) only arises from a sliver a hair high, which has one
  // row at most; the bound keeps the integer conversion defined.
  auto columnstep = [](int64_t from, int64_t to, float h) {
    double step = rasterroundeven(static_cast<double>(to - from) / static_cast<double>(h));
    if (!(step > -0x1p50 && step < 0x1p50)) step = step < 0.0 ? -0x1p50 : 0x1p50;
    return static_cast<int64_t>(step);
  };
  // An edge starts at the first row at or below its corner: trunc(X + step * p), p in [0, 1).
  auto prestepcolumn = [](int64_t start, int64_t step, float p) {
    return static_cast<int64_t>(static_cast<double>(start) + static_cast<double>(step) * p);
  };

  // Long edge t -> b, and the triangle's width at the middle row in 1/65536 pixel.
  const int64_t dxlong = columnstep(cornerx[t], cornerx[b], htb);
  float dalong[nattr];
  RASTERUNROLL for (int k = 0; k < nattr; k++) dalong[k] = (attr[k][b] - attr[k][t]) / htb;
  const double width = static_cast<double>(cornerx[m]) -
                       (static_cast<double>(cornerx[t]) + static_cast<double>(dxlong) * htm);
  if (width == 0.0) return;
  const bool middleleft = width < 0.0;

  // Per-pixel gradients from the middle row, the widest: attribute difference across it / width.
  rastergradients<nattr> grad;
  const float perpixel = static_cast<float>(65536.0 / width);
  RASTERUNROLL for (int k = 0; k < nattr; k++) {
    grad.g[k] = (attr[k][m] - (attr[k][t] + dalong[k] * htm)) * perpixel;
    grad.g16[k] = grad.g[k] * 16.0f;
  }

  // The left edge carries the attributes, the right edge only its column.
  int64_t xl = 0, dxl = 0, xr = 0, dxr = 0;
  float al[nattr] = {}, dal[nattr] = {};
  const float ptop = cyt - y[t];
  const int64_t longx = prestepcolumn(cornerx[t], dxlong, ptop);
  if (middleleft) {
    xr = longx;
    dxr = dxlong;
  } else {
    xl = longx;
    dxl = dxlong;
    RASTERUNROLL for (int k = 0; k < nattr; k++) {
      dal[k] = dalong[k];
      al[k] = attr[k][t] + dalong[k] * ptop;
    }
  }

  float start[nattr];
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
      RASTERUNROLL for (int k = 0; k < nattr; k++) al[k] += dal[k] * static_cast<float>(n);
      row = last;
    }
    // The edges step in locals: kept in registers across the span calls, not stored every row.
    int64_t left = xl, right = xr;
    const int64_t dleft = dxl, dright = dxr;
    float a[nattr], da[nattr];
    RASTERUNROLL for (int k = 0; k < nattr; k++) {
      a[k] = al[k];
      da[k] = dal[k];
    }
    bool inband = true;
    for (; row < rowend; row++) {
      if (row >= endrow) {
        inband = false;
        break;
      }
      int64_t cr = (right + 65535) >> 16;
      if (cr > 0 && row >= firstrow) {
        int64_t cl = (left + 65535) >> 16;
        float e = static_cast<float>(cl * 65536 - left) * (1.0f / 65536.0f);
        if (cl < 0) {
          e -= static_cast<float>(cl);
          cl = 0;
        }
        // No step at all where the edge meets the pixel centre (a as it is, its sign of zero too).
        RASTERUNROLL for (int k = 0; k < nattr; k++) {
          const float stepped = a[k] + grad.g[k] * e;
          start[k] = e == 0.0f ? a[k] : stepped;
        }
        if (cr > xres) cr = xres;
        if (cr - cl > 0) {
          span(workbuffer + static_cast<int64_t>(row) * xres, static_cast<int>(cl),
               static_cast<int>(cr - cl), start, grad);
        }
      }
      left += dleft;
      right += dright;
      RASTERUNROLL for (int k = 0; k < nattr; k++) a[k] += da[k];
    }
    xl = left;
    xr = right;
    RASTERUNROLL for (int k = 0; k < nattr; k++) al[k] = a[k];
    return inband;
  };

  const int rowtop = static_cast<int>(cyt), rowmid = static_cast<int>(cym),
            rowbottom = static_cast<int>(cyb);
  if (rowtop < rowmid) {
    const int64_t shortx = prestepcolumn(cornerx[t], columnstep(cornerx[t], cornerx[m], htm), ptop);
    if (middleleft) {
      dxl = columnstep(cornerx[t], cornerx[m], htm);
      xl = shortx;
      RASTERUNROLL for (int k = 0; k < nattr; k++) {
        dal[k] = (attr[k][m] - attr[k][t]) / htm;
        al[k] = attr[k][t] + dal[k] * ptop;
      }
    } else {
      dxr = columnstep(cornerx[t], cornerx[m], htm);
      xr = shortx;
    }
    if (!walkrows(rowtop, rowmid)) return;
  }
  if (rowmid < rowbottom) {
    const float pmid = cym - y[m];
    const int64_t step = columnstep(cornerx[m], cornerx[b], hmb);
    const int64_t shortx = prestepcolumn(cornerx[m], step, pmid);
    if (middleleft) {
      dxl = step;
      xl = shortx;
      RASTERUNROLL for (int k = 0; k < nattr; k++) {
        dal[k] = (attr[k][b] - attr[k][m]) / hmb;
        al[k] = attr[k][m] + dal[k] * pmid;
      }
    } else {
      dxr = step;
      xr = shortx;
    }
    walkrows(rowmid, rowbottom);
  }
}
