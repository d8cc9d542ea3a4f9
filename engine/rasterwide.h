// rasterwide: AVX2 bodies of the perspective spans and of the additive sprite's rows, and the
// AVX-512 set-up of a batch of perspective faces (internal to engine/rasterpersp.cpp and
// engine/flares.cpp). Callable only when rasteruseavx2 (or, for the set-up, rasteruseavx512:
// engine/raster.h) is true; each writes exactly the bytes of the plain loop it stands for.
#pragma once
#include <cstdint>
#include "engine/rasterwalk.h"
#include "engine/store.h"

enum class persplook { copy, shade, glass };

// One chunk of a span, stepped linearly in 16.16 from u, v, s by du, dv, ds.
struct perspchunk {
  uint32_t u, v, s, du, dv, ds;
};

// A face's chunks are set up ahead of their drawing: a queued chunk's texels and destination
// pixels are on their way into the cache while the chunks queued before it draw. Chunks draw in
// the order they were queued, and perspdrainavx2 draws what is left: a face that queues its
// chunks and drains at its end writes the bytes that drawing each chunk at once writes.
inline constexpr int32_t perspqueuedepth = 8;  // chunks queued ahead, a power of two
struct perspqueued {
  uint32_t index[16];  // the element of each pixel's texel
  uint32_t* dst;
  int32_t n;
  uint32_t s, ds;
};
struct perspqueue {
  texture3d tex;
  rastertexels layout;
  int32_t at = 0;      // the slot queued next: the oldest chunk's once all are filled
  int32_t filled = 0;  // slots holding a chunk
  perspqueued slot[perspqueuedepth];
  // Spans of one chunk wait for their set-up until eight are there (or the face ends), which
  // then runs for the eight together.
  int32_t waiting = 0;
  uint32_t* waitdst[8];
  int32_t waitn[8];
  alignas(32) float waitstart[4][8];  // q, U, V (and S) at each one's first pixel
  float g[4], g16[4];                 // the face's change per pixel and per 16 pixels
};

// Queues a whole span, as perspspan in engine/rasterpersp.cpp draws it: n pixels from dst[0] with
// q, U, V (and S) at dst[0] in start, their per-pixel change in g and their change per 16 pixels
// in g16 (the shade at index 3).
template <persplook look>
void perspspanavx2(perspqueue& queue, uint32_t* dst, int n, const float* start, const float* g, const float* g16);
// The same for a span of n <= 16 pixels, one chunk.
template <persplook look>
void perspshortavx2(perspqueue& queue, uint32_t* dst, int n, const float* start, const float* g, const float* g16);
// Queues the spans still waiting for their set-up (perspshortavx2), after every chunk queued so
// far: a face's spans lie apart, but the next face's may cover them.
template <persplook look>
void perspqueuewaitingavx2(perspqueue& queue);
// Draws every span and chunk still queued; the queue is empty after.
template <persplook look>
void perspdrainavx2(perspqueue& queue);

// rastersetup of faces[0 .. count - 1] (count <= rasterbatch), their attributes q, U, V (and S)
// from perspcorners in engine/rasterpersp.cpp, sixteen faces at once (engine/rastersetupwide.cpp):
// bit k of the result is what rastersetup answers for faces[k], and tri[k] (of rasterbatch) is
// then its triangle; the triangles of the other bits are left unspecified.
template <int nattr>
uint32_t perspsetupavx512(const facesetup* faces, int32_t count, int32_t firstrow, int32_t endrow,
                          rastertriangle<nattr>* tri);

// A run of up to rasterbatch faces of the copy look with the plain span loops (AVX-512): set up as
// perspsetupavx512 sets them up, the small ones (few rows, all in the band) walked sixteen at a
// time, their spans' first chunks worked out sixteen at a time as perspspan works them out, then
// every face drawn in order: the pixels of the small faces' spans, by longspan (perspspan itself)
// where a span is longer than a chunk, and every other face by other (the plain walk).
using perspspanfn = void (*)(uint32_t* dst, int n, const float* start, const rastergradients<3>& grad,
                             texture3d tex, const rastertexels& layout);
using persptrianglefn = void (*)(uint32_t* workbuffer, texture3d tex, const rastertriangle<3>& tri,
                                 const rastertexels& layout);
void perspcopyavx512(uint32_t* workbuffer, const texture3d* tex, const facesetup* faces, int32_t count,
                     int32_t firstrow, int32_t endrow, const rastertexels& layout, perspspanfn longspan,
                     persptrianglefn other);

// addsprite's row: dst[j] for j in first .. end - 1 gets texrow[(u >> 16) & mask] added per channel
// with saturation, top byte 0; u steps by du from ustart at column first. mask is the image's side
// less one (255 for 256 texels).
void spriterowavx2(uint32_t* dst, const uint32_t* texrow, int32_t first, int32_t end, uint32_t u,
                   uint32_t du, uint32_t mask);
