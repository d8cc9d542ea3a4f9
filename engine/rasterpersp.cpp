// rasterpersp: the perspective-correct rasterizers texface, shadeface and glassface.
//
// Along a span the walker hands over q = 1/z and U = u/z, V = v/z, S = s/z, all linear in screen
// space. Every 16 pixels (a chunk) the exact u = U/q, v, s are formed at the chunk's two ends and
// the chunk is stepped linearly between them in 16.16; the remainder under 16 is one last chunk.
// With AVX2 a face's chunks go through a queue (engine/rasterwide.h) that asks for their texels a
// few chunks before it draws them. With AVX-512 a run's faces are set up sixteen at a time, and
// where the copy look takes the plain loops its small faces are walked sixteen at a time as well,
// their spans' first chunks worked out sixteen at a time (engine/rastersetupwide.cpp).
#include <cstdint>
#include "engine/raster.h"
#include "engine/rasterwalk.h"
#include "engine/rasterwide.h"
#include "fx/tables.h"
#include "video/vmode.h"

namespace {


// The texel's channels through lighttable row (s >> 16) & 255; the top byte stays the texel's.
inline uint32_t shadetexel(uint32_t t, uint32_t s) {
  const uint8_t* light = lighttable[(s >> 16) & 0xFFu];
  return light[t & 0xFFu] | (static_cast<uint32_t>(light[(t >> 8) & 0xFFu]) << 8) |
         (static_cast<uint32_t>(light[(t >> 16) & 0xFFu]) << 16) | (t & 0xFF000000u);
}

// The chunk length. subdivlength holds the same value once maketables has run; the constant keeps a
// frame drawn before that from looping on chunks of 0 pixels.
constexpr int chunk = 1 << subdivshift;

// One span of n pixels from dst[0], attribute values at dst[0] in start (q, U, V[, S]).
// Stepping is in uint32 so that coordinates wrap every 2^32 as well as every 256 texels.
// anysize: the texture's size and layout are read from layout instead of being 256 x 256 row-major.
template <persplook look, int nattr, bool anysize>
inline void perspspan(uint32_t* dst, int n, const float* start, const rastergradients<nattr>& grad,
                      texture3d tex, const rastertexels& layout) {
  auto texel = [tex, &layout](uint32_t u, uint32_t v) {
    return rastertexel(tex, anysize ? layout : rastertexels256, u, v);
  };
  constexpr bool shaded = look != persplook::copy;
  if (n == 1) {  // one pixel: the texel at the start, no step needed (the faces' commonest span)
    const float reciprocal = 1.0f / start[0];
    const uint32_t u = static_cast<uint32_t>(rasterfixed(start[1] * reciprocal));
    const uint32_t v = static_cast<uint32_t>(rasterfixed(start[2] * reciprocal));
    if constexpr (look == persplook::copy) {
      *dst = texel(u, v);
    } else {
      const uint32_t s = static_cast<uint32_t>(rasterfixed(start[nattr - 1] * reciprocal));
      const uint32_t t = texel(u, v);
      const uint32_t lit = shadetexel(t, s);
      *dst = look == persplook::shade ? lit
                                      : ((lit >> 1) & 0x7F7F7Fu) + ((*dst >> 1) & 0x7F7F7Fu) + (t & 0xFF000000u);
    }
    return;
  }
  float qa = start[0], ua_over = start[1], va_over = start[2];
  float sa_over = shaded ? start[nattr - 1] : 0.0f;
  float reciprocal = 1.0f / qa;
  float ua = ua_over * reciprocal, va = va_over * reciprocal, sa = sa_over * reciprocal;
  while (n > 0) {
    const int c = n >= chunk ? chunk : n;
    float qb, ub_over, vb_over, sb_over = 0.0f;
    if (c == chunk) {
      qb = qa + grad.g16[0];
      ub_over = ua_over + grad.g16[1];
      vb_over = va_over + grad.g16[2];
      if (shaded) sb_over = sa_over + grad.g16[nattr - 1];
    } else {
      const float fc = static_cast<float>(c);
      qb = qa + fc * grad.g[0];
      ub_over = ua_over + fc * grad.g[1];
      vb_over = va_over + fc * grad.g[2];
      if (shaded) sb_over = sa_over + fc * grad.g[nattr - 1];
    }
    reciprocal = 1.0f / qb;  // the one division of the chunk, kept for the next chunk's start
    const float ub = ub_over * reciprocal, vb = vb_over * reciprocal, sb = sb_over * reciprocal;

    uint32_t u = static_cast<uint32_t>(rasterfixed(ua));
    uint32_t v = static_cast<uint32_t>(rasterfixed(va));
    uint32_t s = shaded ? static_cast<uint32_t>(rasterfixed(sa)) : 0u;
    uint32_t du, dv, ds = 0;
    if (c == chunk) {
      // A full chunk divides by 16 with a shift (rounding toward minus infinity).
      du = static_cast<uint32_t>(rasterfixed(ub - ua) >> subdivshift);
      dv = static_cast<uint32_t>(rasterfixed(vb - va) >> subdivshift);
      if (shaded) ds = static_cast<uint32_t>(rasterfixed(sb - sa) >> subdivshift);
    } else {
      const float fc = static_cast<float>(c);
      du = static_cast<uint32_t>(rasterfixed((ub - ua) / fc));
      dv = static_cast<uint32_t>(rasterfixed((vb - va) / fc));
      if (shaded) ds = static_cast<uint32_t>(rasterfixed((sb - sa) / fc));
    }

    if constexpr (look == persplook::copy) {
      uint32_t* p = dst;
      for (int i = c >> 1; i > 0; i--) {  // two pixels an iteration
        p[0] = texel(u, v);
        p[1] = texel(u + du, v + dv);
        u += du << 1;
        v += dv << 1;
        p += 2;
      }
      if (c & 1) *p = texel(u, v);
    } else if constexpr (look == persplook::shade) {
      uint32_t* p = dst;
      for (int i = c >> 1; i > 0; i--) {
        p[0] = shadetexel(texel(u, v), s);
        p[1] = shadetexel(texel(u + du, v + dv), s + ds);
        u += du << 1;
        v += dv << 1;
        s += ds << 1;
        p += 2;
      }
      if (c & 1) *p = shadetexel(texel(u, v), s);
    } else {
      for (int i = 0; i < c; i++) {
        const uint32_t t = texel(u, v);
        const uint32_t lit = shadetexel(t, s);
        // Half of each channel of both, added: at most 127 + 127, nothing carries between channels.
        dst[i] = ((lit >> 1) & 0x7F7F7Fu) + ((dst[i] >> 1) & 0x7F7F7Fu) + (t & 0xFF000000u);
        u += du;
        v += dv;
        s += ds;
      }
    }

    qa = qb;
    ua_over = ub_over;
    va_over = vb_over;
    sa_over = sb_over;
    ua = ub;
    va = vb;
    sa = sb;
    dst += c;
    n -= c;
  }
}

// q = 1/z, then u, v (and s) over z at each corner: the values linear in screen space. The three
// divisions share one rasterlanes.
template <int nattr>
void perspcorners(const facesetup& face, float (&attr)[nattr][3]) {
  const rasterlanes q = rasterbroadcast(1.0f) / rasterlanes{face.z[0], face.z[1], face.z[2], 1.0f};
  for (int i = 0; i < 3; i++) {
    attr[0][i] = q[i];
    attr[1][i] = face.u[i] * q[i];
    attr[2][i] = face.v[i] * q[i];
    if constexpr (nattr == 4) attr[3][i] = face.s[i] * q[i];
  }
}

// The wide loops compute the light table's values, so they wait for maketables as well. A copy
// from the show's 256-texel row-major texture is as quick in the plain loop, whose masks are
// constants.
template <persplook look>
bool perspwide() {
  return rasteruseavx2 && (look == persplook::copy ? !rastertexels256now() : subdivlength == chunk);
}

// The rows of a triangle set up by rastersetup, by the span loop that suits the texture's size;
// with the wide loops (queue not null) its chunks go to queue, which the caller drains.
template <persplook look, int nattr>
void perspwalk(uint32_t* workbuffer, texture3d tex, const rastertriangle<nattr>& tri,
               const rastertexels& layout, perspqueue* queue) {
  if (queue) {
    rasterwalkrows<nattr>(workbuffer, tri,
                          [queue](uint32_t* row, int cl, int n, const float* start,
                                  const rastergradients<nattr>& grad) {
                            // Spans of one chunk are set up eight at a time, each longer one by itself.
                            if (n <= chunk) {
                              perspshortavx2<look>(*queue, row + cl, n, start, grad.g, grad.g16);
                            } else {
                              perspspanavx2<look>(*queue, row + cl, n, start, grad.g, grad.g16);
                            }
                          });
  } else if (rastertexels256now()) {
    rasterwalkrows<nattr>(workbuffer, tri,
                          [tex, &layout](uint32_t* row, int cl, int n, const float* start,
                                         const rastergradients<nattr>& grad) {
                            perspspan<look, nattr, false>(row + cl, n, start, grad, tex, layout);
                          });
  } else {
    rasterwalkrows<nattr>(workbuffer, tri,
                          [tex, &layout](uint32_t* row, int cl, int n, const float* start,
                                         const rastergradients<nattr>& grad) {
                            perspspan<look, nattr, true>(row + cl, n, start, grad, tex, layout);
                          });
  }
}

// The plain walk of a triangle of the copy look, for the faces perspcopyavx512 does not walk itself.
void perspcopywalk(uint32_t* workbuffer, texture3d tex, const rastertriangle<3>& tri, const rastertexels& layout) {
  perspwalk<persplook::copy, 3>(workbuffer, tex, tri, layout, nullptr);
}

template <persplook look, int nattr>
void perspface(uint32_t* workbuffer, texture3d tex, const facesetup& face, int32_t firstrow,
               int32_t endrow) {
  auto corners = [&face](float (&attr)[nattr][3]) { perspcorners(face, attr); };
  rastertriangle<nattr> tri;
  if (!rastersetup<nattr>(face, corners, firstrow, endrow, tri)) return;
  const rastertexels layout = rastertexelsnow();
  if (!perspwide<look>()) {
    perspwalk<look, nattr>(workbuffer, tex, tri, layout, nullptr);
    return;
  }
  perspqueue queue;
  queue.tex = tex;
  queue.layout = layout;
  perspwalk<look, nattr>(workbuffer, tex, tri, layout, &queue);
  perspdrainavx2<look>(queue);
}

// A run of faces: rasterbatch set-ups at a time, then their rows in order. With the wide loops one
// queue holds the run's chunks in order, drained where the texture changes and at the end; a
// face's spans waiting for their set-up are queued as it ends, before any chunk of the next face.
template <persplook look, int nattr>
void perspfaces(uint32_t* workbuffer, const texture3d* tex, const facesetup* faces, int32_t count,
                int32_t firstrow, int32_t endrow) {
  const bool wide = perspwide<look>();
  // The copy look with the plain loops walks its small faces sixteen at a time. The show's layout
  // is read from the constant, not from a copy just built.
  if constexpr (look == persplook::copy) {
    if (rasteruseavx512 && !wide) {
      const bool show = rastertexels256now();
      const rastertexels any = rastertexelsnow();
      const rastertexels& layout = show ? rastertexels256 : any;
      const perspspanfn longspan = show ? perspspanfn{perspspan<persplook::copy, 3, false>}
                                        : perspspanfn{perspspan<persplook::copy, 3, true>};
      for (int32_t first = 0; first < count; first += rasterbatch) {
        const int32_t n = count - first < rasterbatch ? count - first : rasterbatch;
        perspcopyavx512(workbuffer, tex + first, faces + first, n, firstrow, endrow, layout, longspan, perspcopywalk);
      }
      return;
    }
  }
  const rastertexels layout = rastertexelsnow();
  perspqueue queue;
  queue.tex = nullptr;
  queue.layout = layout;
  rastertriangle<nattr> tri[rasterbatch];
  for (int32_t first = 0; first < count; first += rasterbatch) {
    const int32_t n = count - first < rasterbatch ? count - first : rasterbatch;
    // Bit i: face first + i draws, set up in tri[i].
    uint32_t drawn = 0;
    if (rasteruseavx512) {
      drawn = perspsetupavx512<nattr>(faces + first, n, firstrow, endrow, tri);
    } else {
      for (int32_t i = 0; i < n; i++) {
        const facesetup& face = faces[first + i];
        auto corners = [&face](float (&attr)[nattr][3]) { perspcorners(face, attr); };
        drawn |= rastersetup<nattr>(face, corners, firstrow, endrow, tri[i]) ? 1u << i : 0u;
      }
    }
    for (; drawn != 0; drawn &= drawn - 1) {
      const int i = __builtin_ctz(drawn);
      const texture3d texture = tex[first + i];
      if (wide && texture != queue.tex) {
        perspdrainavx2<look>(queue);
        queue.tex = texture;
      }
      perspwalk<look, nattr>(workbuffer, texture, tri[i], layout, wide ? &queue : nullptr);
      if (wide) perspqueuewaitingavx2<look>(queue);
    }
  }
  if (wide) perspdrainavx2<look>(queue);
}

}  // namespace

