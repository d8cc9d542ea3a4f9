// Benchmarks of the render sets: drawing each item at 1920x1080 and 3840x2160 (over a pool of every core), and
// reading one 3840x2160 picture back as the show does when a scene nears.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "forge/gen/renderset.h"
#include "forge/gen/text.h"
#include "host/workers.h"
#include "image/renderpic.h"

namespace {

void drawitem(benchmark::State& state, const renderitem* item, int32_t w, int32_t h) {
  openfonts();
  startworkers(machinethreads());
  int32_t iw, ih;
  renderitemsize(*item, w, h, iw, ih);
  std::vector<uint32_t> pixels(static_cast<size_t>(iw) * ih);
  std::vector<uint16_t> phases(pixels.size());
  for (auto _ : state) {
    if (item->kind == rendermap)
      drawrendermap(*item, w, h, phases.data());
    else
      drawrenderitem(*item, w, h, pixels.data());
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetItemsProcessed(state.iterations() * iw * ih);
}

// A 3840x2160 picture (sos4, as drawn) written once, then read again and again (from the page
// cache, as a set made earlier is on a second run): the decoding on one core is what is left.
void readpicture(benchmark::State& state) {
  openfonts();
  const std::string path = (std::filesystem::temp_directory_path() / "nordlys-bench-readpicture.nrz").string();
  const int32_t w = 3840, h = 2160;
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
  drawrenderitem(*findrenderitem("sos4"), w, h, pixels.data());
  std::string why;
  if (!writerenderfile(path.c_str(), pixels.data(), w, h, 4, 1, why)) state.SkipWithError(why.c_str());
  for (auto _ : state) {
    if (!readrenderpic(path.c_str(), pixels.data(), w, h)) state.SkipWithError("cannot read");
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(pixels.size()) * 4);
  std::filesystem::remove(path);
}

const bool registered = [] {
  for (const renderitem& item : renderitems()) {
    for (auto [w, h] : {std::pair{1920, 1080}, std::pair{3840, 2160}}) {
      std::string name = std::string("draw/") + item.name + "/" + std::to_string(w) + "x" + std::to_string(h);
      benchmark::RegisterBenchmark(name.c_str(), drawitem, &item, w, h)->Unit(benchmark::kMillisecond)->UseRealTime();
    }
  }
  benchmark::RegisterBenchmark("read/3840x2160", readpicture)->Unit(benchmark::kMillisecond)->UseRealTime();
  return true;
}();

}  // namespace
