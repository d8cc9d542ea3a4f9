// fuzz_tjafile: readtjafile on any file, then the camera on frames spread over the track.
//
// The camera is asked only for frames 0 .. n - 1 that the slot holds (as the demo keeps its frame
// number below the count), at most 64 of them, first and last included.
#include <algorithm>

#include "engine/camera.h"
#include "engine/frame3d.h"
#include "engine/store.h"
#include "engine/trackfile.h"
#include "tests/fuzz/fuzzsupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzstart();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = fuzzfile("input.tja", data, size);
  loadscale = 3.0f;
  fuzzguard([&] {
    const int n = readtjafile(path);
    const int frames = std::min(n, tracktab[0].nentries - 1);
    const int step = std::max(1, frames / 64);
    for (int f = 0; f < frames; f += step) {
      setcamera(0, f);
      float x, y, z;
      cameraposition3d(f, x, y, z);
    }
    if (frames > 0) setcamera(0, frames - 1);
  });
  resetstore3d();
  return 0;
}
