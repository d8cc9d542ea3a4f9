// The recorded frames' conversion to 4:2:0 YUV for the encoder, at the default video size and at
// 1920x1080, on a picture of display pixels scaled up (runs of one colour, as recorded) and on
// noise. Bytes per second are input bytes.
#include <benchmark/benchmark.h>

#include <vector>

#include "record/encode.h"

namespace {

// Args: width, height, 1 for noise (0: 4x4 blocks of one colour).
void convert(benchmark::State& state) {
  const int32_t w = int32_t(state.range(0)), h = int32_t(state.range(1));
  const bool noise = state.range(2) != 0;
  std::vector<uint32_t> picture(size_t(w) * size_t(h));
  for (int32_t y = 0; y < h; y++) {
    for (int32_t x = 0; x < w; x++) {
      const uint32_t i = noise ? uint32_t(y * w + x) : uint32_t((y / 4) * w + x / 4);
      picture[size_t(y) * size_t(w) + size_t(x)] = (i * 2654435761u) & 0xFFFFFFu;
    }
  }
  std::vector<uint8_t> yuv(yuv420bytes(w, h));
  for (auto _ : state) {
    rgbtoyuv420(picture.data(), w, h, yuv.data());
    benchmark::DoNotOptimize(yuv.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(picture.size()) * 4);
}
BENCHMARK(convert)->Args({1280, 960, 0})->Args({1280, 960, 1})->Args({1920, 1080, 1})->Unit(benchmark::kMillisecond);

}  // namespace
