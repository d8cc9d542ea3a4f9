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
// The frame is drawn in row bands spread over the worker pool (host/workers.h), byte for byte the
// frame of one pass at any thread count. With clearfirst, each band sets its rows to 0 just before
// it draws them, while they are in the worker's cache: the bytes of a cleared frame drawn over,
// without a pass of its own through the whole frame.
#pragma once
#include <cstdint>

void drawfaces(uint32_t* workbuffer, bool clearfirst = false);
