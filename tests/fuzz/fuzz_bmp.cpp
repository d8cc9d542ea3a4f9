// fuzz_bmp: readbmp on any file, then bmptopic at one of the sizes the demo reads.
//
// The file is read twice: into a buffer of the demo's size and into one cut to half the input's
// length, each allocated to its exact capacity so that a write past it shows. Then the pixel bytes
// become a 256 x 256, a 320 x 200 or a 320 x 240 picture (by the input's length mod 3: the
// conversion does the same work whatever the bytes, so one size a run keeps the runs fast).
#include <cstring>
#include <vector>

#include "image/bmp.h"
#include "tests/fuzz/fuzzsupport.h"

namespace {

constexpr size_t loadbuffersize = 263172;  // the demo's bmpbuffer
std::vector<uint8_t> loadbuffer(loadbuffersize);
std::vector<uint32_t> picture(320 * 240);

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzstart();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = fuzzfile("input.bmp", data, size);
  // The buffer keeps what a short file does not overwrite: start every input from the same bytes.
  std::memset(loadbuffer.data(), 0, loadbuffer.size());
  if (fuzzguard([&] { readbmp(path, loadbuffer.data(), loadbuffer.size()); }) >= 0) return 0;

  std::vector<uint8_t> small(size / 2);
  fuzzguard([&] { readbmp(path, small.data(), small.size()); });

  constexpr int32_t sizes[3][2] = {{256, 256}, {320, 200}, {320, 240}};
  const int32_t* wh = sizes[size % 3];
  bmptopic(loadbuffer.data(), picture.data(), wh[0], wh[1]);
  return 0;
}
