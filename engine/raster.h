// raster: the triangle rasterizers of the 3D engine, one per drawing mode.
//
//   texface(workbuffer, tex, face);    // mode 4: texel copied, perspective-correct
//   shadeface(workbuffer, tex, face);  // mode 5: texel through lighttable row s, perspective-correct
//   glassface(workbuffer, tex, face);  // mode 10: shadeface's result averaged with what is there
//   envface(workbuffer, tex, face);    // mode 3: texel copied, interpolated linearly (no z)
//
// workbuffer is xres x yres pixels (video/vmode.h), tex a texture of 1 << texshift3d texels a side
// (256 x 256 unless settexturesize3d said otherwise, laid out as texturelayout3d says: engine/store.h), face one triangle in drawing
// coordinates (facesetup, below) with its u, v in texels of that texture. All four walk the triangle the same way: rows from
// ceil(top) up to but not including ceil(bottom), columns from ceil(left edge) up to but not
// including ceil(right edge), clipped to the buffer. Texture coordinates and shades step as 16.16
// fixed point whose bits 16-23 pick the texel column, row or lighttable row, so they wrap every
// 256 (u and v: bits 16 and up, wrapping at the texture's size). The perspective members compute exact values every subdivlength (16) pixels and step
// linearly in between. Written pixels carry the texel's top byte.
//
// Limits: only pixels inside the buffer are read or written. A triangle with a corner that is not
// finite or lies 2^22 pixels or more off the origin is not drawn. Where 1/z extrapolates to zero
// or below (far-oblique faces), the texels drawn are unspecified but no undefined arithmetic runs.
// shadeface and glassface need maketables() to have run.
#pragma once
#include <cstdint>
#include "engine/store.h"

// The one face being drawn, in drawing coordinates, as drawfaces hands it to a rasterizer.
struct facesetup {
  float x[3];  // screen column in pixels, corners a, b, c
  float y[3];  // screen row in pixels, growing downward: yres - pointy
  float z[3];  // view depth, never 0 (+-0.0 is replaced by 1.0)
  float u[3];  // texture column in texels x 65536
  float v[3];  // texture row in texels x 65536
  float s[3];  // shade in lighttable rows x 65536, never negative
};


// The same for the rows firstrow .. endrow - 1 only (a band of the frame, held inside 0 .. yres):
// exactly the pixels the whole face has in those rows, so bands drawn apart make the same frame.
void texface(uint32_t* workbuffer, texture3d tex, const facesetup& face, int32_t firstrow, int32_t endrow);
void shadeface(uint32_t* workbuffer, texture3d tex, const facesetup& face, int32_t firstrow, int32_t endrow);
void glassface(uint32_t* workbuffer, texture3d tex, const facesetup& face, int32_t firstrow, int32_t endrow);
void envface(uint32_t* workbuffer, texture3d tex, const facesetup& face, int32_t firstrow, int32_t endrow);

// Faces faces[0 .. count - 1] drawn in that order, face k with texture tex[k], in rows
// firstrow .. endrow - 1: the pixels of one call per face. The set-ups of rasterbatch faces are
// worked out before their rows are drawn (they read nothing of the frame), so that the processor
// overlaps one face's set-up with the next one's instead of waiting on each.
constexpr int32_t rasterbatch = 16;
void texfaces(uint32_t* workbuffer, const texture3d* tex, const facesetup* faces, int32_t count,
              int32_t firstrow, int32_t endrow);
void shadefaces(uint32_t* workbuffer, const texture3d* tex, const facesetup* faces, int32_t count,
                int32_t firstrow, int32_t endrow);
void glassfaces(uint32_t* workbuffer, const texture3d* tex, const facesetup* faces, int32_t count,
                int32_t firstrow, int32_t endrow);

// True when the perspective spans and the sprite rows run eight pixels at a time (AVX2): set at
// start-up from the processor. Setting it false holds them to the plain loops (the tests run both,
// for the same bytes); setting it true where there is no AVX2 is not allowed.
extern bool rasteruseavx2;
// True when texfaces and its kin set their batches up sixteen faces at a time, and texfaces
// walks its small faces and sets their spans up sixteen at a time (AVX-512): set at start-up
// from the processor, and like rasteruseavx2 a switch for the tests.
extern bool rasteruseavx512;

void texface(uint32_t* workbuffer, texture3d tex, const facesetup& face);
void shadeface(uint32_t* workbuffer, texture3d tex, const facesetup& face);
void glassface(uint32_t* workbuffer, texture3d tex, const facesetup& face);
void envface(uint32_t* workbuffer, texture3d tex, const facesetup& face);
