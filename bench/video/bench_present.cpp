// Benchmarks of presentation: every conversion and the doubling at 320x200 and 640x480, each next
// to a memcpy of the same number of output bytes. Bytes per second are output bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "video/present.h"

namespace {

std::vector<uint32_t> frame(int32_t n) {
  std::vector<uint32_t> f(size_t(n) + 256);
  for (size_t i = 0; i < f.size(); ++i) f[i] = uint32_t(i * 2654435761u);
  return f;
}

enum kernel { grey, rgb15, rgb16, rgb24, rgb32, doubling };

int32_t outputbytes(kernel k, int32_t n) {
  switch (k) {
    case grey: return n;
    case rgb15:
    case rgb16: return 2 * n;
    case rgb24: return 3 * n;
    case rgb32: return 4 * n;
    case doubling: return 4 * n;  // n display pixels from n / 4 frame pixels
  }
  return 0;
}

// Args: kernel, display width, display height.
void convert(benchmark::State& state) {
  kernel k = kernel(state.range(0));
  int32_t w = int32_t(state.range(1)), h = int32_t(state.range(2)), n = w * h;
  std::vector<uint32_t> src = frame(n);
  std::vector<uint32_t> dst(size_t(n) + 256);
  for (auto _ : state) {
    switch (k) {
      case grey: convertgrey(src.data(), reinterpret_cast<uint8_t*>(dst.data()), n); break;
      case rgb15: convert15(src.data(), reinterpret_cast<uint16_t*>(dst.data()), n); break;
      case rgb16: convert16(src.data(), reinterpret_cast<uint16_t*>(dst.data()), n); break;
      case rgb24: convert24(src.data(), reinterpret_cast<uint8_t*>(dst.data()), n); break;
      case rgb32: convert32(src.data(), dst.data(), n); break;
      case doubling: doublepixels(src.data(), dst.data(), w / 2, h / 2); break;
    }
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * outputbytes(k, n));
}

// The same output bytes with memcpy, for the comparison.
void copy(benchmark::State& state) {
  kernel k = kernel(state.range(0));
  int32_t n = int32_t(state.range(1) * state.range(2));
  size_t bytes = size_t(outputbytes(k, n));
  std::vector<uint8_t> src(bytes + 1024, 1), dst(bytes + 1024);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), bytes);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}

void sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"kernel", "w", "h"});
  for (int k = grey; k <= doubling; ++k) {
    b->Args({k, 320, 200});
    b->Args({k, 640, 480});
  }
}

BENCHMARK(convert)->Apply(sizes);
BENCHMARK(copy)->Apply(sizes);

}  // namespace
