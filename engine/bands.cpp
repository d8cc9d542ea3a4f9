// bands: how many row bands the 3D frame is drawn in.
#include "engine/bands.h"

#include <algorithm>

#include "pc/workers.h"
#include "video/vmode.h"

int32_t drawbands3d() {
  const int32_t threads = workerthreads();
  if (threads <= 1 || yres <= 0) return 1;
  // Four bands a thread even out uneven rows (faces crowd the middle of the frame, and workers
  // that finish early take more); at least 32 rows a band keep the faces that cross
  // band edges (set up once per band they reach) and the walks over the whole list few.
  const int32_t bands = std::min({threads * 4, std::max(1, yres / 32), maxbands3d});
  return std::max(1, bands);
}
