// bands: how many row bands the 3D frame is drawn in.
#include "engine/bands.h"

#include <algorithm>

#include "host/workers.h"
#include "video/vmode.h"

namespace {

// Four bands a thread even out uneven rows (faces crowd the middle of the frame, and workers that
// finish early take more), each of at least rows rows, at most maxbands3d; one on one thread.
int32_t bandsof(int32_t rows) {
  const int32_t threads = workerthreads();
  if (threads <= 1 || yres <= 0) return 1;
  return std::max(1, std::min({threads * 4, std::max(1, yres / rows), maxbands3d}));
}

}  // namespace

// At least 32 rows a band keep the faces that cross band edges (set up once per band they reach)
// and the walks over the whole list few.
int32_t drawbands3d() { return bandsof(32); }

int32_t facebands3d(int32_t faces, bool texturedonly) {
  // Every band walks the whole list, sets up again each face that crosses its edges and walks
  // those one by one instead of sixteen at a time: a cost per face that extra bands repeat
  // rather than share. The textured faces' copy look costs little a pixel, so where they
  // average under 64 pixels of frame each (320 x 200 with thousands of faces) that cost
  // outweighs the pixels the bands share out, and one band is the fastest at any thread count.
  if (texturedonly && static_cast<int64_t>(xres) * yres < static_cast<int64_t>(faces) * 64) return 1;
  // Shaded, glass and environment-mapped faces cost enough a pixel that bands of 8 rows still pay
  // (at 320 x 200 they draw near twice as fast on 15 threads as in 32-row bands); textured ones
  // keep 32.
  return bandsof(texturedonly ? 32 : 8);
}
