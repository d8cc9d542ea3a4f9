// fuzz_renderpic: the render sets' file reader alone, on any file: a frame's pixels, a texture's
// and a map's phases, each into a buffer of exactly its size, and, for a file whose frame declares
// that many values, a check (nothing kept) at a size decoded in more than one chunk. The reader's
// rules do not depend on the size, so the sizes are small and a run takes microseconds;
// fuzz_renderset takes the files of a real set on through the set's opening.
#include <zstd.h>

#include <string>
#include <vector>

#include "image/renderpic.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

constexpr int32_t framew = 16, frameh = 8, texels = 8;
constexpr int32_t chunkedw = 640, chunkedh = 480;  // more than the reader's 1 MB chunk

std::vector<uint32_t> framebuffer(size_t(framew) * frameh);
std::vector<uint32_t> texturebuffer(size_t(texels) * texels);
std::vector<uint16_t> mapbuffer(size_t(framew) * frameh);

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzstart();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = fuzzfile("input.nrz", data, size);
  std::string line;
  readrenderpic(path, framebuffer.data(), framew, frameh, &line);
  readrenderpic(path, texturebuffer.data(), texels, texels, &line);
  readrendermap(path, mapbuffer.data(), framew, frameh, &line);
  if (ZSTD_getFrameContentSize(data, size) == renderpicheaderbytes + uint64_t(chunkedw) * chunkedh * 4) {
    checkrenderfile(path, chunkedw, chunkedh, 4, &line);
  }
  return 0;
}
