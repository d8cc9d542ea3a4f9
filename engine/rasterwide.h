// rasterwide: AVX2 bodies of the perspective spans and of the additive sprite's rows (internal to
// engine/rasterpersp.cpp and engine/flares.cpp). Callable only when rasteruseavx2 (engine/raster.h)
// is true; each writes exactly the bytes of the plain loop it stands for.
#pragma once
#include <cstdint>
#include "engine/rasterwalk.h"
#include "engine/store.h"

enum class persplook { copy, shade, glass };

// One stretch of a perspective span, stepped linearly in 16.16 from u, v, s by du, dv, ds.
struct perspchunk {
  uint32_t u, v, s, du, dv, ds;
};

// How many chunks the span loop gathers before handing them over (a fixed array on its stack).
inline constexpr int perspbatch = 32;

// perspcopyavx2, perspshadeavx2, perspglassavx2 (the three looks):
// n pixels from dst[0]: chunk k covers pixels 16k .. 16k + 15 (the last one what is left of n).
// The texel is at rastertexel(tex, layout, u, v); shade and glass put it through lighttable row
// (s >> 16) & 255, and glass averages that with what dst holds.
void perspcopyavx2(uint32_t* dst, int n, const perspchunk* chunks, texture3d tex,
                   const rastertexels& layout);
void perspshadeavx2(uint32_t* dst, int n, const perspchunk* chunks, texture3d tex,
                    const rastertexels& layout);
void perspglassavx2(uint32_t* dst, int n, const perspchunk* chunks, texture3d tex,
                    const rastertexels& layout);

// addsprite's row: dst[j] for j in first .. end - 1 gets texrow[(u >> 16) & 255] added per channel
// with saturation, top byte 0; u steps by du from ustart at column first.
void spriterowavx2(uint32_t* dst, const uint32_t* texrow, int32_t first, int32_t end, uint32_t u,
                   uint32_t du);
