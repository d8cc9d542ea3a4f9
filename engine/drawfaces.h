// drawfaces: the last step of the 3D frame: the sorted render list drawn face by face.
//
//   drawfaces(workbuffer);   // after sortlist3d, before drawflares; workbuffer is xres x yres
//
// Each face is drawn by the rasterizer its draw entry's mode selects (engine/raster.h):
//   4 texface, 5 shadeface, 10 glassface, 3 envface, 14 the three corners as white dots,
//   9 a light's glow (addsprite) and the mark on its centre pixel that drawflares looks for.
// Any other mode draws nothing (11, the depth-tested fill, is not provided: nothing creates it).
// A face whose rounded corner columns all lie left of the screen, or all at or right of xres, is
// skipped here; rows are rejected by the rasterizers. Faces and lights whose entry has no texture
// draw nothing (a light is still marked). Texture and environment coordinates are scaled to the
// texture size of texshift3d (engine/store.h) as each face is set up.
//
// The frame is drawn in row bands spread over the worker pool (pc/workers.h), byte for byte the
// frame of one pass at any thread count.
//
// facesetup is the one face being drawn, in drawing coordinates, as handed to a rasterizer.
#pragma once
#include <cstdint>

struct facesetup {
  float x[3];  // screen column in pixels, corners a, b, c
  float y[3];  // screen row in pixels, growing downward: yres - pointy
  float z[3];  // view depth, never 0 (+-0.0 is replaced by 1.0)
  float u[3];  // texture column in texels x 65536
  float v[3];  // texture row in texels x 65536
  float s[3];  // shade in lighttable rows x 65536, never negative
};

void drawfaces(uint32_t* workbuffer);

// The row bands the frame is drawn in: one with one worker thread, else two per thread (at least
// 32 rows each, at most 256 bands). drawflares uses the same.
int32_t drawbands3d();

// The drawing pass's own lists, sized with the render list (initlist3d and freelist3d call these;
// they are not counted as engine allocations, and a refusal reports code 36).
void allocdrawlist3d(int32_t facecount);
void freedrawlist3d();
