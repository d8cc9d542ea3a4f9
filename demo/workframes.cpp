// workframes: scene 2's working frame kept every few frames, read back by later fast-forwards.
#include "demo/workframes.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "demo/scenepass.h"

namespace {

constexpr uint64_t budgetbytes = uint64_t(512) << 20;
constexpr uint32_t maxframes = 4096;   // scene 2 lasts about 2200 frames at 70 a second
constexpr int32_t exactspacing = 7;

struct keptframes {
  bool keep = false;
  int32_t width = 0, height = 0, spacing = exactspacing;
  std::vector<std::vector<uint32_t>> copies;  // index k / spacing; empty: not kept
  int32_t count = 0;
};
keptframes kept;

}  // namespace

void workframeskeep(bool keep) {
  kept = keptframes{};
  kept.keep = keep;
}

int32_t workframespacing(int32_t width, int32_t height) {
  const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
  const uint64_t fit = std::max<uint64_t>(1, budgetbytes / bytes);
  return int32_t(std::max<uint64_t>(exactspacing, (maxframes / 2 + fit - 1) / fit));
}

void workframeafter(int32_t scene, uint32_t frames) {
  if (!kept.keep || scene != 2 || frames == 0 || frames >= maxframes) return;
  const scenerun run = currentrun();
  if (run.width != kept.width || run.height != kept.height) {
    const bool keep = kept.keep;
    kept = keptframes{};
    kept.keep = keep;
    kept.width = run.width;
    kept.height = run.height;
    kept.spacing = workframespacing(run.width, run.height);
    kept.copies.resize(maxframes / size_t(kept.spacing) + 1);
  }
  if (frames % uint32_t(kept.spacing) != 0) return;
  std::vector<uint32_t>& copy = kept.copies[frames / uint32_t(kept.spacing)];
  const size_t pixels = size_t(run.width) * size_t(run.height);
  if (logempty()) {
    // The working frame is as this frame left it: kept once.
    if (copy.empty()) {
      copy.resize(pixels);
      std::memcpy(copy.data(), runpicture(run, renderwork), pixels * 4);
      kept.count++;
    }
  } else if (!copy.empty()) {
    logbase(copy.data());
  }
}

int32_t workframeskept() { return kept.count; }
