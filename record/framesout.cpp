// framesout: the frame files of a recording through the PNG writer of image/png.h.
#include "record/framesout.h"

#include <cstdio>
#include <cstring>

#include "image/png.h"
#include "pc/display.h"

namespace {

// Level 3 is a few times faster than the default and barely larger on these pictures.
constexpr int32_t framelevel = 3;

}  // namespace

bool writeframepng(const std::string& path, const uint32_t* rgb, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0 || width > framepngmaxwidth) {
    std::fprintf(stderr, "nordlys: cannot write %s (a %ix%i picture)\n", path.c_str(), width, height);
    return false;
  }
  const int32_t error = pngwrite(path.c_str(), rgb, width, height, framelevel);
  if (error == pngfailed) std::fprintf(stderr, "nordlys: cannot write %s\n", path.c_str());
  else if (error != 0) std::fprintf(stderr, "nordlys: cannot write %s (%s)\n", path.c_str(), std::strerror(error));
  return error == 0;
}
