// rasterwide: AVX2 bodies of the perspective spans and of the additive sprite's rows (internal to
// engine/rasterpersp.cpp and engine/flares.cpp). Callable only when rasteruseavx2 (engine/raster.h)
// is true; each writes exactly the bytes of the plain loop it stands for.
#pragma once
#include <cstdint>
#include "engine/rasterwalk.h"
#include "engine/store.h"

enum class persplook { copy, shade, glass };

// A whole span of the three looks, as perspspan in engine/rasterpersp.cpp draws it: n pixels
// from dst[0] with q, U, V (and S) at dst[0] in start, their per-pixel change in g and their change
// per 16 pixels in g16 (the shade at index 3).
void perspspancopyavx2(uint32_t* dst, int n, const float* start, const float* g, const float* g16,
                       texture3d tex, const rastertexels& layout);
void perspspanshadeavx2(uint32_t* dst, int n, const float* start, const float* g, const float* g16,
                        texture3d tex, const rastertexels& layout);
void perspspanglassavx2(uint32_t* dst, int n, const float* start, const float* g, const float* g16,
                        texture3d tex, const rastertexels& layout);

// One chunk of a span, stepped linearly in 16.16 from u, v, s by du, dv, ds.
struct perspchunk {
  uint32_t u, v, s, du, dv, ds;
};

// The pixels of one chunk of n <= 16 pixels from dst[0], shaded, or shaded and averaged as glass:
// for a span that is only one chunk, whose set-up the plain loop makes.
void perspchunkshadeavx2(uint32_t* dst, int n, const perspchunk& chunk, texture3d tex,
                         const rastertexels& layout);
void perspchunkglassavx2(uint32_t* dst, int n, const perspchunk& chunk, texture3d tex,
                         const rastertexels& layout);

// addsprite's row: dst[j] for j in first .. end - 1 gets texrow[(u >> 16) & mask] added per channel
// with saturation, top byte 0; u steps by du from ustart at column first. mask is the image's side
// less one (255 for 256 texels).
void spriterowavx2(uint32_t* dst, const uint32_t* texrow, int32_t first, int32_t end, uint32_t u,
                   uint32_t du, uint32_t mask);