void texface(uint32_t* workbuffer, texture3d tex, const facesetup& face, int32_t firstrow,
             int32_t endrow) {
  perspface<persplook::copy, 3>(workbuffer, tex, face, firstrow, endrow);
}

void shadeface(uint32_t* workbuffer, texture3d tex, const facesetup& face, int32_t firstrow,
               int32_t endrow) {
  perspface<persplook::shade, 4>(workbuffer, tex, face, firstrow, endrow);
}

void glassface(uint32_t* workbuffer, texture3d tex, const facesetup& face, int32_t firstrow,
               int32_t endrow) {
  perspface<persplook::glass, 4>(workbuffer, tex, face, firstrow, endrow);
}

void texfaces(uint32_t* workbuffer, const texture3d* tex, const facesetup* faces, int32_t count,
              int32_t firstrow, int32_t endrow) {
  perspfaces<persplook::copy, 3>(workbuffer, tex, faces, count, firstrow, endrow);
}

void shadefaces(uint32_t* workbuffer, const texture3d* tex, const facesetup* faces, int32_t count,
                int32_t firstrow, int32_t endrow) {
  perspfaces<persplook::shade, 4>(workbuffer, tex, faces, count, firstrow, endrow);
}

void glassfaces(uint32_t* workbuffer, const texture3d* tex, const facesetup* faces, int32_t count,
                int32_t firstrow, int32_t endrow) {
  perspfaces<persplook::glass, 4>(workbuffer, tex, faces, count, firstrow, endrow);
}

void texface(uint32_t* workbuffer, texture3d tex, const facesetup& face) {
  texface(workbuffer, tex, face, 0, yres);
}

void shadeface(uint32_t* workbuffer, texture3d tex, const facesetup& face) {
  shadeface(workbuffer, tex, face, 0, yres);
}

void glassface(uint32_t* workbuffer, texture3d tex, const facesetup& face) {
  glassface(workbuffer, tex, face, 0, yres);
}
